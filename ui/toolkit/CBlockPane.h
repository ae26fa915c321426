#pragma once
// The strips of one meter view, side by side from left to right in address order: painted off
// screen over a tiled background, their meters animated by the time between paints, and
// repainted once per poll cycle.
//
// Threads: the poll thread (the views' onPollData and onPollCycle) changes item state and the
// map only under the pane's lock and never paints: it posts an invalidation to the window. The
// user-interface thread paints and feeds input under the same lock.
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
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
    // stored, stores it and asks the window to repaint that area (a post; nothing is painted).
    void onPollCycle() override;

    // The window to invalidate; 0 for none.
    void setWindow(WndHandle window) { m_window = window; }
    // The next poll cycle invalidates the window whatever the extent: the views call this after
    // every paint so that the meters animate at the poll rate.
    void resetExtent();
    Rect getExtent() const;

    // Paints the area (in the pane's coordinates) onto the target, clipped to it, a pane point p
    // landing at p + (x, y) of the target (x, y: minus the scroll position), then advances the
    // meters by the time since the last paint; two paints within one millisecond advance none.
    void paint(Dc& target, const Rect& area, int x, int y);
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
    void forgetBlockOrder() { m_order.clear(); }

private:
    // The sum of the blocks' widths and their largest height, under the lock.
    Rect blocksExtent() const;
    bool hasBlockOrder() const { return !m_order.empty() && m_order.size() == m_blocks.size(); }
    // Calls action with every block that may meet the x span [left, right], under the lock.
    template <typename Action>
    void forBlocksMeeting(int left, int right, Action action);

    Blocks m_blocks;
    mutable std::mutex m_mutex;
    WndHandle m_window = 0;
    uint32_t m_lastAnimation;
    Rect m_extent;  // under the lock
    std::vector<IIndicatorPaneBlock*> m_order;
    Rect m_orderExtent;
};

} // namespace ui
