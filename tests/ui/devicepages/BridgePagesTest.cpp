// The bridge's pages while it is not connected, and the control page's subnet power summed
// from the poll cycles; the device information page of a device without a physical one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CDevP21UI.h"
#include "ui/devicepages/CUIMatchDevice.h"
#include "ui/devicepages/CUIP21.h"
#include "ui/devicepages/CUIP21Ctrl.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace detailtest {
namespace {

// A poll set of status entries, as the poll engine hands it over.
class PollSet {
public:
    // Each entry is owned by a unique_ptr in m_values, so the raw pointer handed on in m_pointers
    // stays good even when a later add makes either vector grow. Storing the entries by value
    // would leave stale pointers behind.
    void add(const tagPROP_ADDR_BF& address, uint32_t status)
    {
        auto value = std::make_unique<IMeterDataService::CMDValue>();
        value->address = address;
        value->present = true;
        // Both change marks point at the same static 1, which outlives the set, so the entry
        // carries a nonzero mark in both places.
        value->fastChanged = &kChanged;
        value->indicatorChanged = &kChanged;
        value->indicatorWord = status;
        m_pointers.push_back(value.get());
        m_values.push_back(std::move(value));
        // The handle takes the address of the pointer vector, not a copy, so later adds show
        // through it. For the same reason the set has to outlive any use of its handle and must
        // stay at its address.
        m_handle.values = &m_pointers;
    }
    IMeterDataService::CSetHandle* handle() { return &m_handle; }

private:
    static constexpr uint32_t kChanged = 1;
    std::vector<std::unique_ptr<IMeterDataService::CMDValue>> m_values;
    std::vector<IMeterDataService::CMDValue*> m_pointers;
    IMeterDataService::CSetHandle m_handle;
};

// The status bit that makes the bridge page count a device as on; an entry with status 0 counts as
// off.
constexpr uint32_t kPoweredOn = 0x2000;

// Opens the control tab of the first bridge, whose subnet has four configured devices, and feeds
// it poll results by hand. No connection is made, so the tests decide alone how many devices have
// reported.
class BridgePages : public DetailPagesShow {
protected:
    void setUpPages() override
    {
        // A failed ASSERT leaves this function at once, in which case control may still be null.
        configureOffline();
        ASSERT_TRUE(view->setSelection(bridges[0].node));
        control = page<CUIP21Ctrl>(CDevP21UI::kControlTab);
        ASSERT_NE(control, nullptr);
        uitest::pumpPosted();
    }
    // One poll cycle in which the first n devices of the subnet report their power.
    void pollCycle(int reporting, bool poweredOn)
    {
        // The set lives to the end of this function, past both calls and the pump, so the raw
        // pointers behind the handle are good for the whole cycle.
        PollSet set;
        for (int n = 0; n < reporting; ++n)
            set.add(channel(bridges[0].devices[n], 1), poweredOn ? kPoweredOn : 0);
        // This entry is on even when poweredOn is false. If it were counted, a cycle of four
        // devices that are off could not end as "Off".
        set.add(channel(bridges[0].devices[0], 2), kPoweredOn);  // not a channel 1: not counted
        // The entries go in before the cycle is closed, so that the sum made at its end covers
        // them.
        control->onPollData(set.handle());
        control->onPollCycle();
        uitest::pumpPosted();
    }
    std::string subnetPower() const { return textOf(*control, CUIP21Ctrl::kSubnetPower); }

    CUIP21Ctrl* control = nullptr;
};

TEST_F(BridgePages, AnUnconnectedBridgeShowsNAInEveryPhysicalRow)
{
    EXPECT_EQ(textOf(*control, CUIP21Ctrl::kConfiguredDevices), "4");
    // The loop takes both ends in and steps through the ids by one, so it covers each physical row
    // between them; a row added outside that range is not checked.
    for (int row = CUIP21Ctrl::kPhysicalDevices; row <= CUIP21Ctrl::kGpi3ClosedToOpen; ++row)
        EXPECT_EQ(textOf(*control, row), "N/A") << "row " << row;
    auto* info = page<CUIP21>(CDevP21UI::kInfoTab);
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(textOf(*info, CUIP21::kConfSubnet), "1");
    EXPECT_EQ(textOf(*info, CUIP21::kConfDevices), "4");
    for (int row = CUIP21::kPhysSubnet; row <= CUIP21::kPhysSecure; ++row)
        EXPECT_EQ(textOf(*info, row), "N/A") << "row " << row;
}

// A silent device counts neither as on nor as off: with three of four reporting on, the result
// stays "Mixed". Four on give "On" and four off give "Off".
TEST_F(BridgePages, SubnetPowerIsOnOnlyWhenEveryConfiguredDeviceReportedOn)
{
    EXPECT_EQ(subnetPower(), "Mixed") << "nothing reported yet";
    pollCycle(3, true);
    EXPECT_EQ(subnetPower(), "Mixed") << "three of four reported";
    pollCycle(4, true);
    EXPECT_EQ(subnetPower(), "On");
    pollCycle(4, false);
    EXPECT_EQ(subnetPower(), "Off");
}

TEST_F(BridgePages, APowerClickBlinksItsButtonUntilEveryDeviceIsThere)
{
    // All four devices start as off, so that the click leaves the page with something to wait for.
    pollCycle(4, false);
    click(*control, CUIP21Ctrl::kPowerOn);
    for (const PA& device : bridges[0].devices)
        EXPECT_TRUE(boolAt(device, I_DESIRED_PWR_ON)) << "the bridge passed the power on to its devices";
    const ui::CIndicatorItem* button = control->getBlock()->getItem(CUIP21Ctrl::kPowerOn);
    std::vector<int> faces;
    for (int step = 0; step < 3; ++step) {
        control->blink();
        faces.push_back(button->getCurrentFace());
    }
    EXPECT_EQ(faces, (std::vector<int>{4026, 4027, 4026})) << "blinking while not all are on";
    pollCycle(4, true);
    // Two steps are needed to tell steady from blinking. The last face seen was 4026, so a button
    // still blinking would go to 4027 and back to 4026, while a steady one is at 4027. After one
    // step both would show 4027.
    control->blink();
    control->blink();
    EXPECT_EQ(button->getCurrentFace(), 4027) << "steady once all are on";
    EXPECT_EQ(subnetPower(), "On");
}

TEST_F(BridgePages, PowerClicksAreIgnoredWhileOperationsAreLocked)
{
    // The devices are switched on in the model before the lock is taken, so a power-off click that
    // got through would be seen as a changed value.
    for (const PA& device : bridges[0].devices)
        ASSERT_TRUE(setPower(device, true));
    ASSERT_TRUE(doc->lockOperations(false));
    click(*control, CUIP21Ctrl::kPowerOff);
    for (const PA& device : bridges[0].devices)
        EXPECT_TRUE(boolAt(device, I_DESIRED_PWR_ON)) << "unchanged";
    control->blink();
    EXPECT_EQ(control->getBlock()->getItem(CUIP21Ctrl::kPowerOff)->getCurrentFace(), 4022) << "not blinking";
}

// Keeps the device page's tests in a suite of their own, without the bridge selection and control
// tab that BridgePages sets up.
class DeviceInformation : public DetailPagesShow {};

TEST_F(DeviceInformation, ADeviceWithoutAPhysicalOneShowsNAOnThePhysicalSide)
{
    configureOffline();
    const PA device = bridges[0].devices[2];
    ASSERT_TRUE(view->setSelection(device));
    auto* info = page<CUIMatchDevice>(0);
    ASSERT_NE(info, nullptr);
    expectNoPhysicalDevice(*info, device, "3");
    EXPECT_EQ(textOf(*info, CUIMatchDevice::kConfSubnet), "1");
    EXPECT_EQ(textOf(*info, CUIMatchDevice::kPhysSubnet), "1") << "the subnet on both sides";

    ASSERT_TRUE(facade().setProperty(makePA(device, I_CANVAS_LABEL), CSTLString("Delay tower")));
    // The label is changed through the facade and not on the page, so the test waits for the new
    // text instead of reading it once.
    EXPECT_TRUE(showsWithin([&] { return textOf(*info, CUIMatchDevice::kConfName) == "Delay tower"; }));
}

} // namespace
} // namespace detailtest
