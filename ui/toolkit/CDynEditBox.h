#pragma once
// The box of an in-place edit: a list cell or heading, a tree label. Enter and Tab accept
// (WM_APP_EDIT_END, wParam the key, lParam the box's control id), Escape cancels
// (WM_APP_EDIT_CANCEL), and leaving the box accepts as Enter does. All are posted to the owner,
// so the owner may destroy the box when it handles them, and each box reports only once: an
// Enter followed by the focus loss of the closing box is one accept, not two.
//
// Once made, the box posts itself WM_USER_EDIT_ACTIVATE and takes the focus with all its text
// selected when that arrives, after the owner has placed and shown it.
#include <QLineEdit>

#include "ui/platform/Wnd.h"

namespace ui {

class CDynEditBox : public QLineEdit, public Wnd {
public:
    static constexpr int kKeyTab = 9;
    static constexpr int kKeyEnter = 13;

    // owner receives the box's reports; parent is the widget the box lies on.
    CDynEditBox(const QString& text, WndHandle owner, unsigned controlId, QWidget* parent);

    unsigned controlId() const { return m_controlId; }
    // The owner closes the box itself: nothing more is reported, not even the focus it loses.
    void dismiss() { m_finished = true; }

    LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam) override;

protected:
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void finish(unsigned message, WPARAM wParam, LPARAM lParam);

    WndHandle m_owner;
    unsigned m_controlId;
    bool m_finished = false;
};

} // namespace ui
