/*
 * Turns mouse and space bar input into the button's on state: both go through press() and
 * release(), and an up event counts only if its own pressed flag was set.
 */
#include "ui/toolkit/CButtonIndicatorBlock.h"

namespace ui {

CButtonIndicatorBlock::CButtonIndicatorBlock(CIndicatorBlock* owner) : CIndicatorItem(owner)
{
    m_canTakeFocus = true;
}

void CButtonIndicatorBlock::press()
{
    setFocus(true);
    // A latching button flips here, on the way down; release() then leaves it alone.
    setOn(m_latching ? !isOn() : true);
}

void CButtonIndicatorBlock::release()
{
    if (!m_latching)
        setOn(false);
}

bool CButtonIndicatorBlock::onLButtonDown(unsigned, QPoint point)
{
    if (isHidden() || isDisabled() || !containsPoint(point))
        return false;
    press();
    m_mousePressed = true;
    if (m_tellsOwner)
        notifyOwner();
    return true;
}

// The point is ignored, so a press begun here ends even with the pointer outside.
bool CButtonIndicatorBlock::onLButtonUp(unsigned, QPoint)
{
    if (!m_mousePressed)
        return false;
    m_mousePressed = false;
    release();
    return true;
}

bool CButtonIndicatorBlock::onLButtonDblClk(unsigned flags, QPoint point) { return onLButtonDown(flags, point); }

bool CButtonIndicatorBlock::onKeyDown(unsigned key, unsigned, unsigned)
{
    // A disabled button keeps the focus it had, but the space bar must not work it either.
    if (key != VK_SPACE || isHidden() || isDisabled())
        return false;
    press();
    m_keyPressed = true;
    return true;
}

bool CButtonIndicatorBlock::onKeyUp(unsigned, unsigned, unsigned)
{
    if (!m_keyPressed)
        return false;
    m_keyPressed = false;
    release();
    // By now a momentary button is off again, while a latching one keeps its new state.
    if (m_tellsOwner)
        notifyOwner();
    return true;
}

} // namespace ui
