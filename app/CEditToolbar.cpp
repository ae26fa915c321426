/*
 * Keeps the add-device and add-group buttons in step with the current view, the document's two
 * locks and the model. Each update recomputes both buttons from scratch and leaves them unpressed;
 * either lock disables both.
 */
#include "app/CEditToolbar.h"

#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {

using CAppView = CAppState::CAppView;

// Stops at the first bridge with a device. A failed bridge query counts as no devices, and a
// bridge whose device query fails is passed over.
bool anyBridgeHasDevices(CVorUzuFacade& facade)
{
    CSTLVector<tagPROP_ADDR_BF> bridges;
    if (!facade.getBridges(bridges, PA_ROOT)) return false;
    for (int32_t i = 0; i < bridges.size(); ++i) {
        CSTLVector<tagPROP_ADDR_BF> devices;
        if (facade.getDevices(devices, bridges[i]) && devices.size() > 0) return true;
    }
    return false;
}

} // namespace

CEditToolbar::CEditToolbar(CTarnixDoc& document, QWidget* parent) : CAppToolbar(res::IDD_EDIT_BAR, document, parent) {}

void CEditToolbar::initButtons()
{
    setLooks({{res::ID_EDIT_ADD_DEVICE, 111, 111, 112}, {res::ID_EDIT_ADD_GROUP, 115, 115, 116}});
}

void CEditToolbar::updateButtons(const CAppState& state)
{
    ensureInitialised();
    const int view = state.getView().getValue();
    const bool locked = m_document.isConfigurationLocked() || m_document.isOperationsLocked();
    // The view that adds may not be there yet, and the tree takes the command while it has the
    // focus: the command's own rule has the last word.
    if (auto* b = button(res::ID_EDIT_ADD_DEVICE)) {
        b->enable(view == CAppView::DEVICE_LIST && !locked && commandActs(res::ID_EDIT_ADD_DEVICE));
        b->setPressed(false);
    }
    if (auto* b = button(res::ID_EDIT_ADD_GROUP)) {
        const bool groupView = view == CAppView::CHANNEL_LIST || view == CAppView::PWR_GROUP_LIST;
        // The order matters for cost: the bridges are walked only in a group view that is not
        // locked.
        b->enable(groupView && !locked && anyBridgeHasDevices(m_document.getFacade()) &&
                  commandActs(res::ID_EDIT_ADD_GROUP));
        b->setPressed(false);
    }
}
