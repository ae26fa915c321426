#pragma once
// The tabbed detail UI of one amplifier: "Device Info", "DIP Switches" of its platform, then
// one live page per channel or bridged pair ("Ch. A", "Ch. A+B", ...). It keeps the document's
// selection in step with the tab shown, rebuilds the channel tabs when the bridging of channels
// changes, and asks the amplifier for its temperatures every two seconds. That is only asking,
// on the user-interface thread: the driver returns at once, and the channel pages show the
// values when the replies have brought them, so a slow or silent bridge never freezes the window.
#include "VorUzu/model/IUcaChangeNotify.h"
#include "ui/devicepages/CDetailTabCtrl.h"

class IDeviceCommonUI;

class CDevUI : public CDetailTabCtrl, public IUcaChangeNotify {
public:
    static constexpr unsigned kRefreshPeriodMs = 2000;

    CDevUI();
    ~CDevUI() override;

    // IDevUI
    bool create(const tagPROP_ADDR_BF& address, QWidget* placeholder, CDeviceView* owner) override;
    void destroyPages() override;
    void selectChannel(int channel) override;

    // IUcaChangeNotify, on the notifying thread: only posts.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}

    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

    // Adds the channel tabs; a rebuild (not initial) first removes those there are, with
    // polling held still meanwhile.
    bool buildChannelTabs(bool initial);

protected:
    // The document's selection follows the tab shown.
    void onPageShown(int index) override;

private:
    bool createPage(IUITab* page, const tagPROP_ADDR_BF& address, const std::string& caption);
    bool isBridged(const tagPROP_ADDR_BF& channel) const;
    // The device's face as it is now: the device may have gone since the last look.
    IDeviceCommonUI* commonUI() const;
    // Asks for the next reading (not again while one is outstanding); never waits for it.
    void readTemperatures();

    // Posts from the notifying thread go to the handle taken at construction.
    const ui::WndHandle m_selfHandle = handle();
    bool m_bSubscribed = false;
    unsigned m_timerId = 0;
};
