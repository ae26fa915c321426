/*
 * Turns clicks on the four header buttons into commands for the linked channel pane. The hide
 * buttons go through the base class's onHideClicked, while the two expand buttons speak to the
 * pane directly and do nothing to it while none is linked. The state of the fault and warning
 * button is also kept in a member, because expand all has to apply it again.
 */
#include "ui/views/CAmpChTextView.h"

#include "ui/toolkit/CIndicatorItem.h"
#include "ui/views/CAmpChView.h"

namespace ui {

namespace {
enum : int {
    kBackground = 3500,
    kHideSoloUp = 3501, kHideSoloDown = 3502, kExpandAllUp = 3503, kExpandAllDown = 3504,
    kExpandFwUp = 3505, kExpandFwDown = 3506, kHideMuteUp = 3507, kHideMuteDown = 3508,
};
}

CAmpChTextView::CAmpChTextView(CDocumentBase* document, QWidget* parent)
    : CMeterHeader(kTemplate, document, parent, kBackground,
                   {{ID_HIDE_SOLO, kHideSoloUp, kHideSoloDown},
                    {ID_EXPAND_ALL, kExpandAllUp, kExpandAllDown},
                    {ID_EXPAND_FAULT_WARNING, kExpandFwUp, kExpandFwDown},
                    {ID_HIDE_MUTE, kHideMuteUp, kHideMuteDown}},
                   ID_HIDE_SOLO, ID_HIDE_MUTE, {"ChannelTextView", "Hide Solo %d", "Hide Mute %d"})
{
}

void CAmpChTextView::onInitialUpdate()
{
    if (getViewNumber() == 0)
        createButtons();
}

void CAmpChTextView::linkPane(CAmpChView* pane) { linkMeterPane(pane); }

// Only linkPane sets the pane.
CAmpChView* CAmpChTextView::getPane() const { return static_cast<CAmpChView*>(meterPane()); }

void CAmpChTextView::resetExpandButtons()
{
    for (int id : {ID_EXPAND_ALL, ID_EXPAND_FAULT_WARNING})
        if (CIndicatorItem* item = getItem(id))
            item->setOn(false);
    // Cleared with the button, so that a later expand all does not open fault strips of the new
    // group unasked.
    m_expandFaultWarning = false;
    update();
}

void CAmpChTextView::onItemEvent(CIndicatorItem* item)
{
    const bool lit = item->isOn();
    switch (item->getId()) {
    case ID_HIDE_SOLO:
    case ID_HIDE_MUTE:
        onHideClicked(item->getId(), lit);
        break;
    case ID_EXPAND_ALL:
        if (CAmpChView* pane = getPane()) {
            pane->expandAll(lit);
            // expandAll(false) folds every strip, also those the fault and warning button had
            // opened, so that command is given again while its button is lit.
            if (m_expandFaultWarning)
                pane->expandFaultWarning(true);
        }
        break;
    case ID_EXPAND_FAULT_WARNING:
        m_expandFaultWarning = lit;
        if (CMeterPane* pane = meterPane())
            pane->expandFaultWarning(lit);
        break;
    default:
        break;
    }
}

} // namespace ui
