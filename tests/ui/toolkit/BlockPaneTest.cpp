// The block pane: strips side by side, those in sight that changed repainted once per poll cycle
// by a request from the poll thread (which never paints), meters advanced by the clock between
// paints, and a rendered pane of channel strips saved for a look and probed at points away from
// text.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

#include <QPaintEvent>
#include <QWidget>

#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "tests/ui/toolkit/support/IndicatorFixtures.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CBlockPane.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CIconIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace ui {
namespace {

using namespace ui::test;
namespace lb = ui::test::lightblue;

// A pane whose poll data the test itself plays.
class TestPane : public CBlockPane {
public:
    void onPollData(IMeterDataService::CSetHandle*) override {}
};

// A window that counts its paints, notes the thread they ran on and the region they covered,
// and paints the pane it is given over that region, as the meter views do.
class PaneWindow : public QWidget, public Wnd {
public:
    explicit PaneWindow(CBlockPane* shown = nullptr) : Wnd(this), pane(shown) { resize(400, 300); }
    std::atomic<int> paints{0};
    std::thread::id paintThread;
    QRegion region;

protected:
    void paintEvent(QPaintEvent* event) override
    {
        paintThread = std::this_thread::get_id();
        region = event->region();
        if (pane) {
            std::vector<Rect> areas;
            for (const QRect& area : event->region())
                areas.push_back({area.left(), area.top(), area.right() + 1, area.bottom() + 1});
            Dc dc(this);
            pane->paint(dc, areas, 0, 0);
        }
        ++paints;
    }

private:
    CBlockPane* pane;
};

// A channel strip as the meter views build them, its meter falling on advanceMeters.
class StripBlock : public RecordingBlock {
public:
    StripBlock(const char* label, bool muted, bool clip)
    {
        setBackground(lb::kStrip, lb::kStripSelected);
        icon = new CIconIndicatorBlock(this);
        icon->setFaces(-1, lb::kFocusedIcon, -1, -1);
        addItem(1, icon);
        text = new CTextIndicatorBlock(this, false);
        text->setFaces(lb::kLabel, -1, -1, -1);
        text->setFont(8, "Arial Bold", 0.0, 400, false, false);
        text->setText(label);
        addItem(2, text);
        solo = new CButtonIndicatorBlock(this);
        solo->setFaces(-1, lb::kSoloLit, lb::kSoloDisabled, lb::kSoloDisabled);
        solo->setLatching(true);
        addItem(3, solo);
        mute = new CButtonIndicatorBlock(this);
        mute->setFaces(-1, lb::kMuteLit, lb::kMuteDisabled, lb::kMuteDisabled);
        mute->setLatching(true);
        mute->setOn(muted);
        addItem(4, mute);
        ok = new CLedIndicatorBlock(this);
        ok->setFaces(-1, lb::kOkLedLit, -1, -1);
        ok->setOn(!clip);
        addItem(5, ok);
        clipLed = new CLedIndicatorBlock(this);
        clipLed->setFaces(-1, lb::kClipLedLit, -1, -1);
        clipLed->setOn(clip);
        addItem(6, clipLed);
        meter = new CVUIndicatorItem(this, true);
        meter->setMeterFaces(lb::kBar, -1);
        addItem(7, meter);
    }
    void advanceMeters(float seconds) override
    {
        RecordingBlock::advanceMeters(seconds);
        meter->decay(seconds);
    }

    CIconIndicatorBlock* icon;
    CTextIndicatorBlock* text;
    CButtonIndicatorBlock* solo;
    CButtonIndicatorBlock* mute;
    CLedIndicatorBlock* ok;
    CLedIndicatorBlock* clipLed;
    CVUIndicatorItem* meter;
};

class BlockPane : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(uitest::loadLightBlue()); }

    // Adds a strip at the next place from the left, as the views do, under the pane's lock.
    StripBlock* addStrip(uint16_t channel, const char* label, bool muted = false, bool clip = false)
    {
        auto strip = std::make_unique<StripBlock>(label, muted, clip);
        StripBlock* raw = strip.get();
        const auto guard = pane.lock();
        int left = 0;
        for (const auto& entry : pane.blocks())
            left += entry.second->getWidth();
        raw->moveTo({left, 0});
        pane.blocks()[tagPROP_ADDR_BF(uint32_t{channel} << tagPROP_ADDR_BF::CHANNEL_SHIFT)] = std::move(strip);
        return raw;
    }
    QImage painted(const Rect& area, int x = 0, int y = 0)
    {
        QImage image = filledImage(area.width(), area.height(), RGB(0, 0, 0));
        Dc dc(&image);
        pane.paint(dc, area, x - area.left, y - area.top);
        return image;
    }

    InstalledTestClock time;
    TestPane pane;
};

TEST_F(BlockPane, APollCycleRepaintsOnlyTheStripsInSightWhoseLooksChanged)
{
    PaneWindow window(&pane);
    window.show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.paints > 0; }));
    pane.setWindow(window.handle());
    std::vector<StripBlock*> strips;
    for (uint16_t channel = 1; channel <= 4; ++channel)
        strips.push_back(addStrip(channel, "S"));
    {
        const auto guard = pane.lock();
        pane.setBlockOrder({strips.begin(), strips.end()});
    }
    const int width = strips[0]->getWidth();
    const int height = strips[0]->getHeight();
    // One poll cycle, then what the window repainted for it: the strips it met (none when it
    // did not paint).
    const auto repaintedBy = [&](const std::function<void()>& change) {
        {
            const auto guard = pane.lock();
            change();
        }
        const int paintsBefore = window.paints;
        pane.onPollCycle();
        std::vector<int> repainted;
        if (MessageQueue::instance().pending() == 0)
            return repainted;
        uitest::pumpPosted();
        EXPECT_TRUE(uitest::pumpUntil([&] { return window.paints > paintsBefore; }));
        for (int n = 0; n < static_cast<int>(strips.size()); ++n)
            if (window.region.intersects(QRect(n * width, 0, width, height)))
                repainted.push_back(n);
        return repainted;
    };
    const auto nothing = [] {};

    ASSERT_EQ(MessageQueue::instance().pending(), 0u);
    EXPECT_EQ(repaintedBy(nothing), (std::vector<int>{0, 1, 2, 3})) << "laid out: the whole window";
    EXPECT_EQ(repaintedBy(nothing), std::vector<int>{}) << "nothing changed: no repaint";
    EXPECT_EQ(repaintedBy([&] { strips[1]->mute->setOn(true); }), std::vector<int>{1});
    EXPECT_EQ(repaintedBy([&] { strips[3]->mute->setOn(true); }), std::vector<int>{3});
    EXPECT_EQ(repaintedBy([&] { strips[3]->mute->setOn(true); }), std::vector<int>{}) << "the same value again";
    EXPECT_EQ(repaintedBy([&] {
                  strips[0]->text->setText("B");
                  strips[2]->icon->setOn(true);
              }),
              (std::vector<int>{0, 2}))
        << "the strip between two changed ones is left alone";

    // A meter keeps being repainted while it falls, and no longer once it rests.
    EXPECT_EQ(repaintedBy([&] { strips[2]->meter->setLevels(20.0f, 0.0f); }), std::vector<int>{2});
    int cycles = 0;
    for (; cycles < 100 && (strips[2]->meter->getLevel() > 0.0f || strips[2]->meter->getPeak() > 0.0f); ++cycles) {
        time.clock.advance(40);
        EXPECT_EQ(repaintedBy(nothing), std::vector<int>{2});
    }
    EXPECT_GT(cycles, 1);
    EXPECT_LT(cycles, 100);
    time.clock.advance(40);
    repaintedBy(nothing);  // the paint that shows it resting
    time.clock.advance(40);
    EXPECT_EQ(repaintedBy(nothing), std::vector<int>{});

    // Out of sight a change asks for nothing; the window, once it shows the strip, paints it.
    pane.setSight(0, 0, 2 * width, height);
    EXPECT_EQ(repaintedBy([&] { strips[3]->mute->setOn(false); }), std::vector<int>{});
    pane.setSight(0, 0, 0, 0);
    EXPECT_EQ(repaintedBy([&] { strips[0]->mute->setOn(true); }), std::vector<int>{}) << "hidden";

    // A window lower than its strips (a scroll bar below them) has only the part it shows
    // repainted: what lies below, the scroll bar, is left alone.
    pane.setSight(0, 0, 4 * width, height / 2);
    repaintedBy([&] { strips[1]->meter->setLevels(20.0f, 0.0f); });
    const Rect meter = strips[1]->meter->getRect().offset(width, 0);
    ASSERT_LT(meter.top, height / 4);
    ASSERT_GT(meter.bottom, height / 2 + 1);
    EXPECT_TRUE(window.region.contains(QPoint(meter.left, height / 4)));
    EXPECT_FALSE(window.region.contains(QPoint(meter.left, height / 2 + 1)));
}

TEST_F(BlockPane, APollCycleRepaintsOnlyThePartOfAStripThatChanged)
{
    PaneWindow window(&pane);
    window.show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.paints > 0; }));
    pane.setWindow(window.handle());
    std::vector<StripBlock*> strips{addStrip(1, "A"), addStrip(2, "B")};
    {
        const auto guard = pane.lock();
        pane.setBlockOrder({strips.begin(), strips.end()});
    }
    const int width = strips[0]->getWidth();
    // One poll cycle; the region the window repainted for it (empty when it did not paint).
    const auto repaintedBy = [&](const std::function<void()>& change) {
        {
            const auto guard = pane.lock();
            change();
        }
        const int paintsBefore = window.paints;
        pane.onPollCycle();
        if (MessageQueue::instance().pending() == 0)
            return QRegion();
        uitest::pumpPosted();
        EXPECT_TRUE(uitest::pumpUntil([&] { return window.paints > paintsBefore; }));
        return window.region;
    };
    const auto inSecond = [&](const Rect& itemArea) { return QRegion(itemArea.offset(width, 0).toQRect()); };
    repaintedBy([] {});  // laid out: the whole window

    const Rect muteArea = strips[1]->mute->getRect();
    EXPECT_EQ(repaintedBy([&] { strips[1]->mute->setOn(true); }), inSecond(muteArea)) << "a button";
    // The label's text reaches a pixel beyond its rectangle, which is repainted with it.
    const Rect label = strips[1]->text->getRect();
    EXPECT_EQ(repaintedBy([&] { strips[1]->text->setText("C"); }),
              inSecond({label.left, label.top, label.right + 1, label.bottom + 1}))
        << "a label";
    const Rect meterArea = strips[1]->meter->getRect();
    EXPECT_EQ(repaintedBy([&] { strips[1]->meter->setLevels(20.0f, 0.0f); }), inSecond(meterArea)) << "a meter";
    time.clock.advance(40);
    EXPECT_EQ(repaintedBy([] {}), inSecond(meterArea)) << "the meter falling";
    // A moved item leaves a hole where it was: both places are repainted.
    const Rect ledWas = strips[1]->ok->getRect();
    const Rect ledIs = ledWas.offset(0, 100);
    const QRegion moved = repaintedBy([&] { strips[1]->ok->moveTo({ledIs.left, ledIs.top}); });
    EXPECT_TRUE(moved.contains(inSecond(ledWas).boundingRect()));
    EXPECT_TRUE(moved.contains(inSecond(ledIs).boundingRect()));
    EXPECT_FALSE(moved.intersects(QRect(0, 0, width, strips[0]->getHeight()))) << "the first strip";
    // The changed parts of strips side by side are repainted as the rectangle around them.
    const Rect firstMeter = strips[0]->meter->getRect();
    EXPECT_EQ(repaintedBy([&] {
                  strips[0]->meter->setLevels(31.0f, 0.0f);
                  strips[1]->meter->setLevels(31.0f, 0.0f);
              }),
              QRegion(QRect(QPoint(firstMeter.left, firstMeter.top), QPoint(width + meterArea.right - 1, meterArea.bottom - 1))))
        << "two meters side by side";
    // A new background (the focus came) repaints the whole strip.
    const QRegion focused = repaintedBy([&] { strips[1]->solo->setFocus(true); });
    EXPECT_TRUE(((QRegion(strips[1]->getRect().toQRect()) & QRegion(window.rect())) - focused).isEmpty());
    // An item stored anew under the id of another (the count of items stays) is nothing the
    // strip noted: the whole strip is repainted, and the item it replaced is not looked at.
    const QRegion replaced = repaintedBy([&] {
        auto* led = new CLedIndicatorBlock(strips[1]);
        led->setFaces(-1, lb::kClipLedLit, -1, -1);
        led->setOn(true);
        strips[1]->addItem(5, led);
    });
    EXPECT_TRUE(((QRegion(strips[1]->getRect().toQRect()) & QRegion(window.rect())) - replaced).isEmpty());
}

TEST_F(BlockPane, AnLedRepaintsWhenItsHoldEnds)
{
    PaneWindow window(&pane);
    window.show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.paints > 0; }));
    pane.setWindow(window.handle());
    StripBlock* strip = addStrip(1, "A");
    pane.onPollCycle();
    uitest::pumpPosted();
    {
        const auto guard = pane.lock();
        strip->clipLed->setOn(true);
        strip->clipLed->setOn(false);  // a pulse: lit for the hold time
    }
    const std::size_t before = MessageQueue::instance().pending();
    pane.onPollCycle();
    EXPECT_EQ(MessageQueue::instance().pending(), before + 1);
    uitest::pumpPosted();
    pane.onPollCycle();
    EXPECT_EQ(MessageQueue::instance().pending(), before) << "still within the hold";
    time.clock.advance(1000);
    pane.onPollCycle();
    EXPECT_EQ(MessageQueue::instance().pending(), before + 1) << "the hold is over: it shows unlit";
    uitest::pumpPosted();
}

TEST_F(BlockPane, ThePollThreadPostsAndTheWindowPaintsOnTheUserInterfaceThread)
{
    PaneWindow window;
    window.show();
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.paints > 0; }));
    pane.setWindow(window.handle());
    StripBlock* strip = addStrip(1, "A");
    const int paintsBefore = window.paints;

    std::thread poll([&] {
        {
            const auto guard = pane.lock();
            strip->meter->setLevels(25.0f, 0.0f);
            strip->clipLed->setOn(true);
        }
        pane.onPollCycle();
    });
    poll.join();
    EXPECT_EQ(window.paints, paintsBefore);  // posted, not painted
    ASSERT_TRUE(uitest::pumpUntil([&] { return window.paints > paintsBefore; }));
    EXPECT_EQ(window.paintThread, std::this_thread::get_id());
    EXPECT_FLOAT_EQ(strip->meter->getLevel(), 25.0f);
}

TEST_F(BlockPane, PaintsAdvanceTheMetersByTheClockBetweenThem)
{
    StripBlock* strip = addStrip(1, "A");
    const Rect area{0, 0, strip->getWidth(), strip->getHeight()};
    painted(area);
    strip->advanced.clear();
    painted(area);  // the same millisecond
    EXPECT_TRUE(strip->advanced.empty());
    time.clock.advance(40);
    painted(area);
    ASSERT_EQ(strip->advanced.size(), 1u);
    EXPECT_FLOAT_EQ(strip->advanced[0], 0.04f);
}

TEST_F(BlockPane, WithTheirOrderAPaintLooksOnlyAtTheStripsMeetingItsArea)
{
    std::vector<StripBlock*> strips;
    for (uint16_t channel = 1; channel <= 6; ++channel)
        strips.push_back(addStrip(channel, "S", channel % 2 == 0, channel % 3 == 0));
    const int width = strips[0]->getWidth();
    const int height = strips[0]->getHeight();
    // From the middle of the second strip to the middle of the fourth.
    const Rect area{width + width / 2, 0, 3 * width + width / 2, height};
    const QImage everyStrip = painted(area);
    {
        const auto guard = pane.lock();
        pane.setBlockOrder({strips.begin(), strips.end()});
    }
    const auto advancedStrips = [&] {
        std::vector<int> advanced;
        for (size_t n = 0; n < strips.size(); ++n) {
            if (!strips[n]->advanced.empty())
                advanced.push_back(static_cast<int>(n));
            strips[n]->advanced.clear();
        }
        return advanced;
    };
    advancedStrips();
    time.clock.advance(40);
    EXPECT_EQ(painted(area), everyStrip) << "the same picture";
    EXPECT_EQ(advancedStrips(), (std::vector<int>{1, 2, 3})) << "only the strips in the area animate";

    // A strip that came since the order was given: every strip is looked at again.
    strips.push_back(addStrip(7, "T"));
    time.clock.advance(40);
    painted(area);
    EXPECT_EQ(advancedStrips(), (std::vector<int>{0, 1, 2, 3, 4, 5, 6}));
}

TEST_F(BlockPane, APaintOfSeveralPiecesDrawsEachAsAWholePaintAndNoStripBetween)
{
    std::vector<StripBlock*> strips;
    for (uint16_t channel = 1; channel <= 3; ++channel)
        strips.push_back(addStrip(channel, "S", channel == 2, channel == 3));
    {
        const auto guard = pane.lock();
        pane.setBlockOrder({strips.begin(), strips.end()});
    }
    const Rect surface{0, 0, 3 * strips[0]->getWidth(), strips[0]->getHeight()};
    const QImage whole = painted(surface);
    // The meters of the first and the last strip, as a poll cycle asks for them.
    const std::vector<Rect> pieces{strips[0]->meter->getRect().offset(strips[0]->getRect().left, 0),
                                   strips[2]->meter->getRect().offset(strips[2]->getRect().left, 0)};
    QImage image = filledImage(surface.width(), surface.height(), RGB(0, 0, 0));
    {
        Dc dc(&image);
        pane.paint(dc, pieces, 0, 0);
    }
    for (const Rect& piece : pieces)
        for (int y = piece.top; y < piece.bottom; y += 7)
            for (int x = piece.left; x < piece.right; ++x)
                ASSERT_EQ(image.pixel(x, y), whole.pixel(x, y)) << x << "," << y;
    const Rect between = strips[1]->getRect();
    for (int y = between.top; y < between.bottom; y += 11)
        for (int x = between.left; x < between.right; x += 5)
            ASSERT_EQ(pixelAt(image, x, y), RGB(0, 0, 0)) << "the middle strip met no piece: " << x << "," << y;
}

TEST_F(BlockPane, RepaintsOfStripsAllocateNothingOnceTheirLabelsAreLaidOut)
{
    // A poll cycle repaints the meters of the strips in sight many times a second: neither the
    // clip of each piece, nor the pane's background beside and below the strips, nor the items
    // may allocate.
    std::vector<StripBlock*> strips;
    for (uint16_t channel = 1; channel <= 3; ++channel)
        strips.push_back(addStrip(channel, "Strip", channel == 2, channel == 3));
    {
        const auto guard = pane.lock();
        pane.setBlockOrder({strips.begin(), strips.end()});
    }
    const int width = 3 * strips[0]->getWidth();
    const Rect surface{0, 0, width + 30, strips[0]->getHeight() + 20};
    std::vector<Rect> meters;
    for (StripBlock* strip : strips)
        meters.push_back(strip->meter->getRect().offset(strip->getRect().left, 0));

    struct Case {
        const char* name;
        std::function<void()> change;
        std::vector<Rect> areas;
    };
    const std::vector<Case> cases{
        {"the whole surface, nothing changed", [] {}, {surface}},
        {"the whole surface, a button lit and an item focused",
         [&] { strips[0]->solo->setOn(true); strips[2]->mute->setFocus(true); }, {surface}},
        {"the meters, nothing changed", [] {}, meters},
        {"the meters, new levels", [&] { for (StripBlock* s : strips) s->meter->setLevels(25.0f, 0.0f); }, meters},
        {"the meters, falling", [&] { time.clock.advance(40); }, meters},
        {"the meters, one rising again", [&] { strips[1]->meter->setLevels(30.0f, 0.0f); }, meters},
    };
    for (StripBlock* strip : strips)
        strip->advanced.reserve(cases.size());  // the fixture's record of the meters' advances
    QImage image = filledImage(surface.width(), surface.height(), RGB(0, 0, 0));
    Dc dc(&image);
    pane.paint(dc, surface, 0, 0);
    for (const Case& c : cases) {
        c.change();
        const long before = uitest::threadAllocations();
        pane.paint(dc, c.areas, 0, 0);
        EXPECT_EQ(uitest::threadAllocations() - before, 0) << c.name;
    }
    // The meters repainted alone show what a paint of everything shows (the last paint fell on
    // the same millisecond: it drew the meters as they still are).
    EXPECT_EQ(image, painted(surface));
}

TEST_F(BlockPane, RendersStripsSideBySideOverThePaneBackground)
{
    StripBlock* a = addStrip(1, "A");
    StripBlock* b = addStrip(2, "B+C", true, true);
    StripBlock* d = addStrip(4, "Main hall left long name");
    a->meter->setLevels(12.0f, 0.0f);
    b->meter->setLevels(31.0f, 0.0f);
    b->solo->setOn(true);
    d->meter->setLevels(22.0f, 0.0f);
    d->meter->decay(0.2f);  // the bar falls below its peak marker
    d->mute->setFocus(true);
    const int width = 3 * a->getWidth();
    const int height = a->getHeight();
    const Rect area{0, 0, width + 40, height + 20};
    const QImage image = painted(area);

    const std::filesystem::path output = std::filesystem::current_path() / "indicator_output";
    std::filesystem::create_directories(output);
    ASSERT_TRUE(image.save(QString::fromStdString((output / "block_pane.png").string())));

    EXPECT_FALSE(holdsColour(image, kColourKey));
    // Beside and below the strips the pane shows its background: the logo tiled or the colour.
    const QImage logo = getBitmapPool()->getBitmap(0, nullptr);
    const COLORREF beside = pixelAt(image, width + 5, 5);
    const COLORREF below = pixelAt(image, 5, height + 5);
    if (logo.isNull()) {
        EXPECT_EQ(beside, getBitmapPool()->getColor(lb::kPaneColour));
        EXPECT_EQ(below, getBitmapPool()->getColor(lb::kPaneColour));
    } else {
        EXPECT_EQ(beside, toColorref(QColor(logo.pixel((width + 5) % logo.width(), 5 % logo.height()))));
    }
    // Each strip's meter shows from its level's row down; a full bar reaches the top row.
    for (StripBlock* strip : {a, b, d}) {
        const Rect bar = strip->meter->getRect().offset(strip->getRect().left, strip->getRect().top);
        const int column = (bar.left + bar.right) / 2;
        const QImage stripBackground = getBitmapPool()->getBitmap(lb::kStrip, nullptr);
        EXPECT_NE(image.pixel(column, bar.bottom - 1),
                  stripBackground.pixel(column - strip->getRect().left, bar.bottom - 1 - strip->getRect().top));
    }
}

TEST_F(BlockPane, ScrolledPaintShowsThePartOfThePaneUnderTheArea)
{
    StripBlock* a = addStrip(1, "A");
    addStrip(2, "B");
    const int w = a->getWidth();
    const QImage whole = painted({0, 0, 2 * w, a->getHeight()});
    // The second strip alone, scrolled to the left edge of the target.
    const QImage part = painted({w, 0, 2 * w, a->getHeight()}, 0, 0);
    for (QPoint probe : {QPoint(2, 2), QPoint(w / 2, a->getHeight() - 3)})
        EXPECT_EQ(part.pixel(probe), whole.pixel(probe + QPoint(w, 0)));
}

} // namespace
} // namespace ui
