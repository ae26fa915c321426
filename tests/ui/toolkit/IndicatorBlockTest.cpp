// Indicator blocks: layout from the skin, the focused background, hit-testing on the edges,
// input routed to the right item, owned items and tool tips shared by the blocks of a window.
#include <functional>

#include <gtest/gtest.h>

#include <QWidget>

#include "tests/ui/toolkit/support/IndicatorFixtures.h"
#include "ui/platform/Dc.h"
#include "ui/platform/ToolTips.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CIconIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"

namespace ui {
namespace {

using namespace ui::test;
namespace lb = ui::test::lightblue;

// Sets up a block with a mute and a solo button from the light blue skin at (200, 40) and checks
// its layout, focus, hit-testing, input, item ownership and tool tips. Item rectangles are
// relative to the block, while input, hit tests and tool tips use window coordinates, so the cases
// add the block's origin first. The block owns its items and deletes one when another takes its
// id, after which a pointer kept to the old item must not be used. Finished clicks and key presses
// are collected in the events of the RecordingBlock.
class IndicatorBlock : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The skin comes first because the background and the faces are taken from it. A failed
        // ASSERT in SetUp keeps the test body from running.
        ASSERT_TRUE(uitest::loadLightBlue());
        ASSERT_TRUE(block.setBackground(lb::kStrip, lb::kStripSelected));
        block.moveTo({200, 40});
        mute = new CButtonIndicatorBlock(&block);
        mute->setFaces(-1, lb::kMuteLit, lb::kMuteDisabled, lb::kMuteDisabled);
        block.addItem(3, mute);
        solo = new CButtonIndicatorBlock(&block);
        solo->setFaces(-1, lb::kSoloLit, lb::kSoloDisabled, lb::kSoloDisabled);
        block.addItem(2, solo);
    }
    // A window point inside the item.
    QPoint inside(const CIndicatorItem& item) const
    {
        return block.getOrigin() + QPoint(item.getRect().left + 1, item.getRect().top + 1);
    }

    RecordingBlock block;
    // Not owned here: the block deletes its items, so a case that puts a new item under id 3 has
    // to fetch this pointer again.
    CButtonIndicatorBlock* mute = nullptr;
    CButtonIndicatorBlock* solo = nullptr;
};

TEST_F(IndicatorBlock, TakesItsSizeFromTheBackgroundAndKeepsItWhenMoved)
{
    Rect strip;
    // The second argument receives the rectangle the skin gives this picture, which the block
    // should take over.
    getBitmapPool()->getBitmap(lb::kStripSelected, &strip);
    EXPECT_EQ(block.getWidth(), strip.width());
    EXPECT_EQ(block.getHeight(), strip.height());
    EXPECT_EQ(block.getOrigin(), QPoint(200, 40));
    block.layout();  // the skin's rectangle again, the items in place
    EXPECT_EQ(block.getOrigin(), QPoint(strip.left, strip.top));
    RecordingBlock bare;
    EXPECT_FALSE(bare.setBackground(-1, -1));
}

TEST_F(IndicatorBlock, DrawsTheFocusedBackgroundOnlyWhileAnItemHasTheFocus)
{
    const QImage normal = getBitmapPool()->getBitmap(lb::kStrip, nullptr);
    const QImage focused = getBitmapPool()->getBitmap(lb::kStripSelected, nullptr);
    // A point where the two backgrounds differ and no item lies.
    std::optional<QPoint> probe;
    // A hit test of 0 means inside the block but on no item, so no button can cover the probed
    // pixel.
    for (int y = 0; y < normal.height() && !probe; ++y)
        for (int x = 0; x < normal.width() && !probe; ++x)
            if (normal.pixel(x, y) != focused.pixel(x, y) && block.hitTest(block.getOrigin() + QPoint(x, y)) == 0)
                probe = QPoint(x, y);
    // Stops here if the two backgrounds do not differ at any free point; the probe is dereferenced
    // below.
    ASSERT_TRUE(probe);
    const auto drawnAtProbe = [&] {
        // The block draws at its place in the window, not at (0, 0), so the image must reach to
        // its right and bottom edge and the probe is read relative to its origin.
        QImage image = filledImage(block.getRect().right, block.getRect().bottom, RGB(0, 0, 0));
        Dc dc(&image);
        block.draw(dc, 0, 0);
        return image.pixel(block.getOrigin() + *probe);
    };
    EXPECT_EQ(drawnAtProbe(), normal.pixel(*probe));
    mute->setFocus(true);
    EXPECT_EQ(drawnAtProbe(), focused.pixel(*probe));
    solo->setFocus(true);  // the focus moves, one item holds it
    EXPECT_FALSE(mute->hasFocus());
    EXPECT_TRUE(block.anyItemFocused());
    // One call is enough to bring the normal background back, as the focus moved from mute to solo
    // and was not held twice.
    block.killItemFocus();
    EXPECT_EQ(drawnAtProbe(), normal.pixel(*probe));
}

TEST_F(IndicatorBlock, TheBlockHoldsNoFocusOnceItsItemLostItAnyWay)
{
    // The order matters: the last way replaces the item under id 3 and so deletes the one mute
    // points to, which the first way still uses.
    const struct {
        const char* way;
        std::function<void()> loseIt;
    } cases[] = {
        {"the item lets it go", [&] { mute->setFocus(false); }},
        {"the flags are cleared", [&] { block.clearFocusFlags(); }},
        {"the block kills it", [&] { block.killItemFocus(); }},
        {"another item takes its id", [&] { block.addItem(3, new CButtonIndicatorBlock(&block)); }},
    };
    for (const auto& c : cases) {
        // Fetched by id in each round. The cast holds because only CButtonIndicatorBlock items are
        // put under id 3.
        auto* holder = static_cast<CButtonIndicatorBlock*>(block.getItem(3));
        holder->setFocus(true);
        ASSERT_TRUE(block.anyItemFocused()) << c.way;
        c.loseIt();
        EXPECT_FALSE(block.anyItemFocused()) << c.way;
    }
    // Another item's focus going leaves the holder's alone.
    mute = static_cast<CButtonIndicatorBlock*>(block.getItem(3));
    mute->setFocus(true);
    block.addItem(2, new CButtonIndicatorBlock(&block));
    EXPECT_TRUE(block.anyItemFocused());
}

TEST_F(IndicatorBlock, TheFocusedIconLightsWithTheBlock)
{
    auto* icon = new CIconIndicatorBlock(&block);
    icon->setFaces(-1, lb::kFocusedIcon, -1, -1);
    block.addItem(1, icon);
    QImage image = filledImage(block.getRect().right, block.getRect().bottom, RGB(0, 0, 0));
    Dc dc(&image);
    block.draw(dc, 0, 0);
    EXPECT_FALSE(icon->isOn());
    // The focus goes to the button, not to the icon; the icon has to follow the block, and its
    // state is read after the next draw.
    mute->setFocus(true);
    block.draw(dc, 0, 0);
    EXPECT_TRUE(icon->isOn());
}

TEST_F(IndicatorBlock, HitTestCountsBothEdgesOfBlockAndItem)
{
    const Rect r = block.getRect();
    // Moves the item's rectangle from block to window coordinates, which hitTest expects.
    const Rect m = mute->getRect().offset(r.left, r.top);
    // -1 is outside the block, 0 is the block without an item, and any other result is the item's
    // id. The edges belong to the area: with the block's left at 200, x = 200 gives 0 and x = 199
    // gives -1. One pixel left of mute is still the block, so it gives 0.
    const struct {
        QPoint point;
        int expected;
    } cases[] = {
        {{r.left, r.top}, 0},          {{r.right, r.bottom}, 0},        {{r.right + 1, r.top}, -1},
        {{r.left, r.bottom + 1}, -1},  {{r.left - 1, r.top}, -1},       {{m.left, m.top}, 3},
        {{m.right, m.bottom}, 3},      {{m.left - 1, m.top}, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(block.hitTest(c.point), c.expected) << c.point.x() << "," << c.point.y();
}

TEST_F(IndicatorBlock, MouseGoesToTheFirstItemThatTakesItKeysOnlyToTheFocusedOne)
{
    EXPECT_TRUE(block.onLButtonDown(0, inside(*mute)));
    EXPECT_TRUE(mute->isOn());
    EXPECT_FALSE(solo->isOn());
    EXPECT_TRUE(block.onLButtonUp(0, inside(*mute)));
    // The press alone only lights the button; the event is there after press and release, and the
    // click has also given mute the focus that the keys below rely on.
    ASSERT_EQ(block.events.size(), 1u);
    EXPECT_EQ(block.events[0], mute);
    EXPECT_TRUE(mute->hasFocus());

    // No position comes with a key, so it goes to mute as the item with the focus; the press turns
    // it on and the release adds the second event.
    EXPECT_TRUE(block.onKeyDown(VK_SPACE, 1, 0));
    EXPECT_TRUE(mute->isOn());
    EXPECT_FALSE(solo->isOn());
    EXPECT_TRUE(block.onKeyUp(VK_SPACE, 1, 0));
    EXPECT_EQ(block.events.size(), 2u);

    block.killItemFocus();
    EXPECT_FALSE(block.onKeyDown(VK_SPACE, 1, 0));  // no item has the focus
    // With the origin at (200, 40) this is (195, 35), outside the block.
    EXPECT_FALSE(block.onLButtonDown(0, block.getOrigin() + QPoint(-5, -5)));
}

TEST_F(IndicatorBlock, DisabledInputReachesNoItem)
{
    // Given the focus first, so that the refused key is due to the disabled input and not to a
    // missing focus.
    mute->setFocus(true);
    EXPECT_TRUE(block.setInputDisabled(true));
    EXPECT_FALSE(block.onLButtonDown(0, inside(*mute)));
    EXPECT_FALSE(block.onLButtonDblClk(0, inside(*mute)));
    EXPECT_FALSE(block.onKeyDown(VK_SPACE, 1, 0));
    EXPECT_FALSE(mute->isOn());
    EXPECT_TRUE(block.events.empty());
    block.setInputDisabled(false);
    // The same press that was refused above is taken again, so disabling leaves nothing behind.
    EXPECT_TRUE(block.onLButtonDown(0, inside(*mute)));
}

// An item that reports its end.
class WatchedItem : public CIndicatorItem {
public:
    // Keeps a reference to the flag, which therefore has to outlive the item.
    WatchedItem(CIndicatorBlock* owner, bool& deleted) : CIndicatorItem(owner), m_deleted(deleted) {}
    ~WatchedItem() override { m_deleted = true; }

private:
    bool& m_deleted;
};

TEST_F(IndicatorBlock, AnItemUnderATakenIdReplacesAndDeletesTheEarlierOne)
{
    // Declared outside the inner scope, because the second flag is read after the owner and its
    // items are gone.
    bool firstDeleted = false;
    bool secondDeleted = false;
    {
        RecordingBlock owner;
        EXPECT_FALSE(owner.addItem(5, new WatchedItem(&owner, firstDeleted)));  // no tool tips: false, kept
        auto* second = new WatchedItem(&owner, secondDeleted);
        owner.addItem(5, second);
        EXPECT_TRUE(firstDeleted);
        EXPECT_EQ(owner.getItem(5), second);
        // The item learns its id from addItem; it was not given one when it was made.
        EXPECT_EQ(second->getId(), 5);
        EXPECT_FALSE(secondDeleted);
    }
    // The replacing item lives until the block itself is destroyed.
    EXPECT_TRUE(secondDeleted);
}

TEST_F(IndicatorBlock, LedHoldTimeReachesEveryLed)
{
    auto* ok = new CLedIndicatorBlock(&block);
    auto* clip = new CLedIndicatorBlock(&block);
    block.addItem(4, ok);
    block.addItem(5, clip);
    EXPECT_TRUE(block.setLedHoldTime(1.5f));
    EXPECT_FLOAT_EQ(static_cast<float>(ok->getHoldTime()), 1.5f);
    EXPECT_FLOAT_EQ(static_cast<float>(clip->getHoldTime()), 1.5f);
    // 11 seconds is refused and the LEDs keep the 1.5 set before.
    EXPECT_FALSE(block.setLedHoldTime(11.0f));
    EXPECT_FLOAT_EQ(static_cast<float>(clip->getHoldTime()), 1.5f);
    RecordingBlock noLeds;
    // The same value succeeds on a block without LEDs, as there is none to refuse it.
    EXPECT_TRUE(noLeds.setLedHoldTime(11.0f));
}

TEST_F(IndicatorBlock, ToolTipsOfBlocksSideBySideStayApart)
{
    QWidget window;
    ToolTips tips(window);
    EXPECT_FALSE(mute->setToolTip("Mute"));  // no table yet
    RecordingBlock next;
    next.setBackground(lb::kStrip, lb::kStripSelected);
    // Starts where the first block's width ends, at the same height, and uses the same item id 3,
    // so the tips must be told apart by block as well as by id.
    next.moveTo({200 + block.getWidth(), 40});
    auto* nextMute = new CButtonIndicatorBlock(&next);
    nextMute->setFaces(-1, lb::kMuteLit, lb::kMuteDisabled, lb::kMuteDisabled);
    next.addItem(3, nextMute);
    // The items were added before the table: creating it registers them.
    ASSERT_TRUE(block.createToolTip(&tips));
    ASSERT_TRUE(next.createToolTip(&tips));
    EXPECT_TRUE(mute->setToolTip("Mute A"));
    EXPECT_TRUE(nextMute->setToolTip("Mute B"));
    EXPECT_EQ(tips.tipAt(inside(*mute)), "Mute A");
    EXPECT_EQ(tips.tipAt(next.getOrigin() + QPoint(nextMute->getRect().left + 1, nextMute->getRect().top + 1)),
              "Mute B");
    // Moving the block moves its tools.
    block.moveTo({0, 300});
    // inside() works from the new origin, so the tip has to be found at the new place.
    EXPECT_EQ(tips.tipAt(inside(*mute)), "Mute A");
    // Without a table there is nothing to register with, and the call reports false.
    EXPECT_FALSE(block.createToolTip(nullptr));
}

} // namespace
} // namespace ui
