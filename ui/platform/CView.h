#pragma once
// The view half of the document/view framework: a view is a widget with a window handle and
// message procedure (Wnd), its own commands (CmdTarget) and the document it shows
// (CDocumentBase of the document layer).
//
//   class CSomeView : public ui::CView {
//   public:
//       CSomeView(CDocumentBase* document, QWidget* parent) : CView(document, parent) {}
//       void onInitialUpdate() override;   // fill from the document
//       void onDraw(ui::Dc& dc) override;  // paint, when the view paints itself
//   };
#include <QWidget>

#include "ui/platform/CmdTarget.h"
#include "ui/platform/Wnd.h"

class CDocumentBase;

namespace ui {

class Dc;

class CView : public QWidget, public Wnd, public CmdTarget {
public:
    explicit CView(CDocumentBase* document, QWidget* parent = nullptr);

    CDocumentBase* getDocument() const { return m_document; }

    // Once after creation, before the view is first shown.
    virtual void onInitialUpdate() {}

protected:
    // Paints the view's surface; the default paints nothing (a view of child widgets).
    virtual void onDraw(Dc& dc);
    void paintEvent(QPaintEvent* event) override;

private:
    CDocumentBase* m_document;
};

} // namespace ui
