#pragma once
// What the DIP-switch pages of every platform do, read from the page's item table: it builds the
// items in the page's indicator block, shows the configured switches with their decoded controls,
// the physical switches or the cover that says why there are none, the match LEDs and the output
// calculator, turns clicks into edits of the configured set, and follows the amplifier's live
// state. It runs on the user-interface thread only; the page hands poll results over to it.
#include <cstdint>
#include <string>

#include "ui/devicepages/DIPSwitchAccess.h"
#include "ui/devicepages/DIPSwitchLayout.h"

namespace ui {

class CIndicatorBlock;
class CIndicatorItem;
class CUpDnIndicator;

// What the engine needs of its page and the document around it.
class IDipPageHost {
public:
    virtual bool isConfigurationLocked() = 0;
    virtual bool isOperationsLocked() = 0;
    virtual bool isApplicationOnline() = 0;
    // The device's desired power state (property I_DESIRED_PWR_ON).
    virtual bool getDesiredPower() = 0;
    virtual void setDesiredPower(bool on) = 0;
    virtual void returnToSavedView() = 0;
    virtual void repaint() = 0;
    // An exclamation message box with an OK button.
    virtual void warn(const std::string& text) = 0;

protected:
    ~IDipPageHost() = default;
};

// The poll engine's entry of the device's first channel, as far as the page reads it.
struct DipPollEntry {
    bool online = false;
    bool hasStatus = false;
    uint32_t status = 0;
};

class DIPSwitchPageEngine {
public:
    // Status word bits of the device's first channel.
    static constexpr uint32_t kPowerFault = 0x0008;
    static constexpr uint32_t kPowerWarning = 0x0020;
    static constexpr uint32_t kPowerOn = 0x2000;

    DIPSwitchPageEngine(const DipLayout& layout, CIndicatorBlock& block, IDipSwitchAccess& access, IDipPageHost& host);
    DIPSwitchPageEngine(const DIPSwitchPageEngine&) = delete;
    DIPSwitchPageEngine& operator=(const DIPSwitchPageEngine&) = delete;

    // Creates every item of the table and shows the configured side; false when a gain stepper
    // is missing afterwards (the page then closes itself).
    bool build();

    void onItemClicked(int itemId);
    void onPollEntry(const DipPollEntry& entry);
    // The document's application state or locks changed.
    void onStateChanged();

    const DipLayout& layout() const { return m_layout; }

private:
    const DipItem* row(int itemId) const;
    const DipItem* find(DipRole role, DipSetting setting = DipSetting::None, int channel = 0, int bit = 0) const;
    CIndicatorItem* item(const DipItem* row) const;
    CUpDnIndicator* stepper(const DipItem* row) const;
    void setOn(const DipItem* row, bool on) const;
    void setHidden(const DipItem* row, bool hidden) const;
    void setDisabled(const DipItem* row, bool disabled) const;
    // The switch shows its bridged face as every face, or its own faces.
    void setSecondChannelFaces(const DipItem* row, bool bridged) const;
    void addItem(const DipItem& row);
    void fillGainStepper(const DipItem& row, const DipSwitchValues& configured) const;
    void selectGain(const DipItem* stepperRow, const DipSwitchValues& configured) const;

    bool isSecondOfBridgedPair(int channel, const DipSwitchValues& values) const;
    void showSwitches(DipRole switchRole, const DipSwitchValues& values) const;
    void showVplToolTips(const DipSwitchValues& configured) const;
    void showCover(int cover) const;

    void fillVplLists();
    void showConfigured();
    void showPhysical();
    void showMatch();
    void fillLoadLists();
    void updateOutputFigures();
    void refreshAfterEdit();
    // The gain and VPL steppers are disabled while a lock is on, and a bridged pair's second
    // VPL stepper always.
    void showStepperStates(const DipSwitchValues& configured) const;
    void setPowerFaces(DipPowerFace off, DipPowerFace on) const;
    void warnInvalidPhysicalVpl();

    void togglePower();
    void applyFlag(const DipItem& clicked);
    void applyGain(bool fromSwitches);
    void applyVpl(int channel, bool fromSwitches);
    // The code the clicked switches of a setting now show.
    unsigned codeOfSwitches(DipSetting setting, int channel) const;

    const DipLayout& m_layout;
    CIndicatorBlock& m_block;
    IDipSwitchAccess& m_access;
    IDipPageHost& m_host;

    bool m_initialised = false;
    bool m_offline = true;
    bool m_powerOn = false;
    bool m_confFilled = false;
    bool m_refresh = true;
    bool m_vplWarned = false;
};

} // namespace ui
