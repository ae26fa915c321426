// A bridge's authentication password against the bridge simulator: set through the dialog,
// used by the connect dialog, changed, and a change with a wrong old password refused with the
// bridge keeping the password it had.
#include <QAbstractButton>
#include <QLineEdit>
#include <QTest>

#include "app/CChangePwInBridgeDlg.h"
#include "app/CConnectBridgeDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/document/support/SimulatedShow.h"

namespace apptest {
namespace {

class BridgePasswordEndToEndTest : public doctest::SimulatedShow {
protected:
    static void press(ui::CDialog& dialog, unsigned id)
    {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.getDlgItem(id)), Qt::LeftButton);
    }
    // Runs the change dialog with the entries and presses Set once; the dialog's result, -1
    // when it stayed open.
    int changePassword(const char* oldPassword, const char* newPassword)
    {
        CChangePwInBridgeDlg dialog(doc.get(), newPassword, nullptr);
        bool open = false;
        scriptBridgeDialog(ui, [&](QDialog&) {
            dialog.controls().itemAs<QLineEdit>(res::IDC_OLD_BRIDGE_PASSWORD)->setText(oldPassword);
            press(dialog, ui::IDOK);
            open = dialog.isVisible();
        });
        const int result = dialog.doModal();
        return open ? -1 : result;
    }
    // Goes online, connects the bridge through the connect dialog with the password, and
    // offline again; the connect dialog's result.
    int connectWith(const char* password)
    {
        doc->setConnectionPassword(password);
        EXPECT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false));
        CConnectBridgeDlg dialog(doc.get(), nullptr);
        scriptBridgeDialog(ui, [&](QDialog&) { press(dialog, ui::IDOK); });
        const int result = dialog.connectBridge(bridges[0].node, 1);
        EXPECT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::OFFLINE), false));
        return result;
    }

    uitest::ScriptedUiServices ui;
    ui::ScopedUiServices scope{ui};
};

TEST_F(BridgePasswordEndToEndTest, APasswordIsSetUsedChangedAndRefused)
{
    startShow({"--password", "first"});
    // Set: the bridge takes the program's password.
    EXPECT_EQ(changePassword("first", "second"), ui::IDOK);
    EXPECT_EQ(ui.messageBoxes.back().text, "Password successfully set in all selected subnets.");
    // Used: the connect dialog connects with it.
    EXPECT_EQ(connectWith("second"), ui::IDOK);
    // Changed.
    EXPECT_EQ(changePassword("second", "third"), ui::IDOK);
    // Refused: a wrong old password changes nothing, and the dialog stays open.
    ui.messageBoxes.clear();
    EXPECT_EQ(changePassword("wrong", "fourth"), -1);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Error setting password in subnet # 1 (" + bridges[0].ip +
                                           "): Incorrect authentication password.\n");
    EXPECT_EQ(connectWith("second"), ui::IDCANCEL);
    EXPECT_EQ(connectWith("third"), ui::IDOK);
}

} // namespace
} // namespace apptest
