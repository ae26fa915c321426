#pragma once
// The strips of one meter view, side by side from left to right in address order: painted over
// a tiled background, their meters animated by the time between paints. Once per poll cycle the
// parts of the strips in sight that look different since the last cycle are repainted (a new
// value repaints its item, a falling meter itself), and only those.
//
// Threads: the poll thread (the views' onPollData and onPollCycle) changes item state and the
// map only under the pane's lock and never paints: it asks the window to repaint areas (which
// allocates nothing once running). The user-interface thread paints and feeds input under the
// same lock.
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "document/IPollSubscriber.h"
#include "ui/platform/Rect.h"
#include "ui/platform/Wnd.h"
#include "ui/toolkit/IIndicatorPaneBlock.h"
#include "VorUzu/model/PropAddr.h"

namespace ui {

class Dc;

class CBlockPane : public IPollSubscriber {
public:
    CBlockPane();
    CBlockPane(const CBlockPane&) = delete;
    CBlockPane& operator=(const CBlockPane&) = delete;
    ~CBlockPane() override;

    // Once per poll cycle, on the poll thread: when the blocks' extent changed since it was last
    // stored, stores it and asks the window to repaint whole; otherwise asks it to repaint, of
    // the blocks in sight, the parts whose appearance changed since the last cycle (nothing is
    // painted here).
    void onPollCycle() override;

    // The window to invalidate; 0 for none.
    void setWindow(WndHandle window) { m_window = window; }
    Rect getExtent() const;

    // A span of the pane's surface, [left, right) in pane x.
    struct Span {
        int left;
        int right;
    };
    // The part of the surface the window shows: the pane point at the window's top left, and
    // the width and height shown (0 while hidden). Until told, the whole surface from the
    // pane's origin. A repaint asked for stays inside it, so the window's scroll bars beside it
    // are not repainted with the strips. Any thread.
    void setSight(int left, int top, int width, int height);
    Span sight() const;

    // Paints the areas (in the pane's coordinates) onto the target, each clipped to itself, a
    // pane point p landing at p + (x, y) of the target (x, y: minus the scroll position), then
    // advances the meters around them by the time since the last paint; two paints within one
    // millisecond advance none.
    void paint(Dc& target, std::span<const Rect> areas, int x, int y);
    void paint(Dc& target, const Rect& area, int x, int y) { paint(target, std::span<const Rect>(&area, 1), x, y); }
    // The pane's background beside and below the blocks: the skin's logo tiled, or its colour.
    // area is in the target's coordinates, (x, y) the offset of the pane's space on it.
    void paintBackground(Dc& target, const Rect& area, int x, int y);

    // The map, under lock(): the pane owns every block.
    using Blocks = std::map<tagPROP_ADDR_BF, std::unique_ptr<IIndicatorPaneBlock>>;
    std::unique_lock<std::mutex> lock() const { return std::unique_lock<std::mutex>(m_mutex); }
    Blocks& blocks() { return m_blocks; }
    void removeAllBlocks();
    // The blocks as laid out, left to right without overlap (under the lock): a paint then
    // looks only at the blocks in its area, and animates only those, however many there are.
    // Without an order, or once a block came or went, every block is looked at.
    void setBlockOrder(std::vector<IIndicatorPaneBlock*> leftToRight);
    // The same with their extent, which the caller knows: no block is looked at, and the room
    // of the order is kept for the next.
    void setBlockOrder(std::span<IIndicatorPaneBlock* const> leftToRight, const Rect& extent);
    void forgetBlockOrder() { m_order.clear(); }

protected:
    // The sum of the blocks' widths and their largest height, under the lock.
    Rect blocksExtent() const;
    // Calls action with every block that may meet the x span [left, right], under the lock.
    template <typename Action>
    void forBlocksMeeting(int left, int right, Action action);

private:
    bool hasBlockOrder() const { return !m_order.empty() && m_order.size() == m_blocks.size(); }

    Blocks m_blocks;
    mutable std::mutex m_mutex;
    WndHandle m_window = 0;
    uint32_t m_lastAnimation;
    Rect m_extent;  // under the lock
    std::atomic<int> m_sightLeft{0};
    std::atomic<int> m_sightTop{0};
    std::atomic<int> m_sightWidth{INT_MAX};
    std::atomic<int> m_sightHeight{INT_MAX};
    std::vector<IIndicatorPaneBlock*> m_order;
    std::vector<Rect> m_backgroundRegions;  // a paint's, under the lock
    Rect m_orderExtent;
};

template <typename Action>
void CBlockPane::forBlocksMeeting(int left, int right, Action action)
{
    if (!hasBlockOrder()) {
        for (auto& entry : m_blocks)
            action(*entry.second);
        return;
    }
    auto first = std::partition_point(m_order.begin(), m_order.end(),
                                      [left](IIndicatorPaneBlock* block) { return block->getRect().right < left; });
    for (; first != m_order.end() && (*first)->getRect().left <= right; ++first)
        action(**first);
}

} // namespace ui
