#pragma once
// The power-group list's control: a press marks the row under the mouse (also below the last
// row), and the view hears of left presses, releases and moves so that it can give the On and
// Off cells their pressed look. The Delete key is left to the view's commands.
#include "ui/toolkit/CHarvikListCtrl.h"

class CListCtrl4PwrGrp : public ui::CHarvikListCtrl {
public:
    using CHarvikListCtrl::CHarvikListCtrl;

protected:
    void onLeftButtonDown(QMouseEvent* event) override;
    void onRightButtonDown(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Sends the mouse message to the parent view: wParam the buttons held, lParam the point
    // (x in the low, y in the high 16 bits, in the list's row area).
    void tellParent(unsigned message, QMouseEvent* event);
};
