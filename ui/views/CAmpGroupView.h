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
    void setHeader(CAmpGroupTextView* header) { m_header = header; }
    // The groups shown, in order.
    const std::vector<tagPROP_ADDR_BF>& getOrder() const { return m_order; }

    void setHideSolo(bool hide, bool repaint);
    void setHideMute(bool hide, bool repaint);
    void expandFaultWarning(bool expanded);
    void updateScrollSizes() override;
    // The strip of a group, for a look under the pane's lock; null when none.
    CGroupIndicatorBlock* findStrip(const tagPROP_ADDR_BF& group);

    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;

protected:
    void rebuild() override;
    void applyModelChanges(IIndicatorPaneBlock& strip) override;
    int scrollHeight() const override { return 0; }
    void onDraw(Dc& dc) override;

private:
    // The groups in the order they show.
    std::vector<tagPROP_ADDR_BF> orderGroups();
    void applyHideFlags();
    template <typename Action>
    void forEachStrip(Action action);

    std::vector<tagPROP_ADDR_BF> m_order;
    tagPROP_ADDR_BF m_selected;
    CAmpGroupTextView* m_header = nullptr;
    CViewRegistration m_registration{this};
};

} // namespace ui
