#pragma once
// The channel meter pane: one channel strip for each member of the selected channel group (a
// slice of the members, in the group overview's rows), side by side and scrolling.
#include <climits>

#include "ui/views/CMeterPane.h"

namespace ui {

class CAmpChTextView;
class CChIndicatorBlock;
class IGroupAllView;

class CAmpChView : public CMeterPane {
public:
    explicit CAmpChView(CDocumentBase* document, QWidget* parent = nullptr);

    // Only a channel group is taken; a new group's strips are built at once.
    bool selectGroup(const tagPROP_ADDR_BF& group);
    tagPROP_ADDR_BF getSelectedGroup() const { return m_group; }
    // The members first to end - 1 of the group's list are shown.
    void setMemberRange(int first, int end);
    void setHeader(CAmpChTextView* header);
    void setGroupAllView(IGroupAllView* overview, int row)
    {
        m_groupAll = overview;
        m_row = row;
    }
    int getRow() const { return m_row; }

    void expandAll(bool expanded);
    // Clears the item focus of every strip but the one under the key.
    void clearPaneFocusExcept(const tagPROP_ADDR_BF& key);
    // The strip of a channel, for a look under the pane's lock; null when none.
    CChIndicatorBlock* findStrip(const tagPROP_ADDR_BF& channel);

    void onPollData(IMeterDataService::CSetHandle* set) override;
    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;

protected:
    void rebuild() override;
    void clearFocusExcept(const tagPROP_ADDR_BF& key) override;
    int scrollHeight() const override;

private:
    tagPROP_ADDR_BF m_group;
    int m_first = 0;
    int m_end = INT_MAX;
    int m_row = 0;
    IGroupAllView* m_groupAll = nullptr;
    CViewRegistration m_registration{this};
};

} // namespace ui
