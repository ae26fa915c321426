#include "ui/toolkit/IIndicatorPaneBlock.h"

#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

Rect IIndicatorPaneBlock::takeChangedArea()
{
    const uint64_t frame = frameAppearance();
    if (!m_appearanceNoted || frame != m_notedFrame || itemsStored() != m_notedItemsStored)
        return noteWhole(frame);
    // The same items as noted, in the same order: the noted list is walked rather than the
    // block's map, once per cycle for every strip in sight.
    Rect changed;
    for (NotedItem& before : m_notedItems) {
        const CIndicatorItem& item = *before.item;
        const uint64_t now = item.appearance();
        if (now == before.appearance && !item.isMoving())
            continue;
        const Rect drawn = item.drawnArea();
        changed = changed.united(before.drawn).united(drawn);
        before.appearance = now;
        before.drawn = drawn;
    }
    const Rect& block = getRect();
    return changed.offset(block.left, block.top).intersect(block);
}

Rect IIndicatorPaneBlock::noteWhole(uint64_t frame)
{
    m_notedFrame = frame;
    m_appearanceNoted = true;
    m_notedItemsStored = itemsStored();
    m_notedItems.clear();
    forEachItem([this](const CIndicatorItem& item) {
        m_notedItems.push_back({&item, item.appearance(), item.drawnArea()});
    });
    return getRect();
}

} // namespace ui
