#pragma once
// A level meter: a bar picture revealed from the bottom up to the level, an optional second
// bar below it, and in peak mode a one-pixel peak marker. Levels rise at once and fall at a
// fixed rate per second as the pane advances the meters by elapsed time.
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

class CVUIndicatorItem : public CIndicatorItem {
public:
    // Fall rates in units of the range per second.
    static constexpr float kPeakFallRate = 8.6667f;
    static constexpr float kBarFallRate = 36.0f;

    // peakMode: levels keep the larger of old and new (fall only by decay) and a peak marker
    // is drawn.
    CVUIndicatorItem(CIndicatorBlock* owner, bool peakMode);

    void draw(Dc& target, int x, int y) override;
    uint64_t appearance() const override;
    // Falling: a level drawn above the floor.
    bool isMoving() const override;
    // Takes the meter faces again, when a bar face is set.
    void reapplyFaces() override;

    // False without a bar face; otherwise the item takes the bar's rectangle and height.
    bool setMeterFaces(int barFace, int secondFace);
    void setRange(int top, int floor);
    void setLevels(float level, float secondLevel);
    void decay(float seconds);
    void reset();

    float getLevel() const { return m_level; }
    float getSecondLevel() const { return m_secondLevel; }
    float getPeak() const { return m_peak; }
    int getBarHeight() const { return m_barHeight; }
    // Rows from the item's top left empty at the value: 0 at or above the top of the range,
    // the bar height at or below the floor.
    int levelToPixels(float value) const;

private:
    bool showsSecondBar() const;
    // Reveals the bar picture from the row down to the bottom of the item.
    void drawBar(Dc& target, int left, int top, int row, int face) const;

    float m_peakFallRate = kPeakFallRate;
    float m_barFallRate = kBarFallRate;
    int m_barFace = -1;
    int m_secondFace = -1;
    int m_barHeight = 0;
    float m_top = 31.0f;
    float m_floor = 0.0f;
    float m_level = 0.0f;
    float m_secondLevel = 0.0f;
    float m_peak = 0.0f;
    bool m_peakMode;
};

} // namespace ui
