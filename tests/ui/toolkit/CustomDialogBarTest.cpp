// The tool bars' base: its first-time set-up runs once after creation, its controls' tool tips
// come from the string table, its buttons' clicks are commands, showing and hiding take the
// hosting tool bar along, and separators are drawn in the gap between two controls.
#include <gtest/gtest.h>

#include <QMainWindow>
#include <QPushButton>
#include <QTest>
#include <QToolBar>

#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/SysColors.h"
#include "ui/toolkit/CCustomDialogBar.h"

namespace {

class CountingBar : public ui::CCustomDialogBar {
public:
    using CCustomDialogBar::CCustomDialogBar;
    int inits = 0;

protected:
    void initBar() override { ++inits; }
};

} // namespace

TEST(CustomDialogBarTest, SetsUpOnceWithToolTipsFromTheStringTable)
{
    CountingBar bar(res::IDD_MAIN_BAR);
    EXPECT_EQ(bar.inits, 0) << "not before the frame placed it";
    uitest::pumpPosted();
    ui::postMessage(bar.handle(), ui::WM_USER_BAR_INIT);
    uitest::pumpPosted();
    EXPECT_EQ(bar.inits, 1);
    EXPECT_TRUE(bar.isInitialised());
    ASSERT_NE(bar.getDlgItem(res::ID_VIEW_FULLSCREEN), nullptr);
    EXPECT_EQ(bar.getDlgItem(res::ID_VIEW_FULLSCREEN)->toolTip().toStdString(), "Toggle full screen");
}

TEST(CustomDialogBarTest, AButtonClickIsItsCommand)
{
    CountingBar bar(res::IDD_MODE_BAR);
    std::vector<unsigned> commands;
    bar.setCommandHandler([&](unsigned id) { commands.push_back(id); });
    auto* online = qobject_cast<QAbstractButton*>(bar.getDlgItem(res::ID_MODE_ONLINE));
    ASSERT_NE(online, nullptr);
    online->click();
    EXPECT_EQ(commands, std::vector<unsigned>{res::ID_MODE_ONLINE});
}

TEST(CustomDialogBarTest, ShowingAndHidingTakeTheHostingToolBarAlong)
{
    QMainWindow frame;
    auto* host = new QToolBar(&frame);
    frame.addToolBar(Qt::TopToolBarArea, host);
    auto* bar = new CountingBar(res::IDD_EDIT_BAR);
    host->addWidget(bar);
    uitest::activate(frame);

    bar->showBar(false);
    EXPECT_FALSE(host->isVisible());
    EXPECT_FALSE(bar->isVisible());
    bar->showBar(true);
    EXPECT_TRUE(host->isVisible());
    EXPECT_TRUE(bar->isVisible());
    EXPECT_FALSE(bar->isFloating());
}

TEST(CustomDialogBarTest, ASeparatorLiesInTheMiddleOfAWideGapOrRightAfterANarrowOne)
{
    struct Case {
        int rightX;      // the second control's left edge; the first ends at 43
        int separatorX;  // where the shadow line runs
    };
    for (const Case& c : {Case{63, 51}, Case{46, 43}}) {
        SCOPED_TRACE(c.rightX);
        CountingBar bar(res::IDD_MODE_BAR);
        bar.resize(200, 30);
        QWidget* left = bar.getDlgItem(res::ID_MODE_OFFLINE);
        QWidget* right = bar.getDlgItem(res::ID_MODE_ONLINE);
        ASSERT_TRUE(left && right);
        left->setGeometry(3, 1, 40, 26);
        right->setGeometry(c.rightX, 1, 40, 26);
        // Hidden controls leave the bar's own drawing to be probed.
        left->hide();
        right->hide();
        bar.addSeparator(res::ID_MODE_OFFLINE, res::ID_MODE_ONLINE);
        const QImage drawn = bar.grab().toImage();

        const int y = bar.height() / 2;
        EXPECT_EQ(ui::toColorref(drawn.pixelColor(c.separatorX, y)), ui::GetSysColor(ui::COLOR_BTNSHADOW));
        EXPECT_EQ(ui::toColorref(drawn.pixelColor(c.separatorX + 1, y)), ui::GetSysColor(ui::COLOR_BTNHIGHLIGHT));
    }
}
