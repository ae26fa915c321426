/*
 * Keeps an indicator looking lit for a short hold after it goes off. Switching on stamps a
 * millisecond tick, and showsLit weighs that stamp against the hold. Both appearance and draw
 * follow its answer, so the look that is reported and the look that is painted agree.
 */
#include "ui/toolkit/CLedIndicatorBlock.h"

#include <cmath>

#include "platform/Clock.h"

namespace ui {

CLedIndicatorBlock::CLedIndicatorBlock(CIndicatorBlock* owner) : CIndicatorItem(owner) { setTransparent(true); }

bool CLedIndicatorBlock::setOn(bool on)
{
    if (on) {
        m_litStamp = platform::getTickCount();
        // The tick may itself equal the sentinel 0xFFFFFFFF. The unsigned sum wraps to 0, so the
        // LED is not taken for one never lit.
        if (m_litStamp == kNeverLit)
            m_litStamp = kNeverLit + 1;
    }
    return CIndicatorItem::setOn(on);
}

bool CLedIndicatorBlock::setOnNow(bool on)
{
    if (!on)
        m_litStamp = kNeverLit;
    return setOn(on);
}

bool CLedIndicatorBlock::setHoldTime(double seconds)
{
    // Not-a-number fails both range comparisons, hence its own test.
    if (std::isnan(seconds) || seconds < 0.0 || seconds > 10.0)
        return false;
    m_holdTime = static_cast<float>(seconds);
    return true;
}

bool CLedIndicatorBlock::showsLit() const
{
    if (isOn())
        return true;
    return m_litStamp != kNeverLit && elapsedSeconds(m_litStamp, platform::getTickCount()) < m_holdTime;
}

uint64_t CLedIndicatorBlock::appearance() const
{
    return foldAppearance(CIndicatorItem::appearance(), showsLit() ? 1 : 0);
}

void CLedIndicatorBlock::draw(Dc& target, int x, int y)
{
    if (isOn() || m_litStamp == kNeverLit) {
        CIndicatorItem::draw(target, x, y);
        return;
    }
    if (!showsLit()) {
        // The hold is over: later paints need not look at the clock.
        m_litStamp = kNeverLit;
        CIndicatorItem::draw(target, x, y);
        return;
    }
    drawFace(target, x, y, faceOf(true, isDisabled()));
}

} // namespace ui
