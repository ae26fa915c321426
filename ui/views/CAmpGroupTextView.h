#pragma once
// The header at the left of the group meter pane: hide solo, expand the strips with faults or
// warnings, and hide mute. One pair of hide flags serves the whole program.
#include "ui/views/CMeterHeader.h"

namespace ui {

class CAmpGroupView;

class CAmpGroupTextView : public CMeterHeader {
public:
    enum : int { ID_HIDE_SOLO = 1, ID_EXPAND_FAULT_WARNING = 2, ID_HIDE_MUTE = 3 };
    static constexpr unsigned kTemplate = 354;

    explicit CAmpGroupTextView(CDocumentBase* document, QWidget* parent = nullptr);

    void onInitialUpdate() override;
    void linkPane(CAmpGroupView* pane);
    CAmpGroupView* getPane() const;

    void onItemEvent(CIndicatorItem* item) override;

private:
    CViewRegistration m_registration{this};
};

} // namespace ui
