#pragma once
// The meter strip of one channel group: label, solo (or, for the All group, clear solo), mute,
// members, expand and, for a subnet group, details buttons; fault, warning and clip LEDs; a
// level meter; and while expanded a column of signs that count the members with faults and
// warnings. It reads and sets the group's properties through the facade, takes live data from
// its view's poll handler and listens for model changes.
//
// Threads as for the channel strip (IStripHost.h): poll data and painting under the pane's lock,
// model changes marked and posted, then taken up by applyModelChanges on the user-interface
// thread.
#include <atomic>
#include <cstdint>

#include "VorUzu/model/IMeterDataService.h"
#include "document/IView.h"
#include "ui/toolkit/CMeterStrip.h"

class IGroupAccess;

namespace ui {

class CGroupIndicatorBlock : public CMeterStrip, public IView {
public:
    enum : int {
        ID_ICON = 1, ID_LABEL = 2, ID_SOLO = 3, ID_CLEAR_SOLO = 4, ID_FAULT = 5, ID_EXPAND = 6, ID_WARNING = 7,
        ID_CLIP = 8, ID_METER = 9, ID_MUTE = 11, ID_MEMBERS = 12, ID_DETAILS = 13, ID_SIGN_ORIGIN = 14,
        ID_FIRST_WARNING_SIGN = 15, ID_FIRST_FAULT_SIGN = 23
    };

    // A group's live summary as the strip reads it.
    struct Counts {
        uint32_t faults = 0;
        uint32_t warnings = 0;
        uint32_t matchFaults = 0;
        uint32_t matchWarnings = 0;
    };

    CGroupIndicatorBlock(const PA& group, IPropertyAccess& properties, IGroupAccess& groups, INetworkSession& network);
    ~CGroupIndicatorBlock() override;

    // Builds the items once, then places the strip at the origin and reads the model.
    bool createItems(QPoint origin, IStripHost* view);

    void onItemEvent(CIndicatorItem* item) override;
    void updateIndicators(const IMeterDataService::CMDSummary& entry);
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    void setExpanded(bool expanded, bool relayoutView) override;
    // Solo, or for the All group clear solo.
    void enableSoloButtons(bool hide) override;
    void enableMuteButton(bool hide) override;
    // Lit and disabled while the group is the one selected.
    void setMembersButton(bool on);
    bool hasWarning() const override;
    bool hasFault() const override;
    const Counts& getCounts() const { return m_counts; }
    bool isSubnetGroup() const { return m_isSubnetGroup; }

    // Taken up in sight or not, but for the solo-active value: a view has a few group strips.
    void applyModelChanges(bool inSight, uint32_t soloActiveChanges) override;

    void onPropertyChanged(const PA& address, uint32_t reserved) override;
    // Told by the view (under the pane's lock), not through the registry.
    void onViewChange(IView* sender, int kind, const PA& address) override;

private:
    void refresh();
    // Lays the sign column out from the counts given (the stored ones when none).
    void layoutSigns(const Counts* counts = nullptr);
    bool readBridgeOffline();
    void setOfflineCounts();

    PA m_bridge = PA_NONE;
    bool m_isSubnetGroup = false;
    bool m_isAllGroup = false;
    bool m_bridgeCommFault = false;
    bool m_bridgeCurrentLimitFault = false;
    bool m_bridgeClosedLoopWarning = false;
    bool m_hasClearSolo = false;
    bool m_bridgeOffline = false;
    IGroupAccess& m_groups;
    std::atomic<bool> m_changed{false};
    // The count of the root's solo-active changes that the strip shows (user-interface thread).
    uint32_t m_soloActiveShown = 0;
    bool m_selected = false;
    Counts m_counts;

    // Items of the group strip alone, owned by the block.
    CButtonIndicatorBlock* m_clearSolo = nullptr;
    CButtonIndicatorBlock* m_members = nullptr;
    CIndicatorItem* m_signOrigin = nullptr;
};

} // namespace ui
