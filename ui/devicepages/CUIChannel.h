#pragma once
// The live page of one amplifier channel (or of a bridged pair, under its first channel): the
// configured device and channel names, the output meter with its clip LED, the temperature
// meter, LEDs for fault, warning, output current and power, the mute and solo buttons, and two
// lists that spell out the active faults and warnings.
//
// Live data and change notifications arrive on other threads; the page keeps the newest poll
// entry under its lock and posts itself, so that its items change on the user-interface thread
// only.
#include <mutex>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "ui/devicepages/CDetailPage.h"

class IDeviceCommonUI;

class CUIChannel : public CDetailPage, public IPollSubscriber, public IUcaChangeNotify, public IView {
public:
    // Item ids.
    enum : int {
        kDeviceName = 2,
        kChannelName = 3,
        kExpandBoth = 4,
        kExpandFaults = 5,
        kExpandWarnings = 6,
        kFaultFrame = 7,
        kFirstFaultLine = 8,   // to 11
        kWarningFrame = 12,
        kFirstWarningLine = 13,  // to 16
        kSpacer = 17,
        kClip = 18,
        kLevel = 19,
        kTemperature = 20,
        kFaultLed = 21,
        kWarningLed = 22,
        kOutputCurrent = 23,
        kPower = 24,
        kSolo = 25,
        kMute = 26,
    };
    static constexpr int kListLines = 4;

    // One poll entry as the page keeps it.
    struct SPollEntry {
        bool online = false;
        bool hasMeter = false;
        bool hasStatus = false;
        uint32_t meter = 0;
        uint32_t status = 0;
    };

    CUIChannel();
    ~CUIChannel() override;

    // IUITab
    bool create(const tagPROP_ADDR_BF& address, IDevUI* parent) override;
    bool onItemClicked(ui::CIndicatorItem* item, int itemId) override;

    // IPollSubscriber, on the poll thread.
    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onPollCycle() override;

    // IUcaChangeNotify, on the notifying thread: only posts.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}

    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // Shows one poll entry (the user-interface thread).
    void applyPollEntry(const SPollEntry& entry);
    bool isShownDisabled() const { return m_bDisabled; }

protected:
    bool onInitDialog() override;
    void afterPaint() override;

private:
    bool buildItems();
    void refreshDisabledState();
    void refreshSoloButton();
    void refreshMuteButton();
    void refreshLabels();
    void fillFaultLines(const SPollEntry& entry);
    void fillWarningLines(const SPollEntry& entry);
    void showLists();
    void onPropertyChangedHere(const tagPROP_ADDR_BF& address);
    bool isItemEnabled(int itemId) const;
    bool isItemHidden(int itemId) const;
    void setItemOn(int itemId, bool on);
    void setItemDisabled(int itemId, bool disabled);
    bool isOperationsLocked() const;
    bool isOnline() const;
    IDeviceCommonUI* commonUI() const;
    tagPROP_ADDR_BF deviceAddr() const;
    bool readInt(const tagPROP_ADDR_BF& address, int& value) const;

    tagPROP_ADDR_BF m_chAddr;
    bool m_bInitialised = false;
    bool m_bFaultsExpanded = true;
    bool m_bWarningsExpanded = true;
    bool m_bDisabled = false;
    uint32_t m_lastDecayTime;

    // The newest poll entry, from the poll thread to the user-interface thread.
    std::mutex m_pollLock;
    SPollEntry m_pending;
    bool m_bPending = false;

    CViewRegistration m_registration{this};
};
