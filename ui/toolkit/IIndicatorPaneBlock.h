#pragma once
// A block that lives in a block pane: a strip with meters the pane animates by elapsed time.
#include <cstdint>

#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

class IIndicatorPaneBlock : public CIndicatorBlock {
public:
    using CIndicatorBlock::CIndicatorBlock;
    // Lets the meters fall for the seconds since the last paint.
    virtual void advanceMeters(float seconds) = 0;

    // Whether the block looks other than when this last answered true (a new value, an LED's
    // hold over) or a meter of it still falls; true the first time. The pane repaints only such
    // blocks. Under the pane's lock.
    bool takeChangedAppearance()
    {
        const uint64_t now = appearance();
        if (m_appearanceNoted && now == m_notedAppearance && !anyItemMoving())
            return false;
        m_notedAppearance = now;
        m_appearanceNoted = true;
        return true;
    }

private:
    uint64_t m_notedAppearance = 0;
    bool m_appearanceNoted = false;
};

} // namespace ui
