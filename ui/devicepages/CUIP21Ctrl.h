#pragma once
// "RBX-24E Control": the state of the bridge's subnet (power of all amplifiers, configured and
// found devices, the loop, the Quillnet line, the three general-purpose inputs with their
// configured actions) and two buttons that switch every amplifier of the subnet off or on; a
// clicked button blinks until the poll results show every device in that state.
//
// The poll thread records each device's power under the page's lock; the rows and the buttons
// change on the user-interface thread only.
#include <map>
#include <mutex>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IPollSubscriber.h"
#include "ui/devicepages/CDetailPage.h"

class IBridgeP21UI;

class CUIP21Ctrl : public CDetailPage, public IPollSubscriber, public IUcaChangeNotify {
public:
    static constexpr unsigned kBlinkPeriodMs = 500;

    // Item ids.
    enum : int {
        kPowerOff = 2,
        kPowerOn = 3,
        kFrontLock = 4,
        kEthernetLock = 5,
        kSubnetPower = 6,
        kConfiguredDevices,
        kPhysicalDevices,
        kDevicesOnOut,
        kDevicesOnIn,
        kVerifyClosedLoop,
        kClosedLoop,
        kLineCurrent,
        kLineCommunication,
        kGpi1State,
        kGpi1LowToHigh,
        kGpi1HighToLow,
        kGpi2State,
        kGpi2OpenToClosed,
        kGpi2ClosedToOpen,
        kGpi3State,
        kGpi3OpenToClosed,
        kGpi3ClosedToOpen,
    };

    CUIP21Ctrl();
    ~CUIP21Ctrl() override;

    bool create(const tagPROP_ADDR_BF& address, IDevUI* parent) override;
    bool onItemClicked(ui::CIndicatorItem* item, int itemId) override;

    // The poll thread.
    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onPollCycle() override;

    // The notifying thread: only posts.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // Fills every text row (the user-interface thread).
    void refresh();
    // One step of the blink timer.
    void blink();

protected:
    bool onInitDialog() override;

private:
    void setPowerFaces(int itemId, int off, int on);
    IBridgeP21UI* bridgeUI() const;

    tagPROP_ADDR_BF m_devAddr;
    bool m_bInitialised = false;
    unsigned m_timerId = 0;

    // Shared by the poll thread and the user-interface thread.
    mutable std::mutex m_lock;
    std::map<tagPROP_ADDR_BF, bool> m_powerByDevice;
    bool m_bPollChanged = false;
    bool m_bOnShown = false;
    bool m_bOffShown = false;
    bool m_bAllOn = false;
    bool m_bAllOff = false;
    bool m_bPowerCommanded = false;
    // The user-interface thread only.
    bool m_bBlinkPhase = false;
};
