#pragma once
// The detail pages as the user sees them: a device view over the document of a simulated show
// (the real network service; the bridge simulator when a test starts one), with the generated
// LightBlue skin, and the steps a test takes on it: select a node, find a page, click an item,
// wait for the page to show something.
#include <functional>
#include <memory>
#include <string>

#include <QTest>

#include "tests/document/support/SimulatedShow.h"
#include "ui/devicepages/CDetailPage.h"
#include "ui/devicepages/CDetailTabCtrl.h"
#include "ui/views/CDeviceView.h"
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

class DetailPagesShow : public doctest::SimulatedShow {
protected:
    void SetUp() override;
    void TearDown() override;
    // What the cases of a fixture start from, once the view is up (not run for a skipped show).
    virtual void setUpPages() {}

    // One bridge (subnet 1) with the simulator's default amplifiers, configured while offline.
    void configureOffline();
    // The shown detail UI as its tab control.
    CDetailTabCtrl* tabs() const;
    template <typename Page>
    Page* page(int tab) const
    {
        return tabs() ? dynamic_cast<Page*>(tabs()->getPage(tab)) : nullptr;
    }
    // A click of the mouse in the middle of the item.
    void click(CDetailPage& page, int itemId);
    // The text of a text item.
    std::string textOf(const CDetailPage& page, int itemId) const;
    // The information page of a device the network does not have: its configured model and
    // number, "N/A" on every physical row.
    void expectNoPhysicalDevice(const CDetailPage& info, const PA& device, const std::string& number);
    // Pumps the user interface until the condition holds (bounded); true when it held.
    static bool showsWithin(const std::function<bool()>& condition, int timeoutMs = 8000);
    void startPolling();

    std::unique_ptr<CDeviceView> view;
};

inline void DetailPagesShow::SetUp()
{
    SimulatedShow::SetUp();
    if (IsSkipped())
        return;
    ASSERT_TRUE(uitest::loadLightBlue());
    view = std::make_unique<CDeviceView>(doc.get());
    view->resize(900, 700);
    view->show();
    setUpPages();
}

inline void DetailPagesShow::TearDown()
{
    if (view) {
        // Polling stops first: the pages leave the engine as their windows go.
        doc->getPollEngine().stop();
        view->destroyWindow();
        view.reset();
    }
    SimulatedShow::TearDown();
}

inline void DetailPagesShow::configureOffline()
{
    Bridge bridge;
    ASSERT_TRUE(facade().addBridge(bridge.node, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
    for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps) {
        PA device;
        ASSERT_TRUE(facade().addDevice(device, amp.type, bridge.node));
        bridge.devices.push_back(device);
        bridge.serials.push_back(static_cast<int>(amp.serial));
    }
    bridges.push_back(bridge);
}

inline CDetailTabCtrl* DetailPagesShow::tabs() const { return dynamic_cast<CDetailTabCtrl*>(view->getDetailUI()); }

inline void DetailPagesShow::click(CDetailPage& page, int itemId)
{
    const ui::CIndicatorItem* item = page.getBlock()->getItem(itemId);
    ASSERT_NE(item, nullptr) << "item " << itemId;
    const QPoint centre = page.getBlock()->getOrigin() +
                          QPoint((item->getRect().left + item->getRect().right) / 2,
                                 (item->getRect().top + item->getRect().bottom) / 2);
    QTest::mouseClick(&page, Qt::LeftButton, {}, centre);
}

inline std::string DetailPagesShow::textOf(const CDetailPage& page, int itemId) const
{
    const auto* text = page.itemAs<ui::CTextIndicatorBlock>(itemId);
    return text ? text->getText() : std::string("<no text item>");
}

inline void DetailPagesShow::expectNoPhysicalDevice(const CDetailPage& info, const PA& device, const std::string& number)
{
    CCfgDevInfo configured;
    facade().getDevInfo(configured, device);
    EXPECT_EQ(textOf(info, CUIMatchDevice::kConfModel), configured.m_strModel.c_str());
    EXPECT_EQ(textOf(info, CUIMatchDevice::kConfDevice), number);
    for (int row : {CUIMatchDevice::kPhysModel, CUIMatchDevice::kPhysSoftwareVer, CUIMatchDevice::kPhysSerial,
                    CUIMatchDevice::kPhysDevice})
        EXPECT_EQ(textOf(info, row), "N/A") << "row " << row;
}

inline bool DetailPagesShow::showsWithin(const std::function<bool()>& condition, int timeoutMs)
{
    return uitest::pumpUntil(condition, timeoutMs);
}

inline void DetailPagesShow::startPolling() { ASSERT_TRUE(doc->getPollEngine().start()); }

} // namespace detailtest
