/*
 * Lets one row be dragged onto another, with the controller deciding what may start and where it
 * may land. A left press records its row and point, and mouseMoveEvent turns them into a drag once
 * the mouse has gone far enough. beginDrag grabs the mouse, so later moves and the release arrive
 * here wherever the pointer is. Moves update the target row and, in an edge zone, arm a timer
 * whose message scrolls one step and updates the target again. endDrag undoes the setup first and
 * only then drops.
 */
#include "ui/toolkit/CListCtrl4Node.h"

#include <map>
#include <mutex>
#include <string>

#include <QApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QScrollBar>

#include "res/ProgramImages.h"
#include "ui/platform/MessageQueue.h"

namespace ui {

namespace {

constexpr int kSmallIconHeight = 16;  // the small icon height the edge zones are measured by
constexpr unsigned kDropCursorId = 299;
constexpr double kDragImageOpacity = 0.6;

// Clipboard format names get ids as the system hands them out: the same name, the same id,
// counted from where registered formats begin.
unsigned registerClipboardFormat(const std::string& name)
{
    static std::mutex mutex;
    static std::map<std::string, unsigned> formats;
    const std::lock_guard lock(mutex);
    // The size is read before the entry goes in, so the first name gets 0xC000 and the second
    // 0xC001. A known name is not added again and keeps its id.
    const auto [entry, added] = formats.emplace(name, 0xC000u + static_cast<unsigned>(formats.size()));
    return entry->second;
}

} // namespace

CListCtrl4Node::CListCtrl4Node(IDragAndDropCtrl* dragControl, QWidget* parent)
    : CHarvikListCtrl(parent), m_copyFormat(registerClipboardFormat(kCopyFormat)),
      m_cutFormat(registerClipboardFormat(kCutFormat)), m_zoneHeight(kSmallIconHeight), m_dragControl(dragControl)
{
}

CListCtrl4Node::~CListCtrl4Node() = default;

// ---- clicks and keys ----

void CListCtrl4Node::onLeftButtonDown(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    // The press is only remembered here. With -1, for no row, no later move can start a drag.
    m_pressRow = hitTest(point);
    m_pressPoint = point;
    markingLeftClick(event);
}

void CListCtrl4Node::onRightButtonDown(QMouseEvent* event)
{
    // A grabbed mouse delivers right presses here too, and marking during a drag would disturb the
    // selection.
    if (m_dragging)
        return;
    if (isEditing())
        cancelEdit();
    markingRightClick(event);
}

void CListCtrl4Node::keyReleaseEvent(QKeyEvent* event)
{
    const int key = event->key();
    // The release of either key abandons the drag without a drop, and the base class does not see
    // that key.
    if (m_dragging && (key == Qt::Key_Control || key == Qt::Key_Escape)) {
        endDrag(false);
        return;
    }
    if (key == Qt::Key_Delete) {
        if (Wnd* parent = parentWnd())
            sendMessage(parent->handle(), WM_APP_LIST_DELETE_KEY, 0, 0);
        return;
    }
    CHarvikListCtrl::keyReleaseEvent(event);
}

// ---- drag and drop ----

void CListCtrl4Node::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    m_lastMousePoint = point;
    // The distance adds both directions: with a start distance of 10, a move of 6 across and 4
    // down is enough.
    if (!m_dragging && m_pressRow >= 0 && (event->buttons() & Qt::LeftButton) != 0 &&
        (point - m_pressPoint).manhattanLength() >= QApplication::startDragDistance()) {
        const int row = m_pressRow;
        // Cleared before the controller is asked, so a refused row is not asked about again until
        // the next press.
        m_pressRow = -1;
        // A row the owner will not let go of is not dragged; the move selects as usual.
        if (beginDrag(row))
            return;
    }
    if (!m_dragging) {
        CHarvikListCtrl::mouseMoveEvent(event);
        return;
    }
    // Each move restarts the wait, so the first scroll step comes a full period (100 ms by
    // default) after the mouse last moved within a zone.
    stopTimer(IDT_AUTOSCROLL);
    updateTarget(point);
    if (zoneOf(point) != 0)
        setTimer(IDT_AUTOSCROLL, static_cast<unsigned>(m_scrollPeriodMs));
}

void CListCtrl4Node::mouseReleaseEvent(QMouseEvent* event)
{
    m_pressRow = -1;
    if (m_dragging && event->button() == Qt::LeftButton) {
        endDrag(true);
        return;
    }
    CHarvikListCtrl::mouseReleaseEvent(event);
}

bool CListCtrl4Node::beginDrag(int row)
{
    if (m_dragControl == nullptr || !m_dragControl->canDrag(row))
        return false;
    Rect bounds;
    Rect icon;
    // Both rectangles are fetched before anything is changed, so a failure leaves no half-started
    // drag behind.
    if (!getSubItemRect(row, 0, LVIR_BOUNDS, bounds) || !getItemRect(row, icon, LVIR_ICON))
        return false;

    // The drag image: the row as it looks now, half transparent, following the mouse.
    m_dragImage = std::make_unique<QLabel>(nullptr, Qt::ToolTip | Qt::FramelessWindowHint);
    m_dragImage->setAttribute(Qt::WA_TransparentForMouseEvents);
    // The row is clipped to the visible width: a row 900 wide in an area 600 wide gives an image
    // of 600.
    m_dragImage->setPixmap(viewport()->grab(bounds.intersect({0, 0, viewport()->width(), bounds.bottom}).toQRect()));
    m_dragImage->setWindowOpacity(kDragImageOpacity);
    m_hotSpot = QPoint(icon.width() / 2, icon.height() / 2);

    setExtendedStyle(getExtendedStyle() | LVS_EX_TRACKSELECT);
    m_sourceRow = row;
    m_targetRow = row;
    setHotItem(row);
    viewport()->grabMouse();
    // Kept before the drop cursor replaces it, so that endDrag can put it back.
    m_previousCursor = viewport()->cursor();
    viewport()->setCursor(res::programCursor(kDropCursorId));
    m_dragging = true;
    moveDragImage(m_lastMousePoint);
    m_dragImage->show();
    return true;
}

void CListCtrl4Node::moveDragImage(const QPoint& point)
{
    if (m_dragImage)
        m_dragImage->move(viewport()->mapToGlobal(point) - m_hotSpot);
}

void CListCtrl4Node::updateTarget(const QPoint& point)
{
    const int target = hitTest(point);
    // The image is a window of its own above the list, so it is put away while the rows beneath
    // are repainted.
    if (m_dragImage)
        m_dragImage->hide();
    if (target != m_targetRow) {
        m_targetRow = target;
        setHotItem(target);
        // The controller is asked only when the row under the mouse changes, and the answer picks
        // just the cursor. endDrag asks again before it drops.
        const bool allowed = target >= 0 && m_dragControl != nullptr && m_dragControl->canDrop(m_sourceRow, target);
        viewport()->setCursor(allowed ? res::programCursor(kDropCursorId) : QCursor(Qt::ForbiddenCursor));
        viewport()->repaint();
    }
    if (m_dragImage) {
        moveDragImage(point);
        m_dragImage->show();
    }
}

int CListCtrl4Node::zoneOf(const QPoint& point) const
{
    // The zones are measured in the whole list, header included, as the mouse sees it.
    const int y = point.y() + viewport()->y();
    const int height = viewport()->y() + viewport()->height();
    // With the area starting at 20 and 200 high, the zones run from 16 to 32 and from 204 to 220,
    // both ends included. Where a low list makes them overlap, the top zone wins.
    if (y >= kSmallIconHeight && y <= kSmallIconHeight + m_zoneHeight)
        return -1;
    if (y >= height - m_zoneHeight && y <= height)
        return 1;
    return 0;
}

void CListCtrl4Node::autoScroll()
{
    setTimer(IDT_AUTOSCROLL, static_cast<unsigned>(m_scrollPeriodMs));
    const int zone = zoneOf(m_lastMousePoint);
    if (zone == 0)
        return;
    // The scroll position, not the top row: at the end the last row is aligned to the bottom
    // and the top row may stay the same while the list still moves.
    const int position = verticalScrollBar()->value();
    if (m_dragImage)
        m_dragImage->hide();
    verticalScrollBar()->triggerAction(zone < 0 ? QAbstractSlider::SliderSingleStepSub
                                                : QAbstractSlider::SliderSingleStepAdd);
    if (m_dragImage)
        m_dragImage->show();
    // An unchanged position means the list is at its end, and the timer rests until a mouse move
    // arms it again. Otherwise another row may have come under the resting mouse, so the target is
    // worked out anew.
    if (verticalScrollBar()->value() == position)
        stopTimer(IDT_AUTOSCROLL);
    else
        updateTarget(m_lastMousePoint);
}

void CListCtrl4Node::endDrag(bool dropIt)
{
    stopTimer(IDT_AUTOSCROLL);
    // The drag is wholly taken down before the controller's drop runs, so that code finds the
    // mouse released and isDragging false. The source and target rows keep their values
    // afterwards.
    m_dragging = false;
    m_dragImage.reset();
    viewport()->releaseMouse();
    viewport()->setCursor(m_previousCursor);
    setHotItem(-1);
    setExtendedStyle(getExtendedStyle() & ~LVS_EX_TRACKSELECT);
    if (dropIt && m_targetRow >= 0 && m_dragControl != nullptr && m_dragControl->canDrop(m_sourceRow, m_targetRow))
        m_dragControl->drop(m_sourceRow, m_targetRow);
}

LRESULT CListCtrl4Node::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_TIMER) {
        // A tick that arrives after the drag has ended is swallowed without scrolling.
        if (wParam == IDT_AUTOSCROLL && m_dragging)
            autoScroll();
        return 0;
    }
    return CHarvikListCtrl::onMessage(message, wParam, lParam);
}

// ---- work areas ----

void CListCtrl4Node::updateWorkAreas()
{
    const int count = getItemCount();
    Rect first;
    Rect last;
    // An empty list, or a rectangle that cannot be had, keeps the areas from the last successful
    // call.
    if (count == 0 || !getSubItemRect(0, 0, LVIR_BOUNDS, first) || !getSubItemRect(count - 1, 0, LVIR_BOUNDS, last))
        return;
    const int width = last.right - first.left;
    const int height = last.bottom - first.top;
    // Both areas are relative to the first row's corner. A first row {0, 0, 200, 20} and a last
    // row {200, 60, 400, 80} give {0, 0, 400, 80} and {200, 0, 400, 80}.
    m_workAreas = {{0, 0, width, height}, {last.left - first.left, 0, width, height}};
}

} // namespace ui
