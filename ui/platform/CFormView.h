#pragma once
// A view laid out by a dialog template: its controls are built when the view is made and found
// by their ids.
#include "ui/platform/CView.h"
#include "ui/platform/DialogTemplate.h"

namespace ui {

class CFormView : public CView {
public:
    // A template that does not exist leaves the view empty (templateFound() says so).
    CFormView(unsigned templateId, CDocumentBase* document, QWidget* parent = nullptr,
              const ControlFactory& factory = {});

    unsigned templateId() const { return m_templateId; }
    bool templateFound() const { return m_templateFound; }
    DialogControls& controls() { return m_controls; }
    const DialogControls& controls() const { return m_controls; }

private:
    unsigned m_templateId;
    DialogControls m_controls;
    bool m_templateFound;
};

} // namespace ui
