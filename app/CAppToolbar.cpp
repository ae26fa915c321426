/*
 * Builds a bar from its dialog template with the push buttons swapped for hover toggle buttons,
 * and puts off the bitmap set-up until the first call of ensureInitialised.
 */
#include "app/CAppToolbar.h"

#include "res/Resources.h"

namespace {

// The template's buttons become hover toggle buttons.
QWidget* makeHoverButton(const res::DialogControl& control, QWidget* parent)
{
    if (control.kind != res::DialogControl::PushButton && control.kind != res::DialogControl::DefPushButton)
        return nullptr;
    return new ui::CHoverToggleButton(control.id, parent);
}

} // namespace

CAppToolbar::CAppToolbar(unsigned templateId, CTarnixDoc& document, QWidget* parent)
    : ui::CCustomDialogBar(templateId, parent, makeHoverButton), m_document(document), m_templateSize(size())
{
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Fixed);
}

ui::CHoverToggleButton* CAppToolbar::button(unsigned id) const
{
    // Null when the id has no hover toggle button, which setLooks then skips.
    return dynamic_cast<ui::CHoverToggleButton*>(getDlgItem(id));
}

void CAppToolbar::setLooks(std::initializer_list<ButtonLook> looks)
{
    for (const ButtonLook& look : looks)
        if (ui::CHoverToggleButton* b = button(look.id)) b->setBitmapIds(look.normal, look.pressed, look.disabled, 0);
}

void CAppToolbar::ensureInitialised()
{
    if (m_buttonsInitialised) return;
    // Set before the call, so a nested ensureInitialised returns at once.
    m_buttonsInitialised = true;
    initButtons();
}
