#pragma once
// The group overview, the main view of groups: the group meter display above rows of channel
// meter displays in a fixed splitter. The channel rows show consecutive slices of the selected
// group's members; the rows are fixed for the life of the view (they follow the screen's size
// when it is made). The selected group is kept in the profile.
#include <vector>

#include <QPointer>

#include "document/IView.h"
#include "ui/platform/CFormView.h"
#include "ui/views/IGroupAllView.h"

class CTarnixDoc;

namespace ui {

class CAmpChView;
class CAmpGroupView;
class CFixedSplitter;

class CGroupView : public CFormView, public IView, public IGroupAllView {
public:
    static constexpr unsigned kTemplate = 360;

    // Builds the splitter with its rows at once (the window's creation step).
    explicit CGroupView(CDocumentBase* document, QWidget* parent = nullptr);

    // Selects the group to show, as the document's selection or the profile says.
    void onInitialUpdate() override;
    // Only a channel group is taken; every pane shows it.
    bool selectGroup(const tagPROP_ADDR_BF& group);
    tagPROP_ADDR_BF getSelectedGroup() const { return m_selected; }
    // The group the document's selection, the profile or the list of groups gives.
    tagPROP_ADDR_BF getGroupToShow();

    CFixedSplitter* getSplitter() const;
    CAmpGroupView* getGroupPane() const { return m_groupPane; }
    const std::vector<CAmpChView*>& getChannelPanes() const { return m_channelPanes; }

    void clearFocusExcept(const tagPROP_ADDR_BF& key) override;
    void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override;
    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

private:
    CTarnixDoc* getTarnixDoc() const;
    bool createRows();

    QPointer<CFixedSplitter> m_splitter;
    std::vector<CAmpChView*> m_channelPanes;
    CAmpGroupView* m_groupPane = nullptr;
    tagPROP_ADDR_BF m_selected;
    CViewRegistration m_registration{this};
};

} // namespace ui
