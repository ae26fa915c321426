/*
 * An in-place edit box that turns Enter, Tab, Escape and loss of focus into one message posted to
 * its owner. The constructor sets the look and posts the activation message, which onMessage
 * answers by taking the focus. From then on the key and focus handlers all end in finish, where
 * m_finished lets only the first outcome through.
 */
#include "ui/toolkit/CDynEditBox.h"

#include <QKeyEvent>

#include "ui/platform/Dc.h"
#include "ui/platform/GdiFont.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/SysColors.h"

namespace ui {

CDynEditBox::CDynEditBox(const QString& text, WndHandle owner, unsigned controlId, QWidget* parent)
    : QLineEdit(text, parent), Wnd(this), m_owner(owner), m_controlId(controlId)
{
    setFont(toQFont(GdiFont{15, 0, 0, false, false, "Tahoma"}));
    // The box paints its own one-pixel frame; the text keeps one pixel from it on either side.
    setFrame(false);
    // The right margin is one larger because paintEvent draws the right edge at width() - 2: in a
    // box 100 wide the line is at x = 98, x = 97 stays free and the text area ends at 96.
    setTextMargins(2, 1, 3, 1);
    QPalette colours = palette();
    colours.setColor(QPalette::Base, toQColor(GetSysColor(COLOR_WINDOW)));
    colours.setColor(QPalette::Text, toQColor(GetSysColor(COLOR_WINDOWTEXT)));
    setPalette(colours);
    selectAll();
    postMessage(handle(), WM_USER_EDIT_ACTIVATE);
}

LRESULT CDynEditBox::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_USER_EDIT_ACTIVATE)
        return Wnd::onMessage(message, wParam, lParam);
    selectAll();  // the caret goes to the end of the selection, which scrolls it into view
    setFocus();
    update();
    return 0;
}

// Consumes only the press of Tab; its release still reaches keyReleaseEvent through the base
// class, and that is where the edit ends.
bool CDynEditBox::event(QEvent* event)
{
    // Tab would otherwise move the focus before the box saw its release.
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Tab) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CDynEditBox::keyReleaseEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        finish(WM_APP_EDIT_END, kKeyEnter, static_cast<LPARAM>(m_controlId));
        return;
    case Qt::Key_Tab:
        finish(WM_APP_EDIT_END, kKeyTab, static_cast<LPARAM>(m_controlId));
        return;
    case Qt::Key_Escape:
        finish(WM_APP_EDIT_CANCEL, 0, 0);
        return;
    default:
        QLineEdit::keyReleaseEvent(event);
    }
}

// Closing the box after Escape also lands here, but finish then drops the accept, so the cancel
// stands.
void CDynEditBox::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    finish(WM_APP_EDIT_END, kKeyEnter, static_cast<LPARAM>(m_controlId));
}

// The frame is drawn after the base class so that the line edit's own painting can't cover it.
void CDynEditBox::paintEvent(QPaintEvent* event)
{
    QLineEdit::paintEvent(event);
    Dc dc(this);
    const COLORREF line = GetSysColor(COLOR_WINDOWTEXT);
    const int right = width() - 2;
    const int bottom = height() - 1;
    dc.fillSolidRect({0, 0, width(), 1}, line);
    dc.fillSolidRect({right, 0, right + 1, height()}, line);
    dc.fillSolidRect({0, bottom, width(), bottom + 1}, line);
    dc.fillSolidRect({0, 0, 1, height()}, line);
}

void CDynEditBox::finish(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (m_finished)
        return;
    // Set before posting and never cleared, so a box can't be reused for a second edit.
    m_finished = true;
    postMessage(m_owner, message, wParam, lParam);
}

} // namespace ui
