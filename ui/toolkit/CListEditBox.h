#pragma once
// The box of an in-place edit in a list cell or heading. Enter, Tab and leaving the box accept
// (WM_APP_EDIT_END to the list), Escape cancels (WM_APP_EDIT_CANCEL); both are posted, so the
// list may destroy the box when it handles them, and each box reports only once.
#include <QLineEdit>

#include "ui/platform/Wnd.h"

namespace ui {

class CListEditBox : public QLineEdit {
public:
    CListEditBox(const QString& text, WndHandle list, QWidget* parent);
    // The list closes the box itself: nothing more is reported, not even the focus it loses.
    void dismiss() { m_finished = true; }

protected:
    bool event(QEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void finish(unsigned message);

    WndHandle m_list;
    bool m_finished = false;
};

} // namespace ui
