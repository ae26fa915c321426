/*
 * Scrolls content larger than the view by means of two child scroll bars, which themselves hold
 * the position. Setting the sizes or resizing the view lays the bars out again, and a changed bar
 * value requests a repaint, in which onDraw gets a context shifted by the position.
 */
#include "ui/platform/CScrollView.h"

#include <algorithm>

#include <QApplication>
#include <QScrollBar>
#include <QStyle>
#include <QWheelEvent>

#include "ui/platform/Dc.h"

namespace ui {

namespace {

// At least 1, so that a step never becomes zero for short lengths.
int tenthOf(int length) { return std::max(1, length / 10); }

} // namespace

CScrollView::CScrollView(CDocumentBase* document, QWidget* parent)
    : CView(document, parent),
      m_horizontal(new QScrollBar(Qt::Horizontal, this)),
      m_vertical(new QScrollBar(Qt::Vertical, this))
{
    m_horizontal->hide();
    m_vertical->hide();
    connect(m_horizontal, &QScrollBar::valueChanged, this, [this] { update(); });
    connect(m_vertical, &QScrollBar::valueChanged, this, [this] { update(); });
}

void CScrollView::setScrollSizes(QSize total, QSize page, QSize line)
{
    m_total = total.expandedTo({0, 0});
    // A missing page size is a tenth of the total and a missing line size a tenth of the page: a
    // total of 1000 gives 100 and 10.
    m_page = QSize(page.width() > 0 ? page.width() : tenthOf(m_total.width()),
                   page.height() > 0 ? page.height() : tenthOf(m_total.height()));
    m_line = QSize(line.width() > 0 ? line.width() : tenthOf(m_page.width()),
                   line.height() > 0 ? line.height() : tenthOf(m_page.height()));
    layoutBars();
    update();
}

QPoint CScrollView::scrollPosition() const
{
    // A hidden bar counts as 0. isHidden tells whether the bar itself was hidden, so the answer
    // also holds before the view is shown.
    return {m_horizontal->isHidden() ? 0 : m_horizontal->value(), m_vertical->isHidden() ? 0 : m_vertical->value()};
}

void CScrollView::scrollToPosition(QPoint position)
{
    // Qt limits each value to the bar's range, so a position outside the content ends at its edge.
    m_horizontal->setValue(position.x());
    m_vertical->setValue(position.y());
}

QSize CScrollView::clientSize() const
{
    return {width() - (m_vertical->isHidden() ? 0 : m_vertical->width()),
            height() - (m_horizontal->isHidden() ? 0 : m_horizontal->height())};
}

void CScrollView::layoutBars()
{
    const int extent = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    // A bar along one side takes room from the other, which may then need its bar too.
    bool needHorizontal = m_total.width() > width();
    bool needVertical = m_total.height() > height();
    // With an extent of 16, content of 190 x 150 in a view of 200 x 100 needs the vertical bar;
    // only 184 of the width remain, so the horizontal bar is needed too.
    needHorizontal = needHorizontal || (needVertical && m_total.width() > width() - extent);
    needVertical = needVertical || (needHorizontal && m_total.height() > height() - extent);
    const int clientWidth = width() - (needVertical ? extent : 0);
    const int clientHeight = height() - (needHorizontal ? extent : 0);

    m_horizontal->setGeometry(0, height() - extent, clientWidth, extent);
    // The largest value puts the content's far edge at the client's edge; a range that shrinks
    // pulls the current value back with it.
    m_horizontal->setRange(0, std::max(0, m_total.width() - clientWidth));
    m_horizontal->setPageStep(std::max(1, std::min(m_page.width(), clientWidth)));
    m_horizontal->setSingleStep(m_line.width());
    m_horizontal->setVisible(needHorizontal);
    m_vertical->setGeometry(width() - extent, 0, extent, clientHeight);
    m_vertical->setRange(0, std::max(0, m_total.height() - clientHeight));
    m_vertical->setPageStep(std::max(1, std::min(m_page.height(), clientHeight)));
    m_vertical->setSingleStep(m_line.height());
    m_vertical->setVisible(needVertical);
}

void CScrollView::paintEvent(QPaintEvent*)
{
    Dc dc(m_painter, this);
    const QSize client = clientSize();
    // Clipped before the origin moves, while the rectangle is still in view coordinates, to keep
    // the drawing off the bars.
    dc.intersectClipRect(Rect{0, 0, client.width(), client.height()});
    const QPoint position = scrollPosition();
    dc.setViewportOrg(-position.x(), -position.y());
    onDraw(dc);
}

void CScrollView::resizeEvent(QResizeEvent* event)
{
    CView::resizeEvent(event);
    layoutBars();
}

void CScrollView::wheelEvent(QWheelEvent* event)
{
    // The wheel moves the horizontal bar when there is no vertical one; with neither, the event is
    // left to the parent.
    QScrollBar* bar = m_vertical->isHidden() ? m_horizontal : m_vertical;
    if (bar->isHidden()) {
        event->ignore();
        return;
    }
    // Qt reports 120 per usual wheel notch; turning up is positive and lowers the value, by 30 for
    // one notch at a single step of 10.
    const int notches = event->angleDelta().y() / 120;
    bar->setValue(bar->value() - notches * 3 * bar->singleStep());
    event->accept();
}

} // namespace ui
