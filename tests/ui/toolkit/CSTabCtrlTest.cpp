// The tab control shows the windows of the selected tab only, tells each window before it is
// shown or hidden, keeps the page windows in tab order as tabs are added and removed, and passes
// its enabled state on to the windows of every tab.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include <QTest>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CSTabCtrl.h"

namespace ui {
namespace {

using uitest::ReceivedMessage;
using uitest::RecordingWnd;

// Overrides the page-change hook to keep the announced pages in order, so that a test can tell a
// repeated announcement from a single one.
class RecordingTabCtrl : public CSTabCtrl {
public:
    using CSTabCtrl::CSTabCtrl;
    void onPageChanged(int page) override { changes.push_back(page); }
    std::vector<int> changes;
};

class STabCtrl : public ::testing::Test {
protected:
    // Leaves three tabs with none selected. The control itself has to be shown, because a Qt child
    // widget counts as visible only while its ancestors are.
    void SetUp() override
    {
        tabs.resize(300, 200);
        for (const char* caption : {"First", "Second", "Third"})
            tabs.insertItem(tabs.getItemCount(), caption);
        tabs.show();
    }
    // The window is shown before it is added, so that finding it hidden afterwards proves the
    // control hid it. The tab control is its Qt parent and deletes it. The check is an EXPECT
    // because a gtest ASSERT cannot be used in a function that returns a value.
    RecordingWnd* addPage(int page, int width = 100, int height = 50)
    {
        auto* window = new RecordingWnd(&tabs);
        window->resize(width, height);
        window->show();
        EXPECT_TRUE(tabs.addControlToPage(window, page));
        return window;
    }

    RecordingTabCtrl tabs;
};

TEST_F(STabCtrl, RefusesAWindowForATabThatDoesNotExist)
{
    // This window lives on the stack and goes before the fixture's tab control, so its parent
    // never tries to delete it.
    RecordingWnd window(&tabs);
    window.show();
    EXPECT_FALSE(tabs.addControlToPage(&window, 5));
    EXPECT_FALSE(tabs.addControlToPage(&window, -1));
    EXPECT_TRUE(window.isVisible()) << "a refused window is left as it was";
    EXPECT_EQ(tabs.getPageWindow(5), nullptr);
}

TEST_F(STabCtrl, ShowsOnlyTheWindowsOfTheSelectedTabAndTellsThemFirst)
{
    RecordingWnd* first = addPage(0);
    RecordingWnd* second = addPage(1);
    EXPECT_FALSE(first->isVisible()) << "windows are hidden until their tab is selected";
    // Adding windows selects nothing; -1 stands for no page until the first setCurSel.
    EXPECT_EQ(tabs.getCurPage(), -1);

    tabs.setCurSel(0);
    tabs.setCurSel(1);
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(tabs.getCurPage(), 1);
    EXPECT_EQ(tabs.getSelectedItem(), 1);
    EXPECT_EQ(tabs.changes, (std::vector<int>{0, 1}));
    // In each message the first parameter is 1 for showing and 0 for hiding, and the second is the
    // tab: the first window hears that tab 0 comes and then goes.
    EXPECT_EQ(first->receivedOf(WM_USER_PAGE_SHOW),
              (std::vector<ReceivedMessage>{{WM_USER_PAGE_SHOW, 1, 0}, {WM_USER_PAGE_SHOW, 0, 0}}));
    EXPECT_EQ(second->receivedOf(WM_USER_PAGE_SHOW), (std::vector<ReceivedMessage>{{WM_USER_PAGE_SHOW, 1, 1}}));
}

TEST_F(STabCtrl, TellsTheParentInsteadWhenAskedTo)
{
    RecordingWnd host;
    // Declared after the host, so it is destroyed first; the same holds for the control further
    // down, which is also a child of the host.
    CSTabCtrl tabsOfHost(&host);
    tabsOfHost.insertItem(0, "Only");
    tabsOfHost.setNotifyParent(true);
    auto* window = new QWidget(&tabsOfHost);
    ASSERT_TRUE(tabsOfHost.addControlToPage(window, 0));
    RecordingWnd control(&host);  // a window whose parent is the host
    ASSERT_TRUE(tabsOfHost.addControlToPage(&control, 0));
    tabsOfHost.setCurSel(0);
    EXPECT_TRUE(control.receivedOf(WM_USER_PAGE_SHOW).empty());
    // The host gets exactly one message, for tab 0 being shown, in place of the one the control
    // would otherwise have received itself.
    EXPECT_EQ(host.receivedOf(WM_USER_PAGE_SHOW), (std::vector<ReceivedMessage>{{WM_USER_PAGE_SHOW, 1, 0}}));
}

TEST_F(STabCtrl, AClickOnATabSelectsItOnce)
{
    RecordingWnd* second = addPage(1);
    tabs.setCurSel(0);
    // The place to click is taken from the control's own layout, three pixels inside the tab's
    // corner, so it doesn't depend on font or caption width.
    const Rect tab = tabs.getItemRect(1);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(tab.left + 3, tab.top + 3));
    EXPECT_TRUE(second->isVisible());
    EXPECT_EQ(tabs.getSelectedItem(), 1);
    QTest::mouseClick(&tabs, Qt::LeftButton, {}, QPoint(tab.left + 3, tab.top + 3));
    EXPECT_EQ(tabs.changes, (std::vector<int>{0, 1})) << "the tab already selected announces nothing";
}

TEST_F(STabCtrl, KeepsThePageWindowsInTabOrderAsWindowsComeAndGo)
{
    RecordingWnd* a = addPage(0);
    RecordingWnd* c = addPage(1);
    RecordingWnd* b = addPage(1);  // goes in front of c, which moves on to tab 2
    EXPECT_EQ(tabs.getPageWindow(0), a);
    EXPECT_EQ(tabs.getPageWindow(1), b);
    EXPECT_EQ(tabs.getPageWindow(2), c);

    EXPECT_TRUE(tabs.removeControlFromPage(b, 1));
    EXPECT_EQ(tabs.getPageWindow(1), c) << "later windows move down";
    EXPECT_EQ(tabs.getPageWindow(2), nullptr);
    EXPECT_FALSE(tabs.removeControlFromPage(b, 2)) << "a tab without windows";
}

TEST_F(STabCtrl, MeasuresTheSmallestPage)
{
    int width = 0, height = 0;
    // With no page windows there is nothing to measure, and both results come back as 99999999, so
    // a caller has to expect that value.
    tabs.getMinPageSize(width, height);
    EXPECT_EQ(width, 99999999);
    EXPECT_EQ(height, 99999999);
    addPage(0, 120, 40);
    addPage(1, 80, 90);
    tabs.getMinPageSize(width, height);
    // Width and height are minimised separately: 80 comes from the second page and 40 from the
    // first, although no page measures 80 by 40.
    EXPECT_EQ(width, 80);
    EXPECT_EQ(height, 40);
}

TEST_F(STabCtrl, DisablingTheControlDisablesTheWindowsOfEveryTab)
{
    // This window belongs to a tab that is not selected, so the checks below cover hidden windows
    // as well as the one on view.
    RecordingWnd* first = addPage(0);
    RecordingWnd* second = addPage(1);
    tabs.setCurSel(1);
    tabs.setEnabled(false);
    EXPECT_FALSE(first->isEnabled());
    EXPECT_FALSE(second->isEnabled());
    tabs.setEnabled(true);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(second->isEnabled());
}

TEST_F(STabCtrl, ForgetsEveryWindowWhenDestroyed)
{
    RecordingWnd* first = addPage(0);
    tabs.destroyWindow();
    EXPECT_EQ(tabs.getPageWindow(0), nullptr);
    EXPECT_FALSE(tabs.removeControlFromPage(first, 0));
}

TEST_F(STabCtrl, DeletingTabsKeepsTheSelectionOnItsTab)
{
    // The selection is an index that must follow its tab: with tab 0 gone, "Third" moves from 2 to
    // 1 and the selection moves with it.
    tabs.setCurSel(2);
    EXPECT_TRUE(tabs.deleteItem(0));
    EXPECT_EQ(tabs.getSelectedItem(), 1);
    EXPECT_EQ(tabs.getItemText(1), "Third");
    EXPECT_FALSE(tabs.deleteItem(7));
    // A position past the end is refused with -1; the tab is not appended instead.
    EXPECT_EQ(tabs.insertItem(9, "Far"), -1);
}

} // namespace
} // namespace ui
