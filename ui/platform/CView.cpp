/*
 * Paints a view by making a Dc on the widget for each paint event and handing it to onDraw.
 */
#include "ui/platform/CView.h"

#include "ui/platform/Dc.h"

namespace ui {

CView::CView(CDocumentBase* document, QWidget* parent) : QWidget(parent), Wnd(this), m_document(document) {}

void CView::onDraw(Dc&) {}

void CView::paintEvent(QPaintEvent*)
{
    Dc dc(this);
    onDraw(dc);
}

} // namespace ui
