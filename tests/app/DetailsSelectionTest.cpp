// The Details command and the selection it shows: whatever the user selected last, in the
// device list or in the tree, is what the details show, and a subnet shows its bridge.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QTest>
#include <QTreeWidget>

#include "app/CMainFrame.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "ui/views/CDeviceListView.h"
#include "ui/views/CDeviceView.h"
#include "ui/views/CTreeCtrlEx.h"
#include "ui/views/CTreeView.h"
#include "ui/views/DetailsAddress.h"

using namespace apptest;
using CAppView = CAppState::CAppView;

namespace {

class DetailsSelectionTest : public FrameFixture {
protected:
    using Kind = CObjectTree::EKind;

    // Two amplifiers on subnet 1, the device list shown and the tree beside it.
    void SetUp() override
    {
        FrameFixture::SetUp();
        bridge = addBridge(1, 2);
        CSTLVector<PA> devices;
        document->getFacade().getDevices(devices, bridge);
        ASSERT_EQ(devices.size(), 2u);
        first = devices[0];
        second = devices[1];
        ASSERT_TRUE(frame->showMainView(CAppView::DEVICE_LIST));
        ASSERT_TRUE(frame->router().routeCommand(res::ID_VIEW_TREE));
        frame->show();
        processEvents();
        // The tree declares no meta-object of its own: findChild would take any widget for it.
        for (QWidget* child : frame->findChildren<QWidget*>())
            if (tree == nullptr)
                tree = dynamic_cast<CTreeView*>(child);
        ASSERT_NE(tree, nullptr);
    }

    void TearDown() override
    {
        frame.reset();
        // The views the frame replaced are deleted later: before their document goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FrameFixture::TearDown();
    }

    bool detailsEnabled() { return frame->router().query(res::ID_VIEW_DETAILS).isEnabled(); }
    // Ctrl+D: the Details command as the menu and the accelerator route it; it acts exactly where
    // the selection has details.
    void details()
    {
        EXPECT_EQ(frame->router().routeCommand(res::ID_VIEW_DETAILS), isDetailsAddr(document->getSelection()));
        processEvents();
    }
    CDeviceView* detailsView() { return dynamic_cast<CDeviceView*>(frame->currentView()); }
    // The node the details show; PA_NONE while they are not the main view.
    PA shown()
    {
        CDeviceView* view = detailsView();
        return view != nullptr ? view->getShownAddr() : PA_NONE;
    }

    // A single click on the node of the kind and address in the tree, after opening the
    // branches above it (which makes their items).
    void clickInTree(int kind, const PA& address)
    {
        QTreeWidget& control = tree->treeCtrl();
        QTreeWidgetItem* found = nullptr;
        for (QTreeWidgetItemIterator it(&control); *it != nullptr && found == nullptr; ++it) {
            const CObjectTree* node = CTreeCtrlEx::nodeOf(*it);
            if (node != nullptr && node->m_nKind == kind && node->m_address == address)
                found = *it;
            else
                (*it)->setExpanded(true);
        }
        ASSERT_NE(found, nullptr) << "kind " << kind;
        control.scrollToItem(found);
        const QPoint centre = control.visualItemRect(found).center();
        QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, centre);
        processEvents();
    }

    PA bridge, first, second;
    CTreeView* tree = nullptr;
};

TEST_F(DetailsSelectionTest, ARowChosenInTheDeviceListIsWhatTheDetailsOpen)
{
    auto* devices = dynamic_cast<CDeviceListView*>(frame->currentView());
    ASSERT_NE(devices, nullptr);
    ui::CListCtrl4Node& list = devices->list();
    const int row = devices->cache()->findRow(second);
    ASSERT_GE(row, 0);
    // The device shown in the tree, as after the user opened its branches.
    for (QTreeWidgetItemIterator it(&tree->treeCtrl()); *it != nullptr; ++it)
        (*it)->setExpanded(true);
    list.setCurrentIndex(list.model()->index(row, 0));  // as the arrow keys or a click do
    processEvents();

    EXPECT_EQ(document->getSelection(), second);
    EXPECT_TRUE(detailsEnabled());
    const CObjectTree* treeNode = CTreeCtrlEx::nodeOf(tree->treeCtrl().currentItem());
    ASSERT_NE(treeNode, nullptr) << "the tree follows";
    EXPECT_EQ(treeNode->m_address, second);
    EXPECT_EQ(treeNode->m_nKind, Kind::E_DEVICE);

    details();
    EXPECT_EQ(document->getAppView(), CAppView(CAppView::DEVICE_DETAILS));
    EXPECT_EQ(shown(), second);
}

TEST_F(DetailsSelectionTest, TheDetailsShowEachNewSelectionOfTheTree)
{
    // From the device list, and then again from the details themselves.
    PA systemGroup = PA_NONE;
    ASSERT_TRUE(document->getFacade().getSystemPwrGroup(systemGroup));
    struct Case {
        const char* what;
        int kind;
        PA address;
        PA fromList, fromDetails;  // what the details show then
    };
    const Case cases[] = {
        {"a device", Kind::E_DEVICE, first, first, first},
        {"another device", Kind::E_DEVICE, second, second, second},
        {"a subnet: its bridge", Kind::E_SUBNET, bridge, bridge, bridge},
        {"a channel", Kind::E_CHANNEL, withChannel(first, 3), withChannel(first, 3), withChannel(first, 3)},
        {"a power group: no details of its own", Kind::E_POWER_GROUP, systemGroup, PA_NONE, withChannel(first, 3)},
        {"the subnet again", Kind::E_SUBNET, bridge, bridge, bridge},
    };
    for (bool fromDetails : {false, true}) {
        for (const Case& c : cases) {
            if (!fromDetails) {
                document->changeView(CAppView(CAppView::DEVICE_LIST), true);
                processEvents();
                ASSERT_NE(dynamic_cast<CDeviceListView*>(frame->currentView()), nullptr);
            }
            clickInTree(c.kind, c.address);
            EXPECT_EQ(document->getSelection(), c.address) << c.what << ": the device list keeps it";
            details();
            EXPECT_EQ(shown(), fromDetails ? c.fromDetails : c.fromList)
                << c.what << (fromDetails ? ", from the details" : ", from the list");
        }
        document->changeView(CAppView(CAppView::DEVICE_DETAILS), true);
        processEvents();
        ASSERT_NE(detailsView(), nullptr);
    }
}

} // namespace
