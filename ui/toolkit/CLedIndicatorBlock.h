#pragma once
// An LED that, once lit, shows lit for at least its hold time: a pulse shorter than one paint
// interval still shows. Time is the program's millisecond tick (platform/Clock.h).
#include <cstdint>

#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

class CLedIndicatorBlock : public CIndicatorItem {
public:
    explicit CLedIndicatorBlock(CIndicatorBlock* owner);

    void draw(Dc& target, int x, int y) override;
    // Lit within the hold time looks lit.
    uint64_t appearance() const override;
    // Switching on stamps the time.
    bool setOn(bool on) override;
    // Switched off, the next paint shows the LED off, however lately it was lit: for what ends a
    // state rather than a pulse (a device gone offline). Nothing polls offline, so nothing would
    // repaint a held LED once its hold is over.
    bool setOnNow(bool on);
    // 0 to 10 seconds inclusive; anything else (not-a-number included) is refused and the old
    // time kept.
    bool setHoldTime(double seconds);
    double getHoldTime() const { return m_holdTime; }
    // Whether the next paint shows the LED lit: on, or off within the hold time of the last
    // switch-on. Advances nothing.
    bool showsLit() const;

private:
    static constexpr uint32_t kNeverLit = 0xFFFFFFFFu;

    float m_holdTime = 0.25f;
    uint32_t m_litStamp = kNeverLit;
};

} // namespace ui
