// Indicator items: the behaviour tables of buttons, LEDs, meters and steppers, with time driven
// by a test clock and what is drawn probed at single pixels away from any text.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "tests/ui/toolkit/support/IndicatorFixtures.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CUpDnIndicator.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace ui {
namespace {

using namespace ui::test;
namespace lb = ui::test::lightblue;

// Drives indicator items directly through their mouse, key, level and clock inputs, then checks
// their state, the pixels they draw and what they report. The LightBlue skin is loaded in SetUp
// before any face is looked up, and a fresh recording block collects in its events list the items
// that told their owner something. The derived fixtures each build one kind of item, add it to
// that block and offer a helper that paints or clicks it. Items made with new are passed to a
// block through addItem and are not deleted here.
class IndicatorItem : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test goes on to look up faces
    // in a skin that did not load.
    void SetUp() override { ASSERT_TRUE(uitest::loadLightBlue()); }
    RecordingBlock block;
};

// One step of input to a button and what must follow.
enum class Input { MouseDown, MouseUp, DoubleClick, SpaceDown, SpaceUp, EnterDown, EnterUp, MouseDownOutside };
struct ButtonStep {
    Input input;
    bool handled;
    bool onAfter;
    // A running total since the case began, not the number of reports this step causes: a latching
    // button pressed, released and pressed again reads 1, 1, 2.
    std::size_t eventsAfter;
};
struct ButtonCase {
    const char* name;
    bool latching;
    bool disabled;
    // The steps run in order on one button, so each starts from the state the last one left. That
    // is why a second MouseUp in a row is expected unhandled: the first already ended the press.
    std::vector<ButtonStep> steps;
};

TEST_F(IndicatorItem, ButtonsFollowTheirInputTable)
{
    const ButtonCase cases[] = {
        {"momentary mouse tells on the press",
         false, false, {{Input::MouseDown, true, true, 1}, {Input::MouseUp, true, false, 1}, {Input::MouseUp, false, false, 1}}},
        {"latching mouse toggles and keeps",
         true, false, {{Input::MouseDown, true, true, 1}, {Input::MouseUp, true, true, 1}, {Input::MouseDown, true, false, 2}}},
        {"double click acts as a press",
         false, false, {{Input::DoubleClick, true, true, 1}, {Input::MouseUp, true, false, 1}}},
        {"space bar tells on the release",
         false, false, {{Input::SpaceDown, true, true, 0}, {Input::SpaceUp, true, false, 1}, {Input::SpaceUp, false, false, 1}}},
        {"latching space bar toggles",
         true, false, {{Input::SpaceDown, true, true, 0}, {Input::SpaceUp, true, true, 1}}},
        {"other keys do nothing",
         false, false, {{Input::EnterDown, false, false, 0}, {Input::EnterUp, false, false, 0}}},
        {"a click beside the button is not its",
         false, false, {{Input::MouseDownOutside, false, false, 0}, {Input::MouseUp, false, false, 0}}},
        {"disabled takes neither mouse nor space",
         false, true, {{Input::MouseDown, false, false, 0}, {Input::SpaceDown, false, false, 0}, {Input::SpaceUp, false, false, 0}}},
    };
    for (const ButtonCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case, so the event totals start from zero again.
        RecordingBlock owner;
        auto* button = new CButtonIndicatorBlock(&owner);
        // Faces come first because the button's rectangle is taken from them, and both click
        // points below are computed from that rectangle.
        button->setFaces(lb::kMuteUp, lb::kMuteLit, lb::kMuteDisabled, lb::kMuteDisabled);
        button->setLatching(c.latching);
        button->setDisabled(c.disabled);
        owner.addItem(1, button);
        const QPoint inside(button->getRect().left + 1, button->getRect().top + 1);
        // One pixel past the right edge: for a button spanning x 10 to 30, inside has x 11 and
        // outside x 31.
        const QPoint outside(button->getRect().right + 1, button->getRect().top);
        for (const ButtonStep& step : c.steps) {
            bool handled = false;
            switch (step.input) {
            case Input::MouseDown: handled = button->onLButtonDown(0, inside); break;
            // The release is at the inside point even after a press outside, which shows that a
            // release over the button counts only when the button took the press.
            case Input::MouseUp: handled = button->onLButtonUp(0, inside); break;
            case Input::DoubleClick: handled = button->onLButtonDblClk(0, inside); break;
            case Input::SpaceDown: handled = button->onKeyDown(VK_SPACE, 1, 0); break;
            case Input::SpaceUp: handled = button->onKeyUp(VK_SPACE, 1, 0); break;
            case Input::EnterDown: handled = button->onKeyDown(13, 1, 0); break;
            case Input::EnterUp: handled = button->onKeyUp(13, 1, 0); break;
            case Input::MouseDownOutside: handled = button->onLButtonDown(0, outside); break;
            }
            EXPECT_EQ(handled, step.handled);
            EXPECT_EQ(button->isOn(), step.onAfter);
            EXPECT_EQ(owner.events.size(), step.eventsAfter);
        }
        // The totals above count reports from whichever item; this makes sure the button itself
        // was named as the sender.
        for (CIndicatorItem* told : owner.events)
            EXPECT_EQ(told, button);
    }
}

TEST_F(IndicatorItem, FacesPlaceTheItemAndTheLastValidFaceWins)
{
    CIndicatorItem item(&block);
    Rect lit;
    getBitmapPool()->getBitmap(lb::kMuteLit, &lit);
    // Only the lit face is given and -1 leaves a slot empty. The item takes its rectangle from
    // that one bitmap, and a switch to a state without a face returns false.
    item.setFaces(-1, lb::kMuteLit, -1, -1);
    EXPECT_EQ(item.getRect(), lit);
    EXPECT_FALSE(item.setOn(false));  // no off face
    EXPECT_TRUE(item.setOn(true));
    EXPECT_EQ(item.getCurrentFace(), lb::kMuteLit);
    EXPECT_FALSE(item.setDisabled(true));
}

// An LED pulse shorter than a paint interval shows for the hold time, measured on the clock.
class Led : public IndicatorItem {
protected:
    // Whether the LED paints its lit face onto grey: its centre pixel changes.
    bool paintsLit(CLedIndicatorBlock& led)
    {
        // The LED has no off face, so an unlit one leaves the grey alone and a changed centre
        // pixel means the lit face was drawn. The Dc ends with its inner scope, before the image
        // is read.
        const Rect r = led.getRect();
        QImage image = filledImage(r.right + 2, r.bottom + 2, RGB(128, 128, 128));
        {
            Dc dc(&image);
            led.draw(dc, 0, 0);
        }
        return pixelAt(image, (r.left + r.right) / 2, (r.top + r.bottom) / 2) != RGB(128, 128, 128);
    }
    CLedIndicatorBlock* makeLed()
    {
        auto* led = new CLedIndicatorBlock(&block);
        led->setFaces(-1, lb::kOkLedLit, -1, -1);
        block.addItem(1, led);
        return led;
    }
};

TEST_F(Led, APulseStaysLitForTheHoldTime)
{
    // The default hold is 250 ticks, lit at 249 and dark at 250. From 0xFFFFFF80 the tick wraps
    // after 128 steps and shows 72, yet the unsigned difference is still 200, so the LED stays
    // lit. A stamp at 0xFFFFFFFF is moved on to 0, so the hold ends one tick later than usual: at
    // 251 the clock shows 250 and the LED is dark.
    const struct {
        uint32_t start;
        uint32_t after;
        bool lit;
    } cases[] = {
        {1000, 0, true},        {1000, 100, true},   {1000, 249, true}, {1000, 250, false}, {1000, 5000, false},
        {0xFFFFFF80u, 200, true},   // across the wrap of the tick
        {0xFFFFFFFFu, 200, true},   // a stamp on the never-lit mark still counts, a tick later
        {0xFFFFFFFFu, 251, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " + " << c.after);
        // Installed before the LED is switched, so that the stamp and the later paint are both
        // measured on this clock.
        InstalledTestClock time(c.start);
        CLedIndicatorBlock* led = makeLed();
        EXPECT_FALSE(paintsLit(*led));
        led->setOn(true);
        // Off again at the same tick and with no paint in between, so only the hold can make this
        // pulse visible.
        led->setOn(false);
        time.clock.advance(c.after);
        EXPECT_EQ(paintsLit(*led), c.lit);
        EXPECT_FALSE(led->isOn());  // drawn lit, never switched on by the paint
    }
}

TEST_F(Led, OnceTheHoldIsOverItStaysDark)
{
    InstalledTestClock time;
    CLedIndicatorBlock* led = makeLed();
    led->setOn(true);
    led->setOn(false);
    time.clock.advance(300);
    // 300 is past the default hold of 250. This paint comes before the clock is set back, so the
    // LED has already been drawn dark when the old time returns.
    EXPECT_FALSE(paintsLit(*led));
    time.clock.set(1000);  // the clock showing the old time again must not relight it
    EXPECT_FALSE(paintsLit(*led));
    led->setOn(true);
    EXPECT_TRUE(paintsLit(*led));
}

TEST_F(Led, HoldTimeIsTakenFromZeroToTenSeconds)
{
    const struct {
        double seconds;
        bool taken;
    } cases[] = {{0.0, true}, {10.0, true}, {1.5, true}, {10.01, false}, {-0.1, false},
                 {std::numeric_limits<double>::quiet_NaN(), false}, {std::numeric_limits<double>::infinity(), false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        CLedIndicatorBlock led(&block);
        // Starts each case from 2.0, a value not in the table, so a refused value must show as an
        // unchanged 2.0. NaN compares false with both limits, so a check that only looks for
        // values below 0 or above 10 would let it through.
        ASSERT_TRUE(led.setHoldTime(2.0));
        EXPECT_EQ(led.setHoldTime(c.seconds), c.taken);
        EXPECT_FLOAT_EQ(static_cast<float>(led.getHoldTime()), c.taken ? static_cast<float>(c.seconds) : 2.0f);
    }
}

class Meter : public IndicatorItem {
protected:
    CVUIndicatorItem* makeMeter(bool peakMode)
    {
        auto* meter = new CVUIndicatorItem(&block, peakMode);
        // EXPECT rather than ASSERT, because a fatal assertion can only be used in a function
        // returning void.
        EXPECT_TRUE(meter->setMeterFaces(lb::kBar, -1));
        block.addItem(1, meter);
        return meter;
    }
    QImage drawn(CVUIndicatorItem& meter)
    {
        const Rect r = meter.getRect();
        QImage image = filledImage(r.right + 1, r.bottom + 1, kUntouched);
        Dc dc(&image);
        meter.draw(dc, 0, 0);
        return image;
    }
    // The background of every drawn image: a pixel still holding this colour was not painted by
    // the meter.
    static constexpr COLORREF kUntouched = RGB(1, 2, 3);
};

TEST_F(Meter, LevelsMapToRowsOfTheBar)
{
    CVUIndicatorItem* meter = makeMeter(false);
    const int height = meter->getBarHeight();
    ASSERT_GT(height, 30);
    EXPECT_EQ(meter->getHeight(), height);
    // Levels run from 0 to 31 and the result is the row, counted from the top, where the bar
    // begins. For a bar 100 rows high, 31 gives 0, 15.5 gives 100 - 50 = 50 and 7.75 gives 100 -
    // 25 = 75. Levels outside the range are held at its ends, so 40 gives 0 and -3 gives the full
    // height.
    const struct {
        float level;
        int rows;
    } cases[] = {{31.0f, 0},
                 {40.0f, 0},
                 {0.0f, height},
                 {-3.0f, height},
                 {15.5f, height - static_cast<int>(std::lround(height * 0.5))},
                 {31.0f * 0.25f, height - static_cast<int>(std::lround(height * 0.25))}};
    for (const auto& c : cases)
        EXPECT_EQ(meter->levelToPixels(c.level), c.rows) << c.level;
    // A refused bar also drops the old one: the height is 0 afterwards, not the previous value.
    EXPECT_FALSE(meter->setMeterFaces(-1, -1));
    EXPECT_EQ(meter->getBarHeight(), 0);
}

TEST_F(Meter, TheBarShowsFromItsLevelRowDown)
{
    CVUIndicatorItem* meter = makeMeter(false);
    const Rect r = meter->getRect();
    const int column = (r.left + r.right) / 2;
    for (float level : {0.0f, 10.0f, 20.5f, 31.0f}) {
        SCOPED_TRACE(level);
        meter->setLevels(level, 0.0f);
        const int row = r.top + meter->levelToPixels(level);
        const QImage image = drawn(*meter);
        // The two conditions skip a probe that would leave the meter: at 31 the row is r.top with
        // nothing of the meter above it, at 0 it is r.bottom with nothing below.
        if (row > r.top) {
            EXPECT_EQ(pixelAt(image, column, row - 1), kUntouched);
        }
        if (row < r.bottom) {
            EXPECT_NE(pixelAt(image, column, row), kUntouched);
        }
        EXPECT_FALSE(holdsColour(image, kColourKey));
    }
}

TEST_F(Meter, DecayFallsAtTheRatesAndStopsAtTheFloor)
{
    CVUIndicatorItem* meter = makeMeter(true);
    meter->setLevels(31.0f, 20.0f);
    meter->decay(1.0f);
    EXPECT_FLOAT_EQ(meter->getLevel(), 0.0f);
    EXPECT_FLOAT_EQ(meter->getSecondLevel(), 0.0f);
    // In one second both bars fall all the way to 0, while the peak loses only 8.6667: 31 - 8.6667
    // = 22.3333. A further quarter second takes off 2.1667, leaving 20.1667, and ten more seconds
    // would go far below zero, so the peak stops at 0.
    EXPECT_NEAR(meter->getPeak(), 22.3333f, 1e-4);
    meter->decay(0.25f);
    EXPECT_NEAR(meter->getPeak(), 22.3333f - 0.25f * 8.6667f, 1e-4);
    meter->decay(10.0f);
    EXPECT_FLOAT_EQ(meter->getPeak(), 0.0f);
}

TEST_F(Meter, PeakModeKeepsTheLargerLevelOthersReplaceIt)
{
    CVUIndicatorItem* peak = makeMeter(true);
    peak->setLevels(20.0f, 10.0f);
    peak->setLevels(5.0f, 12.0f);
    // Each level is compared on its own: 5 does not replace 20, but 12 does replace 10.
    EXPECT_FLOAT_EQ(peak->getLevel(), 20.0f);
    EXPECT_FLOAT_EQ(peak->getSecondLevel(), 12.0f);
    CVUIndicatorItem plain(&block, false);
    plain.setLevels(20.0f, 10.0f);
    plain.setLevels(5.0f, 12.0f);
    EXPECT_FLOAT_EQ(plain.getLevel(), 5.0f);
    // Outside peak mode the level follows the last call, yet the peak still remembers the 20 until
    // reset.
    EXPECT_FLOAT_EQ(plain.getPeak(), 20.0f);
    plain.reset();
    EXPECT_FLOAT_EQ(plain.getPeak(), 0.0f);
}

TEST_F(Meter, ThePeakMarkerTurnsToTheClipColourTwoBelowTheTop)
{
    const struct {
        float peak;
        int colour;
    } cases[] = {{29.0f, lb::kPeakClipColour}, {31.0f, lb::kPeakClipColour}, {28.9f, lb::kPeakHighColour},
                 {12.0f, lb::kPeakHighColour}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.peak);
        CVUIndicatorItem* meter = makeMeter(true);
        meter->setLevels(c.peak, 0.0f);
        // Two seconds take 17.3333 off the peak, so 29 falls to 11.6667 and 31 to 13.6667, both
        // back in the range of the high colour. 12 falls to the floor at 0.
        meter->decay(2.0f);  // the bar falls away, the peak stays above it
        meter->setLevels(0.0f, 0.0f);
        const float peak = meter->getPeak();
        const bool clip = peak >= 29.0f;
        const COLORREF expected = getBitmapPool()->getColor(clip ? lb::kPeakClipColour : lb::kPeakHighColour);
        const Rect r = meter->getRect();
        // A peak of 0 maps to r.bottom, one row past the meter, so its marker is expected on the
        // last row instead.
        const int row = std::min(r.top + meter->levelToPixels(peak), r.bottom - 1);
        const QImage image = drawn(*meter);
        EXPECT_EQ(pixelAt(image, r.left, row), expected);
        EXPECT_EQ(pixelAt(image, r.right - 1, row), expected);
        EXPECT_EQ(pixelAt(image, r.left, row - 1), kUntouched);
        // Straight after the level was set, before any decay, the colour is the table's.
        CVUIndicatorItem* fresh = makeMeter(true);
        fresh->setLevels(c.peak, 0.0f);
        const int freshRow = std::min(r.top + fresh->levelToPixels(c.peak), r.bottom - 1);
        EXPECT_EQ(pixelAt(drawn(*fresh), r.left, freshRow), getBitmapPool()->getColor(c.colour));
    }
    // If the skin gave both the same colour, the comparisons above would pass whichever one the
    // meter chose.
    EXPECT_NE(getBitmapPool()->getColor(lb::kPeakClipColour), getBitmapPool()->getColor(lb::kPeakHighColour));
}

class Stepper : public IndicatorItem {
protected:
    void SetUp() override
    {
        // The override replaces the base SetUp, so it has to call it itself, and first: the parts
        // are built from the skin's bitmaps.
        IndicatorItem::SetUp();
        stepper = new CUpDnIndicator(&block);
        ASSERT_TRUE(stepper->createParts(lb::kStepperText, lb::kStepperUp, lb::kStepperUpSel, lb::kStepperUpDis,
                                         lb::kStepperDown, lb::kStepperDownSel, lb::kStepperDownDis));
        block.addItem(1, stepper);
        // The first option added becomes the selection without a report, so the tests begin with
        // "Off" shown and no events.
        for (const char* option : {"Off", "Front", "All"})
            stepper->addOption(option);
    }
    bool click(CButtonIndicatorBlock* arrow)
    {
        const QPoint at(arrow->getRect().left + 1, arrow->getRect().top + 1);
        // The click goes to the stepper, not to the arrow, so it also tests that the stepper
        // passes mouse input on to its parts. Only the press decides the result.
        const bool handled = stepper->onLButtonDown(0, at);
        stepper->onLButtonUp(0, at);
        return handled;
    }
    CUpDnIndicator* stepper = nullptr;
};

TEST_F(Stepper, StepsThroughItsOptionsAndStopsAtTheEnds)
{
    EXPECT_EQ(stepper->textPart()->getText(), "Off");
    EXPECT_TRUE(click(stepper->upButton()));
    EXPECT_TRUE(click(stepper->upButton()));
    EXPECT_STREQ(stepper->getSelectedText(), "All");
    EXPECT_EQ(stepper->textPart()->getText(), "All");
    EXPECT_EQ(block.events.size(), 2u);
    EXPECT_TRUE(click(stepper->upButton()));  // at the last option: taken, nothing changes
    EXPECT_EQ(stepper->getSelectedIndex(), 2);
    EXPECT_EQ(block.events.size(), 2u);
    for (CIndicatorItem* told : block.events)
        EXPECT_EQ(told, stepper);
    EXPECT_FALSE(stepper->upButton()->isOn());  // the arrow went out on release

    // A quiet move back to the first option: the total stays at 2, so the click on the down arrow
    // can be checked for adding nothing.
    stepper->select(0, false);
    EXPECT_TRUE(click(stepper->downButton()));
    EXPECT_EQ(stepper->getSelectedIndex(), 0);
    EXPECT_EQ(block.events.size(), 2u);

    stepper->setDisabled(true);
    EXPECT_TRUE(stepper->upButton()->isDisabled());
    EXPECT_FALSE(click(stepper->upButton()));
}

TEST_F(Stepper, SelectRefusesIndicesOutsideTheList)
{
    // With three options the valid indices are 0 to 2. The second argument says whether a change
    // is reported to the owner.
    EXPECT_FALSE(stepper->select(-1, true));
    EXPECT_FALSE(stepper->select(3, true));
    EXPECT_TRUE(stepper->select(0, true));  // the current one: no change, no news
    EXPECT_TRUE(block.events.empty());
    EXPECT_TRUE(stepper->select(1, true));
    EXPECT_EQ(block.events.size(), 1u);
    EXPECT_TRUE(stepper->select(2, false));
    EXPECT_EQ(block.events.size(), 1u);
    EXPECT_EQ(stepper->getOption(3), nullptr);
    stepper->clearOptions();
    // With no options there is no selected text at all, a null pointer, while the text part shows
    // an empty string.
    EXPECT_EQ(stepper->getSelectedText(), nullptr);
    EXPECT_EQ(stepper->textPart()->getText(), "");
}

} // namespace
} // namespace ui
