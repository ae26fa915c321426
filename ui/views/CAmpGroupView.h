#pragma once
// The group meter pane: one group strip for every channel group, the All group first, then the
// subnet groups, then the others, side by side and scrolling; the selected group's strip is lit.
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

    std::vector<tagPROP_ADDR_BF> m_order;
    tagPROP_ADDR_BF m_selected;
    CViewRegistration m_registration{this};
};

} // namespace ui
