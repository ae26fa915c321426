#pragma once
// A view larger than its window: the view draws its whole surface in its own coordinates and
// the scroll bars choose which part shows. The scroll bars appear only along a side where the
// surface is larger than the window.
//
//   setScrollSizes({width, height});        // the surface, in pixels
//   onDraw(dc): draws at surface coordinates; the origin is already moved by the scroll position
#include <QPainter>
#include <QPoint>
#include <QSize>

#include "ui/platform/CView.h"

class QScrollBar;

namespace ui {

class CScrollView : public CView {
public:
    explicit CScrollView(CDocumentBase* document, QWidget* parent = nullptr);

    // The surface size; a page step of zero is a tenth of the surface, a line step of zero a
    // tenth of the page. The scroll position stays inside the new surface.
    void setScrollSizes(QSize total, QSize page = {}, QSize line = {});
    QSize totalSize() const { return m_total; }

    // The surface point at the window's top left corner.
    QPoint scrollPosition() const;
    void scrollToPosition(QPoint position);
    // The part of the window that shows the surface (the window less its scroll bars).
    QSize clientSize() const;

    QScrollBar* horizontalBar() const { return m_horizontal; }
    QScrollBar* verticalBar() const { return m_vertical; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void layoutBars();

    QSize m_total;
    QSize m_page;
    QSize m_line;
    QScrollBar* m_horizontal;
    QScrollBar* m_vertical;
    // Kept from paint to paint: a meter view repaints every poll cycle.
    QPainter m_painter;
};

} // namespace ui
