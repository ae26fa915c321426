/*
 * Draws the heading row of a list control and turns mouse actions on it into messages for the
 * list's parent. Each paint picks between the program's own drawing, which takes colours, texts
 * and sort state from the list, and Qt's standard look. A left press sets a flag; while it is set,
 * moves send the parent WM_SIZE, and the release shuts hidden columns, clears the flag and posts a
 * last WM_SIZE. A right click leaves its details in the list and posts their address.
 */
#include "ui/toolkit/CAdvHeaderCtrl.h"

#include <algorithm>
#include <array>

#include <QHelpEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"
#include "ui/toolkit/CustomListText.h"

namespace ui {

namespace {

constexpr int kHeaderHeight = 20;
// The right click is tried against the first row under the header, as if the click went on
// into the rows.
constexpr int kRightClickReach = 25;

} // namespace

CAdvHeaderCtrl::CAdvHeaderCtrl(CCustomListCtrl& list) : QHeaderView(Qt::Horizontal, &list), m_list(list)
{
    setSectionsClickable(true);
    setHighlightSections(false);
    // Qt would otherwise hold sections at a least width taken from the style; 0 lets a column be
    // shut entirely.
    setMinimumSectionSize(0);
    // The last column keeps its own width; in flat mode paintFlat fills what remains to its right.
    setStretchLastSection(false);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setFixedHeight(kHeaderHeight);
}

void CAdvHeaderCtrl::paintEvent(QPaintEvent* event)
{
    if (m_list.isFlat())
        paintFlat();
    else
        QHeaderView::paintEvent(event);
}

void CAdvHeaderCtrl::paintFlat()
{
    Dc dc(viewport());
    const int bottom = height();
    dc.fillSolidRect({0, 0, viewport()->width(), bottom}, m_list.headerBackground());
    dc.selectFont(GdiFont{13, 0, 400, false, false, "Tahoma"});
    dc.setBkMode(TRANSPARENT);
    dc.setTextColor(m_list.m_headerText);
    dc.selectBrush(m_list.m_headerFill);
    dc.selectPen(PS_SOLID, 1, m_list.m_headerFrame);

    // Follows horizontal scrolling: with an offset of 30 the first box begins at -30.
    int left = -offset();
    const int columns = count();
    // One box more than there are columns fills the header to its right end.
    for (int column = 0; column <= columns; ++column) {
        const bool extra = column == columns;
        // The filler shrinks to 0 once the columns reach the viewport's right edge, and is then
        // not drawn.
        const int width = extra ? std::max(0, viewport()->width() - left) : sectionSize(column);
        // Only the drawn edge is capped; left still advances by the full width.
        const int right = std::min(left + width, 32000);
        if (width > 0)
            dc.roundRect({left + 1, 1, right, bottom}, m_list.m_headerRounding, m_list.m_headerRounding);
        if (!extra && width > 0) {
            int textRight = right;
            if (column == m_list.getSortColumn()) {
                // The triangle takes the text colour for fill and outline; both are set back
                // afterwards, because the next column's box uses the current brush and pen.
                dc.selectBrush(m_list.m_headerText);
                dc.selectPen(PS_SOLID, 1, m_list.m_headerText);
                // At height 20 the ascending triangle has its base at y 15 and its tip at y 6, so
                // it points up; the descending one has its base at y 3 and its tip at y 12.
                const std::array<QPoint, 3> ascending{QPoint(right - 5, bottom - 5), QPoint(right - 15, bottom - 5),
                                                      QPoint(right - 10, bottom - 14)};
                const std::array<QPoint, 3> descending{QPoint(right - 4, 3), QPoint(right - 14, 3),
                                                       QPoint(right - 9, 12)};
                dc.polygon(m_list.isSortAscending() ? ascending : descending);
                dc.selectBrush(m_list.m_headerFill);
                dc.selectPen(PS_SOLID, 1, m_list.m_headerFrame);
                // Keeps the text clear of the triangle: in a sorted column from 0 to 100 the text
                // area ends at 84, so centred text sits at x 42 and right-aligned text ends at 80.
                textRight -= 16;
            }
            std::string heading;
            m_list.getColumnText(column, heading);
            const QString text = fitListText(dc, QString::fromStdString(heading.substr(0, 63)), textRight - left, 8);
            // Bottom edge of the 13-pixel text: at height 20 it is 20 - 8 / 2 = 16.
            const int baseline = bottom - (height() + 1 - 13) / 2;
            const Rect clip{left, 0, textRight, bottom};
            switch (m_list.getColumnFormat(column) & LVCFMT_JUSTIFYMASK) {
            case LVCFMT_CENTER:
                dc.setTextAlign(TA_CENTER | TA_BOTTOM);
                dc.extTextOut((left + textRight) / 2, baseline, ETO_CLIPPED, clip, text);
                break;
            case LVCFMT_RIGHT:
                dc.setTextAlign(TA_RIGHT | TA_BOTTOM);
                dc.extTextOut(textRight - 4, baseline, ETO_CLIPPED, clip, text);
                break;
            default:
                dc.setTextAlign(TA_LEFT | TA_BOTTOM);
                dc.extTextOut(left + 4, baseline, ETO_CLIPPED, clip, text);
                break;
            }
        }
        left += width;
    }
}

void CAdvHeaderCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::RightButton) {
        const QPoint click = event->position().toPoint();
        // At height 20 a click at y 12 is tested at y 17.
        const QPoint point(click.x(), click.y() + kRightClickReach - height());
        int item = -1;
        int subItem = -1;
        if (m_list.subItemHitTest(point, item, subItem)) {
            // Held in the list and not on the stack, because the posted message carries only its
            // address and is read after this handler returns. The next right click that hits an
            // item overwrites it.
            m_list.m_headerClick = {m_list.handle(), item, subItem, point, event->globalPosition().toPoint()};
            if (Wnd* parent = m_list.parentWnd())
                postMessage(parent->handle(), WM_APP_HEADER_RCLICK, 0,
                            reinterpret_cast<LPARAM>(&m_list.m_headerClick));
        }
        event->accept();
        return;
    }
    if (event->button() == Qt::LeftButton)
        m_dividerDrag = true;
    QHeaderView::mousePressEvent(event);
}

void CAdvHeaderCtrl::mouseMoveEvent(QMouseEvent* event)
{
    // Qt moves the divider first, so the parent lays itself out with the new width.
    QHeaderView::mouseMoveEvent(event);
    if (m_dividerDrag)
        relayoutParent(false);
}

void CAdvHeaderCtrl::mouseReleaseEvent(QMouseEvent* event)
{
    QHeaderView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton || !m_dividerDrag)
        return;
    // Runs after Qt has ended the drag and before the parent is told, so the last layout sees the
    // hidden columns shut.
    m_list.collapseHiddenColumns();
    m_dividerDrag = false;
    relayoutParent(true);
}

// With post false the parent is sent the message during the drag; with post true it is queued.
// Both size parameters are 0, so the message does not carry the parent's real size.
void CAdvHeaderCtrl::relayoutParent(bool post)
{
    Wnd* parent = m_list.parentWnd();
    if (parent == nullptr)
        return;
    if (post)
        postMessage(parent->handle(), WM_SIZE, 0, 0);
    else
        sendMessage(parent->handle(), WM_SIZE, 0, 0);
}

std::optional<std::string> CAdvHeaderCtrl::headingTipAt(const QPoint& point) const
{
    // Tips are keyed by logical column index; beyond the last section the index is -1.
    const auto tip = m_list.m_headingTips.find(logicalIndexAt(point));
    if (tip == m_list.m_headingTips.end())
        return std::nullopt;
    return tip->second;
}

bool CAdvHeaderCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto tip = headingTipAt(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(*tip), this);
        else
            QToolTip::hideText();
        // Handled with or without a tip, so Qt's own tool tip code does not run for headings.
        return true;
    }
    return QHeaderView::viewportEvent(event);
}

} // namespace ui
