#pragma once
// The header at the left of a channel meter pane: hide solo, expand all, expand the strips with
// faults or warnings, and hide mute. The hide flags are kept per view number in the profile.
#include "ui/views/CMeterHeader.h"

namespace ui {

class CAmpChView;

class CAmpChTextView : public CMeterHeader {
public:
    enum : int { ID_HIDE_SOLO = 1, ID_EXPAND_ALL = 2, ID_EXPAND_FAULT_WARNING = 3, ID_HIDE_MUTE = 4 };
    static constexpr unsigned kTemplate = 354;

    explicit CAmpChTextView(CDocumentBase* document, QWidget* parent = nullptr);

    // Builds the buttons while the header has no view number yet.
    void onInitialUpdate() override;
    // Ties the header to its pane and hands it the hide flags.
    void linkPane(CAmpChView* pane);
    CAmpChView* getPane() const;
    // Expand all and expand with faults go out: the pane shows a new group.
    void resetExpandButtons();

    void onItemEvent(CIndicatorItem* item) override;

private:
    bool m_expandFaultWarning = false;
    CViewRegistration m_registration{this};
};

} // namespace ui
