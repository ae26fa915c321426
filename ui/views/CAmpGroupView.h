#pragma once
// The group meter pane: one group strip for every channel group, the All group first, then the
// subnet groups, then the others, side by side and scrolling; the selected group's strip is lit.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "ui/views/CMeterPane.h"

namespace ui {

class CAmpGroupTextView;
class CGroupIndicatorBlock;

class CAmpGroupView : public CMeterPane {
public:
    explicit CAmpGroupView(CDocumentBase* document, QWidget* parent = nullptr);

    // Only a channel group is taken: its strip and members button light.
    bool selectGroup(const tagPROP_ADDR_BF& group);
    tagPROP_ADDR_BF getSelectedGroup() const { return m_selected; }
    void setHeader(CAmpGroupTextView* header);
    // The groups shown, in order.
    const std::vector<tagPROP_ADDR_BF>& getOrder() const { return m_order; }

    // The strip of a group, for a look under the pane's lock; null when none.
    CGroupIndicatorBlock* findStrip(const tagPROP_ADDR_BF& group);

    void onPollData(IMeterDataService::CSetHandle* set) override;
    bool readsGroupSummaries() const override { return true; }
    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;

protected:
    void rebuild() override;
    std::vector<IIndicatorPaneBlock*> stripsInOrder() override;
    int scrollHeight() const override { return 0; }

private:
    // The groups in the order they show.
    std::vector<tagPROP_ADDR_BF> orderGroups();

    using Summaries = std::vector<IMeterDataService::CMDSummary*>;
    // A summary's strip (null when its group has none), the strip's span on the surface, the
    // counts it last took, whether it took any, and whether an update passed it out of sight.
    struct SPlace {
        CGroupIndicatorBlock* strip = nullptr;
        tagPROP_ADDR_BF group;
        int left = 0;
        int right = 0;
        uint32_t counts[4] = {0, 0, 0, 0};
        bool taken = false;
        bool missed = false;
    };
    // Whether the noted places may still hold: the strips, their layout and the list's length
    // are those of the noting (under the lock).
    bool placesHold(const Summaries& summaries);
    // Notes each summary's strip by its place in the list (under the lock).
    void notePlaces(const Summaries& summaries);
    // Gives the strips their summaries; false when a place no longer holds its summary's group
    // (under the lock).
    bool serve(const Summaries& summaries, Span inSight);

    // A cycle walks the places in the list's order rather than looking each group's strip up.
    // Only the strips in sight take every update; those out of sight take a change of their
    // counts (their faults and warnings, which the pane's commands look at) and, come into
    // sight after an update passed them, the summary then current.
    std::vector<SPlace> m_places;
    size_t m_notedStrips = 0;
    size_t m_notedSummaries = 0;
    uint64_t m_notedLayout = 0;

    std::vector<tagPROP_ADDR_BF> m_order;
    tagPROP_ADDR_BF m_selected;
    CViewRegistration m_registration{this};
};

} // namespace ui
