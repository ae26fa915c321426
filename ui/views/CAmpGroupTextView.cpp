/*
 * Turns clicks on the three header buttons into commands for the linked group pane. The hide
 * buttons go through the base class's onHideClicked, and the expand button passes its lit state
 * straight to the pane. No copy of that state is kept, as there is no expand all button here whose
 * effect would call for applying it again.
 */
#include "ui/views/CAmpGroupTextView.h"

#include "ui/toolkit/CIndicatorItem.h"
#include "ui/views/CAmpGroupView.h"

namespace ui {

namespace {
enum : int {
    kGroupBackground = 3000,
    kGroupHideSoloUp = 3001, kGroupHideSoloDown = 3002, kGroupExpandFwUp = 3003, kGroupExpandFwDown = 3004,
    kGroupHideMuteUp = 3005, kGroupHideMuteDown = 3006,
};
}

CAmpGroupTextView::CAmpGroupTextView(CDocumentBase* document, QWidget* parent)
    : CMeterHeader(kTemplate, document, parent, kGroupBackground,
                   {{ID_HIDE_SOLO, kGroupHideSoloUp, kGroupHideSoloDown},
                    {ID_EXPAND_FAULT_WARNING, kGroupExpandFwUp, kGroupExpandFwDown},
                    {ID_HIDE_MUTE, kGroupHideMuteUp, kGroupHideMuteDown}},
                   ID_HIDE_SOLO, ID_HIDE_MUTE, {"GroupTextView", "Hide Solo", "Hide Mute"})
{
}

// Builds the buttons whatever the view number is, unlike the channel header.
void CAmpGroupTextView::onInitialUpdate() { createButtons(); }

void CAmpGroupTextView::linkPane(CAmpGroupView* pane) { linkMeterPane(pane); }

// Only linkPane sets the pane.
CAmpGroupView* CAmpGroupTextView::getPane() const { return static_cast<CAmpGroupView*>(meterPane()); }

void CAmpGroupTextView::onItemEvent(CIndicatorItem* item)
{
    switch (item->getId()) {
    case ID_HIDE_SOLO:
    case ID_HIDE_MUTE:
        onHideClicked(item->getId(), item->isOn());
        break;
    case ID_EXPAND_FAULT_WARNING:
        // Before linkPane has been called there is no pane, and the click reaches nobody.
        if (CMeterPane* pane = meterPane())
            pane->expandFaultWarning(item->isOn());
        break;
    default:
        break;
    }
}

} // namespace ui
