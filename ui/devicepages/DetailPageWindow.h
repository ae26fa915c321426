#pragma once
// What every detail page needs of the tab control that hosts it: its window, made a child of
// the tab control's window, and the document of the device view around it.
class CTarnixDoc;
class IDevUI;

namespace ui {
class CDialog;
}

// The page's dialog (built on the blank detail template) becomes a child of the tab control's
// window and runs its first-time set-up, in which it sizes itself to its skin. False when the
// tab control has no window or the template is missing; then nothing changed.
bool createPageWindow(ui::CDialog& page, IDevUI* parent);

// The document the page shows; none when the tab control is not hosted by a device view.
CTarnixDoc* pageDocument(IDevUI* parent);
