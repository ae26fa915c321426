/*
 * Builds the device view on top of a simulated show and drives it as a user would, with real mouse
 * events at positions computed from the page's items. SetUp makes the document first, then the
 * skin, the view and the fixture's own pages; TearDown goes the opposite way. The helpers find the
 * current tab control through the view each time, so they keep working when a selection replaces
 * the detail UI.
 */
#include "tests/ui/devicepages/support/DetailPagesShow.h"

#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceType.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/ui/support/LightBlueSkin.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/devicepages/CUIMatchDevice.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorItem.h"
#include "ui/toolkit/CTextIndicatorBlock.h"

namespace detailtest {

void DetailPagesShow::SetUp()
{
    SimulatedShow::SetUp();
    // A skip in the base SetUp returns only from that function, so it has to be asked for here
    // before the document is used.
    if (IsSkipped())
        return;
    ASSERT_TRUE(uitest::loadLightBlue());
    view = std::make_unique<CDeviceView>(doc.get());
    view->resize(900, 700);
    view->show();
    setUpPages();
}

void DetailPagesShow::TearDown()
{
    // There is no view when the show was skipped or the skin failed to load.
    if (view) {
        // Polling stops first: the pages leave the engine as their windows go.
        doc->getPollEngine().stop();
        view->destroyWindow();
        view.reset();
    }
    // The base goes last because the view was given a plain pointer to the document.
    SimulatedShow::TearDown();
}

void DetailPagesShow::configureOffline()
{
    Bridge bridge;
    ASSERT_TRUE(facade().addBridge(bridge.node, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps) {
        PA device;
        ASSERT_TRUE(facade().addDevice(device, amp.type, bridge.node));
        bridge.devices.push_back(device);
        bridge.serials.push_back(static_cast<int>(amp.serial));
    }
    // Added only once complete: a failed ASSERT above leaves the list without this bridge.
    bridges.push_back(bridge);
}

CDetailTabCtrl* DetailPagesShow::tabs() const { return dynamic_cast<CDetailTabCtrl*>(view->getDetailUI()); }

void DetailPagesShow::click(CDetailPage& page, int itemId)
{
    const ui::CIndicatorItem* item = page.getBlock()->getItem(itemId);
    ASSERT_NE(item, nullptr) << "item " << itemId;
    // Item rectangles are relative to the block, so its origin is added to get a point on the
    // page.
    const QPoint centre = page.getBlock()->getOrigin() +
                          QPoint((item->getRect().left + item->getRect().right) / 2,
                                 (item->getRect().top + item->getRect().bottom) / 2);
    QTest::mouseClick(&page, Qt::LeftButton, {}, centre);
}

std::string DetailPagesShow::textOf(const CDetailPage& page, int itemId) const
{
    const auto* text = page.itemAs<ui::CTextIndicatorBlock>(itemId);
    // A missing text item gives a recognisable text, so a comparison fails with a readable message
    // instead of a crash.
    return text ? text->getText() : std::string("<no text item>");
}

void DetailPagesShow::expectNoPhysicalDevice(const CDetailPage& info, const PA& device, const std::string& number)
{
    CCfgDevInfo configured;
    facade().getDevInfo(configured, device);
    EXPECT_EQ(textOf(info, CUIMatchDevice::kConfModel), configured.m_strModel.c_str());
    EXPECT_EQ(textOf(info, CUIMatchDevice::kConfDevice), number);
    for (int row : {CUIMatchDevice::kPhysModel, CUIMatchDevice::kPhysSoftwareVer, CUIMatchDevice::kPhysSerial,
                    CUIMatchDevice::kPhysDevice})
        EXPECT_EQ(textOf(info, row), "N/A") << "row " << row;
}

bool DetailPagesShow::showsWithin(const std::function<bool()>& condition, int timeoutMs)
{
    return uitest::pumpUntil(condition, timeoutMs);
}

void DetailPagesShow::startPolling() { ASSERT_TRUE(doc->getPollEngine().start()); }

} // namespace detailtest
