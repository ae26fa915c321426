/*
 * Turns the end of an in-place edit into a message for the list. The closing keys, on their
 * release, and the loss of focus all lead to finish, which posts for the first of them and ignores
 * the rest.
 */
#include "ui/toolkit/CListEditBox.h"

#include <QKeyEvent>

#include "ui/platform/GdiFont.h"
#include "ui/platform/MessageQueue.h"

namespace ui {

CListEditBox::CListEditBox(const QString& text, WndHandle list, QWidget* parent)
    : QLineEdit(text, parent), m_list(list)
{
    setFont(toQFont(GdiFont{15, 0, 0, false, false, "Tahoma"}));
    setFrame(true);
    setTextMargins(1, 0, 1, 0);
    selectAll();
}

bool CListEditBox::event(QEvent* event)
{
    // Tab would otherwise move the focus before the box saw its release.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CListEditBox::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
        finish(WM_APP_EDIT_END);
        return;
    case Qt::Key_Escape:
        finish(WM_APP_EDIT_CANCEL);
        return;
    default:
        QLineEdit::keyReleaseEvent(event);
    }
}

void CListEditBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    finish(WM_APP_EDIT_END);
}

void CListEditBox::finish(unsigned message)
{
    // After Enter has reported, the focus lost as the box goes away comes through here too.
    // Without this test it would post a second end of edit.
    if (m_finished)
        return;
    m_finished = true;
    postMessage(m_list, message);
}

} // namespace ui
