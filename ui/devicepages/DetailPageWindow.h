#pragma once
// The window step every detail page shares: the page's dialog (built on the blank detail
// template) becomes a child of the tab control's window and runs its first-time set-up, in which
// it sizes itself to its skin.
class IDevUI;

namespace ui {
class CDialog;
}

// False when the tab control has no window or the template is missing; then nothing changed.
bool createPageWindow(ui::CDialog& page, IDevUI* parent);
