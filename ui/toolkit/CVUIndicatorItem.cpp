/*
 * Turns levels into pixel rows and reveals a bar picture from that row down, with an optional
 * second bar and, in peak mode, a marker line. setLevels raises or replaces the levels and decay
 * lets them sink towards the floor as time passes. draw and appearance both go through
 * levelToPixels, which depends on the range and on the bar height taken from the face.
 */
#include "ui/toolkit/CVUIndicatorItem.h"

#include <algorithm>
#include <cmath>

#include <QImage>

#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {
namespace {
// Skin colours of the peak marker: near the top of the range, and below.
constexpr int kPeakClipColour = 1001;  // "VUPkClipCol"
constexpr int kPeakHighColour = 1002;  // "VUPkHiCol"
} // namespace

CVUIndicatorItem::CVUIndicatorItem(CIndicatorBlock* owner, bool peakMode) : CIndicatorItem(owner), m_peakMode(peakMode)
{
}

bool CVUIndicatorItem::setMeterFaces(int barFace, int secondFace)
{
    m_barFace = barFace;
    m_secondFace = secondFace;
    // Cleared first, so a negative face leaves no height from the face before.
    m_barHeight = 0;
    if (barFace < 0)
        return false;
    Rect rect;
    getBitmapPool()->getBitmap(barFace, &rect);
    setRect(rect);
    m_barHeight = rect.height();
    return true;
}

void CVUIndicatorItem::reapplyFaces()
{
    if (m_barFace >= 0)
        setMeterFaces(m_barFace, m_secondFace);
}

void CVUIndicatorItem::setRange(int top, int floor)
{
    m_top = static_cast<float>(top);
    m_floor = static_cast<float>(floor);
    reapplyFaces();
}

void CVUIndicatorItem::setLevels(float level, float secondLevel)
{
    // In peak mode a lower level does not pull the bar down; only decay or reset does. After -10,
    // a new level of -20 leaves the bar at -10, while in the other mode it drops to -20 at once.
    if (m_peakMode) {
        m_level = std::max(m_level, level);
        m_secondLevel = std::max(m_secondLevel, secondLevel);
    } else {
        m_level = level;
        m_secondLevel = secondLevel;
    }
    m_peak = std::max(m_peak, m_level);
}

void CVUIndicatorItem::decay(float seconds)
{
    // The rates are level units per second: at a rate of 20, half a second takes -10 to -20.
    // Stopping exactly at the floor is what lets isMoving become false.
    m_level = std::max(m_floor, m_level - seconds * m_barFallRate);
    m_secondLevel = std::max(m_floor, m_secondLevel - seconds * m_barFallRate);
    m_peak = std::max(m_floor, m_peak - seconds * m_peakFallRate);
}

void CVUIndicatorItem::reset()
{
    m_level = m_secondLevel = m_peak = m_floor;
}

// Gives the number of rows above the level, counted from the top. With top 0, floor -60 and height
// 100, a level of -15 fills 75 rows and gives 25. The two early returns also prevent a division by
// zero when top and floor are equal.
int CVUIndicatorItem::levelToPixels(float value) const
{
    if (value >= m_top)
        return 0;
    if (value <= m_floor)
        return m_barHeight;
    return m_barHeight - static_cast<int>(std::lround((value - m_floor) / (m_top - m_floor) * m_barHeight));
}

void CVUIndicatorItem::drawBar(Dc& target, int left, int top, int row, int face) const
{
    const QImage bitmap = getBitmapPool()->getBitmap(face, nullptr);
    if (bitmap.isNull())
        return;
    // Only the rows from the level down are copied: the same pixels as clipping the whole bar,
    // without changing the clip twice per meter and paint.
    const int shown = getHeight() - row;
    // The same row offsets source and target, so the picture stands still while the level uncovers
    // it. With height 100 and row 25, the lower 75 rows are copied; at the floor nothing is.
    if (shown > 0)
        target.bitBlt(left, top + row, getWidth(), shown, bitmap, 0, row);
}

bool CVUIndicatorItem::showsSecondBar() const
{
    // The second bar is painted over the first, so it must be strictly lower to leave part of the
    // first visible.
    return m_secondFace >= 0 && m_secondLevel < m_level && m_secondLevel > m_floor;
}

uint64_t CVUIndicatorItem::appearance() const
{
    // Rows are folded in, not raw levels, so a change too small to move the bar by a pixel leaves
    // the value the same.
    uint64_t folded = foldAppearance(CIndicatorItem::appearance(), static_cast<uint32_t>(levelToPixels(m_level)));
    if (m_peakMode)
        folded = foldAppearance(folded, static_cast<uint32_t>(levelToPixels(m_peak)));
    if (showsSecondBar())
        folded = foldAppearance(folded, static_cast<uint32_t>(levelToPixels(m_secondLevel)));
    return folded;
}

bool CVUIndicatorItem::isMoving() const
{
    // The peak counts only in peak mode, since draw shows no marker otherwise.
    return !isHidden() && m_barFace >= 0 && (m_level > m_floor || (m_peakMode && m_peak > m_floor) || showsSecondBar());
}

void CVUIndicatorItem::draw(Dc& target, int x, int y)
{
    if (isHidden() || m_barFace < 0)
        return;
    const Rect block = getOwner() ? getOwner()->getRect() : Rect{};
    const int left = x + block.left + getRect().left;
    const int top = y + block.top + getRect().top;
    drawBar(target, left, top, levelToPixels(m_level), m_barFace);
    if (showsSecondBar())
        drawBar(target, left, top, levelToPixels(m_secondLevel), m_secondFace);
    if (m_peakMode) {
        // A peak at the floor gives a row just below the bar, so it is held to the last one: 100
        // becomes 99 at height 100. The inner max keeps the upper bound from falling below 0 at
        // zero height, which std::clamp does not allow.
        const int row = std::clamp(levelToPixels(m_peak), 0, std::max(0, getHeight() - 1));
        // With top 0, a peak of -1.5 takes the clip colour and one of -3 the other.
        const int colour = m_peak >= m_top - 2.0f ? kPeakClipColour : kPeakHighColour;
        target.fillSolidRect({left, top + row, left + getWidth(), top + row + 1}, getBitmapPool()->getColor(colour));
    }
}

} // namespace ui
