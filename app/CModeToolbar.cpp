/*
 * Shows the document's mode on two buttons, offline and online.
 */
#include "app/CModeToolbar.h"

#include "document/AppState.h"
#include "res/ResourceIds.h"

CModeToolbar::CModeToolbar(CTarnixDoc& document, QWidget* parent) : CAppToolbar(res::IDD_MODE_BAR, document, parent) {}

void CModeToolbar::initButtons()
{
    setLooks({{res::ID_MODE_OFFLINE, 196, 197, 0}, {res::ID_MODE_ONLINE, 200, 201, 0}});
}

void CModeToolbar::updateButtons(const CAppState& state)
{
    ensureInitialised();
    // Both buttons are set on each call, so the one for the mode just left is released as the
    // other is pressed.
    const int mode = state.getMode().getValue();
    if (auto* b = button(res::ID_MODE_OFFLINE)) b->setPressed(mode == CAppState::CMode::OFFLINE);
    if (auto* b = button(res::ID_MODE_ONLINE)) b->setPressed(mode == CAppState::CMode::ONLINE);
}
