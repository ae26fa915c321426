/*
 * Hands left and right presses to the base class's marking clicks.
 */
#include "ui/toolkit/CListCtrl4Ch.h"

namespace ui {

void CListCtrl4Ch::onLeftButtonDown(QMouseEvent* event) { markingLeftClick(event); }

void CListCtrl4Ch::onRightButtonDown(QMouseEvent* event) { markingRightClick(event); }

} // namespace ui
