#include "ui/toolkit/CBlockPane.h"

#include <algorithm>
#include <vector>

#include <QImage>
#include <QRect>

#include "platform/Clock.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {
namespace {
constexpr int kBackgroundLogo = 0;
constexpr int kPaneBackgroundColour = 1000;  // "CtrlModeBckndCol"

// Tiles the picture over the rectangle, the pattern starting at the offset so that it moves
// with the content.
void tile(Dc& target, const Rect& rect, const QImage& picture, int offsetX, int offsetY)
{
    if (rect.isEmpty())
        return;
    const int width = picture.width();
    const int height = picture.height();
    const int saved = target.saveDc();
    target.intersectClipRect(rect);
    const int startX = rect.left - ((rect.left - offsetX) % width + width) % width;
    const int startY = rect.top - ((rect.top - offsetY) % height + height) % height;
    for (int top = startY; top < rect.bottom; top += height)
        for (int left = startX; left < rect.right; left += width)
            target.bitBlt(left, top, width, height, picture, 0, 0);
    target.restoreDc(saved);
}
} // namespace

CBlockPane::CBlockPane() : m_lastAnimation(platform::getTickCount()) {}

CBlockPane::~CBlockPane() { removeAllBlocks(); }

void CBlockPane::removeAllBlocks()
{
    const auto guard = lock();
    m_order.clear();
    m_blocks.clear();
}

void CBlockPane::setBlockOrder(std::vector<IIndicatorPaneBlock*> leftToRight)
{
    m_order = std::move(leftToRight);
    m_order.shrink_to_fit();
    m_orderExtent = {};
    m_orderExtent = blocksExtent();
}

void CBlockPane::setBlockOrder(std::span<IIndicatorPaneBlock* const> leftToRight, const Rect& extent)
{
    m_order.assign(leftToRight.begin(), leftToRight.end());
    m_orderExtent = extent;
}

Rect CBlockPane::blocksExtent() const
{
    if (hasBlockOrder() && !m_orderExtent.isEmpty())
        return m_orderExtent;
    int width = 0;
    int height = 0;
    for (const auto& entry : m_blocks) {
        width += entry.second->getWidth();
        height = std::max(height, entry.second->getHeight());
    }
    return {0, 0, width, height};
}

void CBlockPane::setSight(int left, int top, int width, int height)
{
    m_sightLeft = left;
    m_sightTop = top;
    m_sightWidth = width;
    m_sightHeight = height;
}

CBlockPane::Span CBlockPane::sight() const
{
    const int left = m_sightLeft;
    const int width = m_sightWidth;
    return {left, width > INT_MAX - left ? INT_MAX : left + width};
}

void CBlockPane::onPollCycle()
{
    const auto guard = lock();
    const Rect extent = blocksExtent();
    const bool moved = extent != m_extent;
    m_extent = extent;
    const Span inSight = sight();
    const int shownHeight = m_sightHeight;
    if (inSight.right <= inSight.left || shownHeight <= 0)
        return;
    const int originX = m_sightLeft;
    const int originY = m_sightTop;
    const QRect shown(0, 0, inSight.right - inSight.left, shownHeight);
    // The changed parts of side by side blocks go as one rectangle around them: a cycle changes
    // the meter of every strip in sight, and a clip of each piece would cost the paint a few
    // allocations of the toolkit's, where the rectangle around a row of meters is still less
    // than their strips. An unchanged block between ends the rectangle.
    Rect run;
    int runRight = 0;
    const auto askForRun = [&] {
        const QRect area = run.offset(-originX, -originY).toQRect() & shown;
        if (!area.isEmpty() && !moved && m_window)
            invalidateAsync(m_window, area);
        run = {};
    };
    // The appearances are noted even when the whole window repaints, so that the next cycle
    // repaints only what changes after this one.
    forBlocksMeeting(inSight.left, inSight.right - 1, [&](IIndicatorPaneBlock& block) {
        const Rect changed = block.takeChangedArea();
        if (changed.isEmpty() || block.getRect().left != runRight)
            askForRun();
        run = run.united(changed);
        runRight = block.getRect().right;
    });
    askForRun();
    if (moved && m_window)
        invalidateAsync(m_window);
}

Rect CBlockPane::getExtent() const
{
    const auto guard = lock();
    return m_extent;
}

void CBlockPane::paint(Dc& target, std::span<const Rect> areas, int x, int y)
{
    const auto guard = lock();
    Rect around;
    for (const Rect& area : areas) {
        if (area.isEmpty())
            continue;
        around = around.isEmpty() ? area : Rect{std::min(around.left, area.left), std::min(around.top, area.top),
                                                std::max(around.right, area.right), std::max(around.bottom, area.bottom)};
        // Drawn straight onto the target, clipped to the area: a window's painting already lands
        // in the toolkit's off-screen buffer, so an image of our own would only copy every pixel
        // once more (it cost as much as all the strips together).
        const Rect onTarget = area.offset(x, y);
        const int saved = target.saveDc();
        target.intersectClipRect(onTarget);
        paintBackground(target, onTarget, x, y);
        // The area lies inside the clip: a block that shares pixels with it is seen. (Asking
        // the device context would make a region per block and paint.)
        forBlocksMeeting(area.left, area.right, [&](IIndicatorPaneBlock& candidate) {
            const Rect block = candidate.getRect().offset(x, y);
            if (block.left < onTarget.right && block.right > onTarget.left && block.top < onTarget.bottom &&
                block.bottom > onTarget.top)
                candidate.draw(target, x, y);
        });
        target.restoreDc(saved);
    }

    // Meters far from the areas are not seen falling: with an order only those around them
    // animate. A meter animated but not painted looks changed, so the next cycle repaints it.
    const uint32_t now = platform::getTickCount();
    if (now != m_lastAnimation && !around.isEmpty()) {
        const auto seconds = static_cast<float>(elapsedSeconds(m_lastAnimation, now));
        m_lastAnimation = now;
        forBlocksMeeting(around.left, around.right, [seconds](IIndicatorPaneBlock& block) { block.advanceMeters(seconds); });
    }
}

void CBlockPane::paintBackground(Dc& target, const Rect& area, int x, int y)
{
    const Rect blocks = blocksExtent().offset(x, y);
    // The list keeps its room from paint to paint.
    std::vector<Rect>& regions = m_backgroundRegions;
    regions.assign({{area.left, blocks.bottom, area.right + 1, area.bottom + 1},
                    {blocks.right, area.top, area.right + 1, std::min(blocks.bottom + 1, area.bottom + 1)}});
    // Below a block shorter than the tallest (an expanded strip beside collapsed ones) nothing
    // else would paint: the gap would show whatever the image held.
    forBlocksMeeting(area.left - x, area.right - x, [&](IIndicatorPaneBlock& candidate) {
        const Rect block = candidate.getRect().offset(x, y);
        if (block.bottom < blocks.bottom)
            regions.push_back({block.left, block.bottom, block.right, blocks.bottom});
    });
    const QImage logo = getBitmapPool()->getBitmap(kBackgroundLogo, nullptr);
    const bool tiled = !logo.isNull() && logo.width() > 0 && logo.height() > 0;
    const COLORREF colour = getBitmapPool()->getColor(kPaneBackgroundColour);
    for (const Rect& region : regions) {
        if (tiled)
            tile(target, region, logo, x, y);
        else if (!region.isEmpty())
            target.fillSolidRect(region, colour);
    }
}

} // namespace ui
