/*
 * Refreshes the icon's on flag from its block's focus just before each draw.
 */
#include "ui/toolkit/CIconIndicatorBlock.h"

#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

void CIconIndicatorBlock::draw(Dc& target, int x, int y)
{
    setOn(getOwner() && getOwner()->anyItemFocused());
    CIndicatorItem::draw(target, x, y);
}

} // namespace ui
