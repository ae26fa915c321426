#pragma once
// The meter strip of one amplifier channel: label, solo and mute buttons, OK, fault, warning
// and clip LEDs, a level meter, expand and details buttons, and while expanded a column of signs
// that say what the faults and warnings are. It reads and sets the channel's properties through
// the facade, takes live status from its view's poll handler and listens for model changes.
//
// Threads (see IStripHost.h): updateIndicators and advanceMeters run on the poll thread, and
// everything else on the user-interface thread, all under the pane's lock. onPropertyChanged
// runs on the thread that changed the model: it only marks the change and tells the view, which
// calls applyModelChanges. The root's solo-active value reaches the strip through its pane.
#include <atomic>
#include <cstdint>

#include "VorUzu/model/IMeterDataService.h"
#include "ui/toolkit/CMeterStrip.h"

namespace ui {

class CIconIndicatorBlock;

class CChIndicatorBlock : public CMeterStrip {
public:
    // Item ids.
    enum : int {
        ID_ICON = 1, ID_LABEL = 2, ID_SOLO = 3, ID_OK = 4, ID_EXPAND = 5, ID_FAULT = 6, ID_EXPAND_FW = 7,
        ID_WARNING = 8, ID_CLIP = 9, ID_METER = 10, ID_MUTE = 12, ID_DETAILS = 13, ID_OK_SIGN = 14,
        // The signs of an expanded strip, faults first, then warnings.
        ID_FIRST_SIGN = 100
    };

    // Subscribes to the changes of its channel and its amplifier's connection state.
    CChIndicatorBlock(const PA& channel, IPropertyAccess& properties, INetworkSession& network);
    ~CChIndicatorBlock() override;

    // Builds the items once; false when the strip would have no size or memory ran out.
    bool createItems(IStripHost* view);

    void onItemEvent(CIndicatorItem* item) override;
    // The channel's live data of one poll cycle.
    void updateIndicators(const IMeterDataService::CMDValue& entry);
    void setExpanded(bool expanded, bool relayoutView) override;
    void enableSoloButtons(bool hide) override;
    void enableMuteButton(bool hide) override;
    // The stored fault and warning flags of the last poll data.
    bool hasFault() const override { return m_fault; }
    bool hasWarning() const override { return m_warning; }
    // Out of sight a change of the mute or solo buttons waits: the solo reset going online
    // changes them on every channel, and only the few dozen strips in sight need to show it.
    void applyModelChanges(bool inSight, uint32_t soloActiveChanges) override;

    void onPropertyChanged(const PA& address, uint32_t reserved) override;

private:
    enum : unsigned { CHANGE_DISABLED_RULE = 1, CHANGE_REFRESH = 2, CHANGE_ICON = 4, CHANGE_MUTE_SOLO = 8 };

    bool evaluateDisabledRule();
    void reapplyDisabledRule();
    void chooseIconFaces();
    void refresh();
    // Unless asked otherwise, a button being pressed keeps its state.
    void refreshSoloButton(bool evenWhilePressed = false);
    void refreshMuteButton(bool evenWhilePressed = false);
    void layoutSigns();
    PA propertyOf(int index) const { return makePA(m_address, index); }
    bool readInt(int index, int& value);
    void markChanged(unsigned changes);

    std::atomic<unsigned> m_pendingChanges{0};
    // The count of the root's solo-active changes that the buttons show (user-interface thread).
    uint32_t m_soloActiveShown = 0;
    bool m_disabled = false;
    bool m_fault = false;
    bool m_warning = false;
    bool m_warningOverride = false;
    uint32_t m_indicatorWord = 0;  // flags and level of the last poll data
    uint32_t m_statusWord = 0;     // the detailed status of the last poll data

    // Items of the channel strip alone, owned by the block.
    CIconIndicatorBlock* m_icon = nullptr;
    CLedIndicatorBlock* m_ok = nullptr;
    CButtonIndicatorBlock* m_expandFw = nullptr;
    CIndicatorItem* m_okSign = nullptr;
};

} // namespace ui
