/*
 * Builds the view's controls during construction; m_controls must stay declared before
 * m_templateFound, whose initialiser fills it.
 */
#include "ui/platform/CFormView.h"

namespace ui {

CFormView::CFormView(unsigned templateId, CDocumentBase* document, QWidget* parent, const ControlFactory& factory)
    : CView(document, parent), m_templateId(templateId), m_templateFound(buildDialog(*this, templateId, m_controls, factory))
{
}

} // namespace ui
