#pragma once
// An icon that lights while any item of its block holds the focus: it marks the focused strip.
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

class CIconIndicatorBlock : public CIndicatorItem {
public:
    using CIndicatorItem::CIndicatorItem;
    void draw(Dc& target, int x, int y) override;
};

} // namespace ui
