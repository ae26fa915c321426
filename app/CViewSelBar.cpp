/*
 * Keeps the view buttons in step with the shown view, the selection and the bridges. updateButtons
 * takes the view from the state it is given but the selection and bridges from the document;
 * enableDetails sets the Details button alone and asks the document for the view.
 */
#include "app/CViewSelBar.h"

#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {

using CAppView = CAppState::CAppView;

// A power group: group kind 2 with a group number, nothing else.
bool isPowerGroup(const tagPROP_ADDR_BF& address)
{
    // The channel bits hold the group number here. Zero there is no single group, and a bridge or
    // index bit makes it another kind of address.
    const uint32_t raw = address.raw;
    return address.device() == GROUP_KIND_POWER && (raw & tagPROP_ADDR_BF::CHANNEL_MASK) != 0 &&
           (raw & (tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::INDEX_MASK)) == 0;
}

} // namespace

CViewSelBar::CViewSelBar(CTarnixDoc& document, QWidget* parent) : CAppToolbar(res::IDD_VIEW_SELECT_BAR, document, parent)
{
}

void CViewSelBar::initButtons()
{
    setLooks({{res::ID_VIEW_DEVICE_LIST, 144, 146, 145},
              {res::ID_VIEW_CHANNEL_LIST, 135, 137, 136},
              {res::ID_VIEW_GROUP_OVERVIEW, 163, 165, 164},
              {res::ID_VIEW_POWER_GROUPS, 214, 216, 215},
              {res::ID_VIEW_DETAILS, 141, 140, 142}});
}

void CViewSelBar::updateButtons(const CAppState& state)
{
    ensureInitialised();
    const int view = state.getView().getValue();
    if (auto* b = button(res::ID_VIEW_DEVICE_LIST)) b->setPressed(view == CAppView::DEVICE_LIST);
    if (auto* b = button(res::ID_VIEW_CHANNEL_LIST)) b->setPressed(view == CAppView::CHANNEL_LIST);
    if (auto* b = button(res::ID_VIEW_POWER_GROUPS)) b->setPressed(view == CAppView::PWR_GROUP_LIST);
    if (auto* b = button(res::ID_VIEW_GROUP_OVERVIEW)) {
        CSTLVector<tagPROP_ADDR_BF> bridges;
        // A failed query counts as having no bridges.
        b->enable(m_document.getFacade().getBridges(bridges, PA_ROOT) && bridges.size() > 0 &&
                  commandActs(res::ID_VIEW_GROUP_OVERVIEW));
        b->setPressed(view == CAppView::GROUP_OVERVIEW);
    }
    if (auto* b = button(res::ID_VIEW_DETAILS)) {
        const tagPROP_ADDR_BF selection = m_document.getSelection();
        // The root, a power group and the group overview offer no device details. While the
        // details are shown the button stays enabled even so, provided the command acts.
        const bool nothingToShow =
            selection.raw == PA_ROOT.raw || isPowerGroup(selection) || view == CAppView::GROUP_OVERVIEW;
        b->enable((view == CAppView::DEVICE_DETAILS || !nothingToShow) && commandActs(res::ID_VIEW_DETAILS));
        b->setPressed(view == CAppView::DEVICE_DETAILS);
    }
}

void CViewSelBar::enableDetails(bool enable)
{
    ensureInitialised();
    if (auto* b = button(res::ID_VIEW_DETAILS))
        b->enable((enable || m_document.getAppView().getValue() == CAppView::DEVICE_DETAILS) &&
                  commandActs(res::ID_VIEW_DETAILS));
}
