#pragma once
// A push button (lit while held) or a toggle button (latching) inside an indicator block. The
// mouse tells the block on the press, the space bar on the release.
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

class CButtonIndicatorBlock : public CIndicatorItem {
public:
    explicit CButtonIndicatorBlock(CIndicatorBlock* owner);

    bool onLButtonDown(unsigned flags, QPoint point) override;
    bool onLButtonUp(unsigned flags, QPoint point) override;
    bool onLButtonDblClk(unsigned flags, QPoint point) override;
    bool onKeyDown(unsigned key, unsigned repeat, unsigned flags) override;
    bool onKeyUp(unsigned key, unsigned repeat, unsigned flags) override;

    void setLatching(bool latching) { m_latching = latching; }
    bool isLatching() const { return m_latching; }
    // Held down by the mouse or the space bar.
    bool isPressed() const { return m_mousePressed || m_keyPressed; }
    // A part of a compound item (a stepper's arrows) leaves telling the block to the item.
    void setTellsOwner(bool tells) { m_tellsOwner = tells; }
    // Held down by the mouse or the space bar: a refresh from the model leaves it alone then.
    bool isHeldDown() const { return m_mousePressed || m_keyPressed; }

private:
    // A latching button toggles, a momentary one lights.
    void press();
    // A momentary button goes out again.
    void release();

    bool m_latching = false;
    bool m_tellsOwner = true;
    bool m_mousePressed = false;
    bool m_keyPressed = false;
};

} // namespace ui
