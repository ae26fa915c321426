#pragma once
// The channel list's control: clicks mark the row under the mouse, also below the last row.
#include "ui/toolkit/CHarvikListCtrl.h"

namespace ui {

class CListCtrl4Ch : public CHarvikListCtrl {
public:
    using CHarvikListCtrl::CHarvikListCtrl;

protected:
    void onLeftButtonDown(QMouseEvent* event) override;
    void onRightButtonDown(QMouseEvent* event) override;
};

} // namespace ui
