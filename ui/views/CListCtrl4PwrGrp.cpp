/*
 * Tells the parent view of left presses, releases and moves before the list handles them itself,
 * so the view acts on the state before the list's own reaction.
 */
#include "ui/views/CListCtrl4PwrGrp.h"

#include <QMouseEvent>

#include "ui/platform/MessageQueue.h"

void CListCtrl4PwrGrp::onLeftButtonDown(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    int row = -1;
    // A press that hits no row clears the mark.
    setSelectionMark(rowFromY(row, point.x(), point.y()) ? row : -1);
    tellParent(ui::WM_LBUTTONDOWN, event);
    CCustomListCtrl::mousePressEvent(event);
}

void CListCtrl4PwrGrp::onRightButtonDown(QMouseEvent* event) { markingRightClick(event); }

void CListCtrl4PwrGrp::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        tellParent(ui::WM_LBUTTONUP, event);
    CHarvikListCtrl::mouseReleaseEvent(event);
}

void CListCtrl4PwrGrp::mouseMoveEvent(QMouseEvent* event)
{
    tellParent(ui::WM_MOUSEMOVE, event);
    CHarvikListCtrl::mouseMoveEvent(event);
}

void CListCtrl4PwrGrp::tellParent(unsigned message, QMouseEvent* event)
{
    ui::Wnd* parent = parentWnd();
    if (parent == nullptr)
        return;
    const QPoint point = event->position().toPoint();
    // The point x 20, y 5 becomes 0x00050014. The masks keep a negative x, as in a drag past the
    // left edge, from spilling into y; the receiver must read both halves as signed.
    const auto lParam = static_cast<ui::LPARAM>((static_cast<uint32_t>(point.y() & 0xFFFF) << 16) |
                                                static_cast<uint32_t>(point.x() & 0xFFFF));
    ui::sendMessage(parent->handle(), message, static_cast<ui::WPARAM>(event->buttons()), lParam);
}
