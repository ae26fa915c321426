/*
 * Shows a CPowerView in a host window over the document and checks its two panes, the power groups
 * above and the chosen group's devices below. Where a test needs bridges and groups, it adds them
 * before the view is created, so the first listing already finds them. Posted messages are pumped
 * before the lists are read, after opening and after choosing another row.
 */
#include "tests/ui/views/support/ListsShow.h"

#include "ui/views/CPowerView.h"

#include <QHeaderView>
#include <QSignalSpy>

#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CFixedSplitter.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CPwrGrpListView.h"

namespace {

using liststest::ListsShow;
using PA = tagPROP_ADDR_BF;

class PowerViewTest : public ListsShow {
public:
    CPowerView& open()
    {
        host.resize(600, 600);
        view = std::make_unique<CPowerView>(&doc, &host);
        host.show();
        view->show();
        view->onInitialUpdate();
        uitest::pumpPosted();
        return *view;
    }
    std::unique_ptr<CPowerView> view;
};

TEST_F(PowerViewTest, WithoutPowerGroupsTheUpperPaneHasRoomForThreeLines)
{
    open();
    ASSERT_NE(view->splitter(), nullptr);
    EXPECT_EQ(view->splitter()->rowHeights().front(), 3 * CPowerView::MENU_BAR_HEIGHT);
}

TEST_F(PowerViewTest, TheUpperPaneIsAtMostHalfTheView)
{
    addBridge(1, {"a"});
    for (int i = 0; i < 30; ++i) {
        PA group;
        ASSERT_TRUE(doc.getFacade().addPwrGroup(("G" + std::to_string(i)).c_str(), group));
    }
    open();
    // Thirty groups would need far more than half of the 600 pixel host, so the cap of 600 / 2 =
    // 300 decides.
    EXPECT_EQ(view->splitter()->rowHeights().front(), 300);
}

TEST_F(PowerViewTest, OpeningTheViewListsTheChosenGroupsDevicesOnce)
{
    addBridge(1, {"a", "b"});
    addBridge(2, {"c"});
    // Opened on any selection: the power view chooses the system group itself.
    for (const PA selection : {PA_ROOT, deviceNamed("b")}) {
        SCOPED_TRACE(selection.raw);
        doc.setSelection(selection, false);
        host.resize(600, 600);
        view = std::make_unique<CPowerView>(&doc, &host);
        int listings = 0;
        ui::CListCtrl4Node& devices = view->deviceList()->list();
        // Connected before the view is shown, so the first listing is counted too; a reset that
        // leaves the list empty adds nothing.
        QObject::connect(devices.model(), &QAbstractItemModel::modelReset, [&] { listings += devices.getItemCount() > 0; });
        host.show();
        view->show();
        view->onInitialUpdate();
        uitest::pumpPosted();
        EXPECT_EQ(devices.getItemCount(), 3);
        EXPECT_EQ(listings, 1) << "each listing reads every device of the group";
        // The view goes before the next round, as its connection writes to this round's listings.
        view.reset();
    }
}

TEST_F(PowerViewTest, TheChosenGroupsDevicesAreShownBelow)
{
    addBridge(1, {"a", "b"});
    addBridge(2, {"c"});
    PA stage;
    ASSERT_TRUE(doc.getFacade().addPwrGroup("Stage", stage));
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("c")));
    open();
    CDeviceListView& devices = *view->deviceList();
    PA system;
    ASSERT_TRUE(doc.getFacade().getSystemPwrGroup(system));
    EXPECT_EQ(devices.getPowerGroup(), system) << "the system group is chosen first";
    EXPECT_EQ(devices.list().getItemCount(), 3);
    // Stage alone adds a column; the system group and the two subnet groups have none.
    EXPECT_EQ(devices.list().getColumnCount(), CDeviceListView::FIXED_COLUMNS + 1) << "one user group column";

    CPwrGrpListView& groups = *view->groupList();
    groups.selectRow(groups.cache()->findRow(stage));
    uitest::pumpPosted();
    EXPECT_EQ(devices.getPowerGroup(), stage);
    ASSERT_EQ(devices.list().getItemCount(), 1);
    EXPECT_EQ(devices.list().getItemText(0, 0), "c");
    // The membership column is gone while a user group is chosen.
    EXPECT_EQ(devices.list().getColumnCount(), CDeviceListView::FIXED_COLUMNS);
}

} // namespace
