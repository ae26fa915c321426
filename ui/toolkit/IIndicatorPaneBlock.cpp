#include "ui/toolkit/IIndicatorPaneBlock.h"

#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

Rect IIndicatorPaneBlock::takeChangedArea()
{
    const uint64_t frame = frameAppearance();
    if (!m_appearanceNoted || frame != m_notedFrame || itemCount() != m_notedItems.size())
        return noteWhole(frame);
    Rect changed;
    bool replaced = false;
    auto noted = m_notedItems.begin();
    forEachItem([&](const CIndicatorItem& item) {
        NotedItem& before = *noted++;
        if (before.item != &item) {
            replaced = true;
            return;
        }
        const uint64_t now = item.appearance();
        if (now == before.appearance && !item.isMoving())
            return;
        const Rect drawn = item.drawnArea();
        changed = changed.united(before.drawn).united(drawn);
        before.appearance = now;
        before.drawn = drawn;
    });
    if (replaced)
        return noteWhole(frame);
    const Rect& block = getRect();
    return changed.offset(block.left, block.top).intersect(block);
}

Rect IIndicatorPaneBlock::noteWhole(uint64_t frame)
{
    m_notedFrame = frame;
    m_appearanceNoted = true;
    m_notedItems.clear();
    forEachItem([this](const CIndicatorItem& item) {
        m_notedItems.push_back({&item, item.appearance(), item.drawnArea()});
    });
    return getRect();
}

} // namespace ui
