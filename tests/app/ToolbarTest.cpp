// The tool bars show the document's state: pressed views and mode, what may be added, the lock
// button's look and tool tip; a click on the pressed view keeps it pressed.
#include <gtest/gtest.h>

#include <QTest>

#include "app/CEditToolbar.h"
#include "app/CModeToolbar.h"
#include "app/CToggleToolbar.h"
#include "app/CViewSelBar.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"

using namespace apptest;
using CAppView = CAppState::CAppView;

namespace {

class ToolbarTest : public FrameFixture {
protected:
    // The picture a bar button draws now.
    unsigned look(CAppToolbar* bar, unsigned id) { return bar->button(id)->currentBitmapId(); }
    void setView(int view)
    {
        document->setStateCtrl(nullptr);  // the state alone, without making views
        document->changeView(CAppView(view), false);
        frame->refreshAllBars();
    }
};

TEST_F(ToolbarTest, TheViewSelectBarPressesTheShownView)
{
    addBridge(1);
    struct Case {
        int view;
        unsigned pressed;
    };
    const Case cases[] = {{CAppView::DEVICE_LIST, res::ID_VIEW_DEVICE_LIST},
                          {CAppView::CHANNEL_LIST, res::ID_VIEW_CHANNEL_LIST},
                          {CAppView::GROUP_OVERVIEW, res::ID_VIEW_GROUP_OVERVIEW},
                          {CAppView::PWR_GROUP_LIST, res::ID_VIEW_POWER_GROUPS}};
    for (const Case& c : cases) {
        setView(c.view);
        for (unsigned id : {res::ID_VIEW_DEVICE_LIST, res::ID_VIEW_CHANNEL_LIST, res::ID_VIEW_GROUP_OVERVIEW,
                            res::ID_VIEW_POWER_GROUPS})
            EXPECT_EQ(frame->viewSelectBar()->button(id)->isPressed(), id == c.pressed) << c.view << " " << id;
    }
}

TEST_F(ToolbarTest, AnEmptyConfigurationHasNoGroupOverviewAndNothingToGroup)
{
    for (int view : {CAppView::CHANNEL_LIST, CAppView::DEVICE_LIST, CAppView::PWR_GROUP_LIST}) {
        setView(view);
        EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_GROUP_OVERVIEW), 164u) << view;
        EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 116u) << view;
    }
    addBridge(1);
    setView(CAppView::CHANNEL_LIST);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_GROUP_OVERVIEW), 163u);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 115u);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 112u) << "devices are added in the device list";
    setView(CAppView::DEVICE_LIST);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 111u);
    document->lockConfiguration(false);
    frame->refreshAllBars();
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 112u) << "nothing is added while locked";
}

TEST_F(ToolbarTest, DetailsNeedABridgeDeviceOrChannel)
{
    const PA bridge = addBridge(1);
    PA powerGroup;
    ASSERT_TRUE(document->getFacade().addPwrGroup("Racks", powerGroup));
    setView(CAppView::PWR_GROUP_LIST);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 142u) << "the root";
    document->setSelection(bridge, true);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 141u);
    document->setSelection(powerGroup, true);
    frame->refreshAllBars();
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 142u) << "a power group";
}

TEST_F(ToolbarTest, TheLockButtonShowsTheLockTypeAndWhatAClickWouldDo)
{
    struct Case {
        int lockType;
        bool locked;
        unsigned bitmap;
        const char* tip;
    };
    const Case cases[] = {
        {LOCK_TYPE_CONFIGURATION, false, 125, "Lock configuration"},
        {LOCK_TYPE_CONFIGURATION, true, 126, "Unlock configuration"},
        {LOCK_TYPE_OPERATIONS, false, 208, "Lock operations"},
        {LOCK_TYPE_OPERATIONS, true, 209, "Unlock operations"},
    };
    for (const Case& c : cases) {
        document->setLockType(c.lockType);
        document->setPasswordProtection(true);  // leaves locks without a question
        document->unlockConfiguration(false);
        document->unlockOperations(false);
        if (c.locked) (c.lockType == LOCK_TYPE_OPERATIONS ? document->lockOperations(false) : document->lockConfiguration(false));
        frame->refreshToolbar();
        auto* lock = frame->mainBar()->button(res::ID_VIEW_LOCK);
        EXPECT_EQ(lock->currentBitmapId(), c.bitmap) << c.tip;
        EXPECT_EQ(lock->toolTip().toStdString(), c.tip);
    }
}

TEST_F(ToolbarTest, TheModeBarPressesThePresentMode)
{
    frame->refreshAllBars();
    EXPECT_TRUE(frame->modeBar()->button(res::ID_MODE_OFFLINE)->isPressed());
    EXPECT_FALSE(frame->modeBar()->button(res::ID_MODE_ONLINE)->isPressed());
}

TEST_F(ToolbarTest, ClickingThePressedViewKeepsItPressed)
{
    frame->refreshAllBars();
    auto* deviceList = frame->viewSelectBar()->button(res::ID_VIEW_DEVICE_LIST);
    ASSERT_TRUE(deviceList->isPressed());
    QTest::mouseClick(deviceList, Qt::LeftButton);
    EXPECT_TRUE(deviceList->isPressed());
    EXPECT_EQ(document->getAppView().getValue(), CAppView::DEVICE_LIST);
}

} // namespace
