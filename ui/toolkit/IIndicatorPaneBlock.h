#pragma once
// A block that lives in a block pane: a strip with meters the pane animates by elapsed time.
#include <cstdint>
#include <vector>

#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

class IIndicatorPaneBlock : public CIndicatorBlock {
public:
    using CIndicatorBlock::CIndicatorBlock;
    // Lets the meters fall for the seconds since the last paint.
    virtual void advanceMeters(float seconds) = 0;

    // The part of the block, in the pane's coordinates, that looks other than when this last
    // answered: every item with a new look (a new value, an LED's hold over), where it was and
    // where it is, and every meter that still falls. The whole block the first time, and when
    // its background or place changed or an item came or went; empty when nothing changed. The
    // pane repaints only that part (a meter is a tenth of its strip). Under the pane's lock.
    Rect takeChangedArea();

private:
    struct NotedItem {
        const CIndicatorItem* item;
        uint64_t appearance;
        Rect drawn;
    };
    // Notes the frame and every item as they are now; the whole block.
    Rect noteWhole(uint64_t frame);

    uint64_t m_notedFrame = 0;
    uint64_t m_notedItemsStored = 0;
    bool m_appearanceNoted = false;
    std::vector<NotedItem> m_notedItems;  // in id order; keeps its room from cycle to cycle
};

} // namespace ui
