// The firmware upgrade progress dialog: ticking rows by their icon, the summary of the ticked
// devices and their time, one device after the other or all together, and Abort after the
// current device.
#include <QAbstractButton>
#include <QProgressBar>
#include <QTest>

#include "app/CUpgradeDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

class UpgradeDlgTest : public DialogTest {
protected:
    // Runs the dialog over three devices of 2, 3 and 1 steps through the steps; the dialog's
    // result once it has closed itself, -1 while it is open.
    int run(const std::function<void(CUpgradeDlg&)>& steps)
    {
        CUpgradeDlg dialog({{"Amp 1", 2}, {"Amp 2", 3}, {"Amp 3", 1}}, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            dialog.setResult(-1);
            dialog.show();
            steps(dialog);
            return dialog.result();
        });
        return dialog.doModal();
    }
    static void clickIcon(CUpgradeDlg& dialog, int row, int dx = 4)
    {
        ui::Rect icon;
        ASSERT_TRUE(dialog.deviceList()->getSubItemRect(row, 0, ui::LVIR_ICON, icon));
        QTest::mouseClick(dialog.deviceList()->viewport(), Qt::LeftButton, {},
                          QPoint(icon.left + dx, (icon.top + icon.bottom) / 2));
    }
    static void press(CUpgradeDlg& dialog, unsigned id)
    {
        qobject_cast<QAbstractButton*>(dialog.getDlgItem(id))->click();
    }
    static std::string summary(CUpgradeDlg& dialog, int subItem) { return dialog.summaryList()->getItemText(0, subItem); }
    static bool finished(CUpgradeDlg& dialog) { return waitFor([&] { return dialog.result() != -1; }, 5000); }
};

TEST_F(UpgradeDlgTest, TicksByIconAndSumsTheTime)
{
    run([](CUpgradeDlg& dialog) {
        EXPECT_EQ(summary(dialog, 0), "0 of 3");
        EXPECT_EQ(summary(dialog, 4), "");
        clickIcon(dialog, 0);
        clickIcon(dialog, 1);
        clickIcon(dialog, 2, 60);  // beside the icon: no change
        EXPECT_TRUE(dialog.isSelected(0));
        EXPECT_FALSE(dialog.isSelected(2));
        EXPECT_EQ(dialog.deviceList()->getItemImage(0), 1);
        EXPECT_EQ(dialog.deviceList()->getItemImage(2), 2);
        EXPECT_EQ(summary(dialog, 0), "2 of 3");
        EXPECT_EQ(summary(dialog, 4), "05s");
        press(dialog, res::IDC_BROADCAST);
        EXPECT_EQ(summary(dialog, 4), "03s");  // all together: the longest
        dialog.reject();
    });
    for (const auto& [seconds, text] : std::vector<std::pair<int, std::string>>{
             {0, ""}, {59, "59s"}, {61, "01m 01s"}, {3725, "01h 02m 05s"}})
        EXPECT_EQ(CUpgradeDlg::formatTime(seconds), text) << seconds;
}

TEST_F(UpgradeDlgTest, OneAfterTheOtherToTheEndThenClosesItself)
{
    const int result = run([](CUpgradeDlg& dialog) {
        clickIcon(dialog, 0);
        clickIcon(dialog, 2);
        press(dialog, res::IDC_UPGRADE_SELECTED);
        EXPECT_FALSE(dialog.getDlgItem(ui::IDCANCEL)->isEnabled());
        dialog.reject();  // cannot close while the worker runs
        clickIcon(dialog, 1);  // refused while it runs
        ASSERT_TRUE(finished(dialog));
        EXPECT_FALSE(dialog.isSelected(1));
        EXPECT_EQ(dialog.progress(0), 100);
        EXPECT_EQ(dialog.progress(2), 100);
        EXPECT_EQ(dialog.progress(1), -1);
        EXPECT_EQ(dialog.estimatedTime(0), 0);
        EXPECT_EQ(dialog.deviceList()->getSubItemImage(0, 5), 8);
        EXPECT_EQ(dialog.progressBar()->value(), dialog.progressBar()->maximum());
        EXPECT_EQ(dialog.progressBar()->maximum(), 3);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Upgrade was successful ! "});
}

TEST_F(UpgradeDlgTest, AbortEndsAfterTheCurrentDevice)
{
    run([](CUpgradeDlg& dialog) {
        for (int row = 0; row < 3; ++row)
            clickIcon(dialog, row);
        press(dialog, res::IDC_UPGRADE_SELECTED);
        dialog.accept();  // "Abort (after this device)"
        ASSERT_TRUE(finished(dialog));
        EXPECT_EQ(dialog.progress(0), 100);
        EXPECT_EQ(dialog.progress(1), -1);
        EXPECT_EQ(dialog.estimatedTime(1), 3);
    });
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(UpgradeDlgTest, BroadcastAdvancesEveryTickedDeviceTogether)
{
    run([](CUpgradeDlg& dialog) {
        clickIcon(dialog, 1);
        clickIcon(dialog, 2);
        press(dialog, res::IDC_BROADCAST);
        press(dialog, res::IDC_UPGRADE_SELECTED);
        ASSERT_TRUE(finished(dialog));
        EXPECT_EQ(dialog.progress(1), 100);
        EXPECT_EQ(dialog.progress(2), 100);
        EXPECT_EQ(dialog.progressBar()->maximum(), 3);  // the first ticked device's steps
    });
}

} // namespace
} // namespace apptest
