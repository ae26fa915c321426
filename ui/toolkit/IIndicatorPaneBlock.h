#pragma once
// A block that lives in a block pane: a strip with meters the pane animates by elapsed time.
#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

class IIndicatorPaneBlock : public CIndicatorBlock {
public:
    using CIndicatorBlock::CIndicatorBlock;
    // Lets the meters fall for the seconds since the last paint.
    virtual void advanceMeters(float seconds) = 0;
};

} // namespace ui
