#pragma once
// The "DIP Switches" tab of an amplifier: the page window around the DIP-switch page engine.
// The platform pages (P1, P38, P34) only tell which switch access and which item table their
// device takes. The poll thread's entry of the device is handed to the user-interface thread,
// where the engine alone touches the items; so is every message the page raises.
#include <memory>
#include <mutex>

#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "ui/devicepages/CDetailPage.h"
#include "ui/devicepages/DIPSwitchAccess.h"
#include "ui/devicepages/DIPSwitchPageEngine.h"
#include "ui/platform/ToolTips.h"

class IDeviceUI;

class CUIDIPSwitchPage : public CDetailPage, public IPollSubscriber, public IView, private ui::IDipPageHost {
public:
    bool create(const tagPROP_ADDR_BF& address, IDevUI* parent) override;
    bool onItemClicked(ui::CIndicatorItem* item, int itemId) override;

    // Poll thread.
    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onPollCycle() override {}

    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // Null before the window was built.
    ui::DIPSwitchPageEngine* engine() const { return m_engine.get(); }

protected:
    // The device's switch access on the page's platform, and the item table for its channel
    // count (none when the platform has no items for it: then the page shows its background
    // only). False for a device of another platform.
    struct Platform {
        std::unique_ptr<ui::IDipSwitchAccess> access;
        const ui::DipLayout* layout = nullptr;
        int background = -1;
    };
    virtual bool attach(IDeviceUI& device, int channels, Platform& platform) = 0;

    bool onInitDialog() override;

private:
    bool isConfigurationLocked() override;
    bool isOperationsLocked() override;
    bool isApplicationOnline() override;
    bool getDesiredPower() override;
    void setDesiredPower(bool on) override;
    void returnToSavedView() override;
    void repaint() override;
    void warn(const std::string& text) override;

    void applyPendingPollEntry();

    tagPROP_ADDR_BF m_devAddr;
    Platform m_platform;
    std::unique_ptr<ui::ToolTips> m_toolTips;  // the tips of the items (the P38 page's VPL switches)
    std::unique_ptr<ui::DIPSwitchPageEngine> m_engine;

    std::mutex m_pollLock;  // the poll thread's entry, until the user-interface thread takes it
    ui::DipPollEntry m_pending;
    bool m_bPending = false;

    CViewRegistration m_registration{this};  // last: registered only while the page is whole
};
