#include "ui/views/CAmpGroupTextView.h"

#include "ui/toolkit/CIndicatorItem.h"
#include "ui/views/CAmpGroupView.h"

namespace ui {

namespace {
enum : int {
    kBackground = 3000,
    kHideSoloUp = 3001, kHideSoloDown = 3002, kExpandFwUp = 3003, kExpandFwDown = 3004,
    kHideMuteUp = 3005, kHideMuteDown = 3006,
};
}

CAmpGroupTextView::CAmpGroupTextView(CDocumentBase* document, QWidget* parent)
    : CMeterHeader(kTemplate, document, parent, kBackground,
                   {{ID_HIDE_SOLO, kHideSoloUp, kHideSoloDown},
                    {ID_EXPAND_FAULT_WARNING, kExpandFwUp, kExpandFwDown},
                    {ID_HIDE_MUTE, kHideMuteUp, kHideMuteDown}},
                   ID_HIDE_SOLO, ID_HIDE_MUTE, {"GroupTextView", "Hide Solo", "Hide Mute"})
{
}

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
        if (CMeterPane* pane = meterPane())
            pane->expandFaultWarning(item->isOn());
        break;
    default:
        break;
    }
}

} // namespace ui
