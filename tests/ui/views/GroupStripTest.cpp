// The group strips in the group pane over a real configuration tree: the order of the groups,
// selection, the count signs of an expanded strip, an offline bridge's subnet group, clear solo
// and the poll data's LEDs and meter.
#include "tests/ui/views/support/MeterFixtures.h"

#include <QScrollBar>

#include "VorUzu/model/IUcaChangeNotify.h"
#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CGroupIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"
#include "ui/views/CAmpGroupView.h"

namespace metertest {
namespace {

using ui::CGroupIndicatorBlock;

// Drives the strips of a group pane by polled summaries, mouse clicks and property changes, and
// reads the outcome back from the strips' items, counts and signs. Every test starts from the same
// tree with one user group over two amplifiers. Summaries go in through poll(), or through
// pollCycle() where a test sets the updated flag itself. Property and connection changes need a
// pump() before a strip is read. Signs show only on an expanded strip, so tests that compare them
// expand it first.
class GroupStripTest : public MeterPaneTest<ui::CAmpGroupView> {
protected:
    void SetUp() override
    {
        MeterTree::SetUp();
        // The group is made before the pane is shown, so its strip is there from the start and no
        // configuration change has to be announced for it.
        user = userGroup("Front fill", {channel(amps[0], 1), channel(amps[1], 1)});
        showPane(900, 600);
    }
    void poll(const IMeterDataService::CMDSummary& summary)
    {
        // pollCycle() takes pointers to summaries it may change, so the const argument is copied.
        // The copy lives until the cycle is over.
        IMeterDataService::CMDSummary copy = summary;
        pollCycle({}, {&copy});
    }
    // The skin ids of the signs shown, top to bottom.
    std::vector<int> shownSigns(const PA& group)
    {
        // Pairs of top edge and picture. The loop runs over item ids, whose order need not be the
        // order on screen; a missing or hidden item is skipped.
        std::vector<std::pair<int, int>> shown;
        CGroupIndicatorBlock& s = strip(group);
        for (int id = CGroupIndicatorBlock::ID_FIRST_WARNING_SIGN; id < CGroupIndicatorBlock::ID_FIRST_FAULT_SIGN + 8; ++id)
            if (const ui::CIndicatorItem* sign = s.getItem(id); sign && !sign->isHidden())
                shown.emplace_back(sign->getRect().top, sign->getCurrentFace());
        // Sorting by the top edge first turns id order into top-to-bottom order, so a wrong
        // stacking of the signs fails the comparison too.
        std::sort(shown.begin(), shown.end());
        std::vector<int> faces;
        for (const auto& entry : shown)
            faces.push_back(entry.second);
        return faces;
    }

    PA user;
};

TEST_F(GroupStripTest, TheAllGroupFirstThenSubnetsThenTheOthers)
{
    const PA second = addBridge(2);
    // Made after the user group of SetUp() yet expected before it, so an order by creation would
    // not pass.
    const PA early = userGroup("A early", {});
    doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    view->onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    const std::vector<PA> expected{allGroup(), subnetGroup(bridge), subnetGroup(second), early, user};
    EXPECT_EQ(view->getOrder(), expected);
    // The strips lie edge to edge from 0: widths of 100 and 80 would put the third strip at 180.
    int x = 0;
    for (const PA& group : expected) {
        EXPECT_EQ(strip(group).getOrigin(), QPoint(x, 0));
        x += strip(group).getWidth();
    }
}

TEST_F(GroupStripTest, SelectingLightsTheStripAndItsMembersButton)
{
    EXPECT_FALSE(view->selectGroup(bridge)) << "not a channel group";
    ASSERT_TRUE(view->selectGroup(user));
    EXPECT_TRUE(strip(user).isSelected());
    EXPECT_TRUE(strip(user).getItem(CGroupIndicatorBlock::ID_MEMBERS)->isOn());
    // The button of the selected strip is disabled, so the click below goes to another strip's
    // button.
    EXPECT_TRUE(strip(user).getItem(CGroupIndicatorBlock::ID_MEMBERS)->isDisabled());
    EXPECT_FALSE(strip(allGroup()).isSelected());

    // Members of another strip: the document selects that group (posted, then told to all).
    click(*view, itemCentre(strip(allGroup()), CGroupIndicatorBlock::ID_MEMBERS));
    EXPECT_EQ(doc.getSelection(), allGroup());
}

TEST_F(GroupStripTest, CountSignsOfAnExpandedStrip)
{
    struct Case {
        const char* what;
        uint32_t faults, warnings, matchFaults, matchWarnings;
        std::vector<int> signs;
    };
    // The fault pictures follow 1523 + min(count, 9) - 1: one fault gives 1523, two give 1524,
    // nine and twelve both give 1531. The other kinds have ranges of their own, and a count of
    // zero shows no sign.
    const Case cases[] = {
        {"one fault", 1, 0, 0, 0, {1523}},
        {"twelve faults share the last picture", 12, 0, 0, 0, {1531}},
        {"nine faults", 9, 0, 0, 0, {1531}},
        {"faults, then match faults, then warnings", 2, 3, 4, 5, {1524, 1535, 1543, 1554}},
        {"nothing to show", 0, 0, 0, 0, {}},
    };
    click(*view, itemCentre(strip(user), CGroupIndicatorBlock::ID_EXPAND));
    ASSERT_TRUE(strip(user).isExpanded());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        poll(groupSummary(user, c.faults, c.warnings, c.matchFaults, c.matchWarnings, 10));
        EXPECT_EQ(shownSigns(user), c.signs);
        // The LEDs join both kinds of count: match faults alone are enough to light the fault LED,
        // and match warnings the warning LED.
        EXPECT_EQ(strip(user).getItem(CGroupIndicatorBlock::ID_FAULT)->isOn(), c.faults + c.matchFaults > 0);
        EXPECT_EQ(strip(user).getItem(CGroupIndicatorBlock::ID_WARNING)->isOn(), c.warnings + c.matchWarnings > 0);
    }
    // An expanded strip in sight lays its signs out on every poll cycle, on the poll thread.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const IMeterDataService::CMDSummary summary =
            groupSummary(user, c.faults, c.warnings, c.matchFaults, c.matchWarnings, 10);
        // updateIndicators() is called directly because the count covers the calling thread only.
        // The summary is built before counting starts, and the loop above has already shown every
        // case once.
        const long before = uitest::threadAllocations();
        strip(user).updateIndicators(summary);
        EXPECT_EQ(uitest::threadAllocations() - before, 0);
    }
}

TEST_F(GroupStripTest, ACollapsedStripShowsNoSignsAndExpandingShowsTheStoredOnesAtOnce)
{
    poll(groupSummary(user, 1, 2, 0, 0, 10));
    EXPECT_TRUE(shownSigns(user).empty());
    // No poll comes in between: the signs must come from the counts the collapsed strip stored,
    // one fault (1523) and two warnings (1542).
    strip(user).setExpanded(true, false);
    EXPECT_EQ(shownSigns(user), (std::vector<int>{1523, 1542}));
    strip(user).setExpanded(false, false);
    EXPECT_TRUE(shownSigns(user).empty());
}

TEST_F(GroupStripTest, AnOfflineBridgesSubnetGroupShowsOnlyTheOfflineSign)
{
    const PA subnet = subnetGroup(bridge);
    network.setConnectionState(bridge, 1);
    pump();
    strip(subnet).setExpanded(true, false);
    // The summary carries four faults and two match faults, but the offline state overrides them:
    // the strip counts a single warning and no fault.
    poll(groupSummary(subnet, 4, 0, 2, 0, 12));
    EXPECT_EQ(shownSigns(subnet), std::vector<int>{1514});
    EXPECT_TRUE(strip(subnet).getItem(CGroupIndicatorBlock::ID_WARNING)->isOn());
    EXPECT_FALSE(strip(subnet).getItem(CGroupIndicatorBlock::ID_FAULT)->isOn());
    EXPECT_EQ(strip(subnet).getCounts().warnings, 1u);
    EXPECT_EQ(strip(subnet).getCounts().faults, 0u);

    network.setConnectionState(bridge, 3);
    pump();
    // Back online, the polled counts rule again: four faults give 1523 + 3 = 1526.
    poll(groupSummary(subnet, 4, 0, 0, 0, 12));
    EXPECT_EQ(shownSigns(subnet), std::vector<int>{1526});
}

TEST_F(GroupStripTest, FullScaleLightsTheClipLed)
{
    poll(groupSummary(user, 0, 0, 0, 0, 31));
    EXPECT_TRUE(strip(user).getItem(CGroupIndicatorBlock::ID_CLIP)->isOn());
    poll(groupSummary(user, 0, 0, 0, 0, 30));
    EXPECT_FALSE(strip(user).getItem(CGroupIndicatorBlock::ID_CLIP)->isOn());
    // At least 30 and not exactly 30, since the meter may still be falling from the 31 before.
    EXPECT_GE(static_cast<ui::CVUIndicatorItem*>(strip(user).getItem(CGroupIndicatorBlock::ID_METER))->getLevel(), 30);
}

// Records the values the All group's solo property takes.
// Out of sight a strip may let the meter of an update pass, not its counts: what it let pass
// shows once it is scrolled into sight, with nothing new coming; a strip made again for its
// group takes its group's summary though an earlier strip took the same.
TEST_F(GroupStripTest, AStripOutOfSightKeepsItsCountsAndShowsWhatItLetPassInSight)
{
    // The pane becomes as wide as its first strip, which pushes the user group's strip, further
    // right, past the visible edge.
    view->resize(strip(allGroup()).getWidth(), 600);
    pump();
    const auto outOfSight = [&] {
        return strip(user).getRect().left >= view->scrollPosition().x() + view->clientSize().width();
    };
    ASSERT_TRUE(outOfSight());
    const auto lit = [&](int id) { return strip(user).getItem(id)->isOn(); };
    IMeterDataService::CMDSummary summary = groupSummary(user, 0, 0, 0, 0, 31);
    // With updated false the cycle repeats a summary as nothing new, so only a strip that has not
    // yet taken it has a reason to act.
    const auto cycle = [&](uint32_t faults, uint32_t warnings, int level, bool updated = true) {
        summary = groupSummary(user, faults, warnings, 0, 0, level);
        summary.updated = updated;
        pollCycle({}, {&summary});
    };

    cycle(0, 0, 31);
    EXPECT_TRUE(lit(CGroupIndicatorBlock::ID_CLIP)) << "a strip's first summary";
    cycle(0, 0, 12);
    EXPECT_TRUE(lit(CGroupIndicatorBlock::ID_CLIP)) << "out of sight the meter may lag";
    cycle(2, 0, 12);
    EXPECT_TRUE(lit(CGroupIndicatorBlock::ID_FAULT)) << "a fault is taken at once";
    EXPECT_TRUE(strip(user).hasFault());
    // The changed fault count makes the strip take the whole summary, and with it the level of 12
    // it had let pass.
    EXPECT_FALSE(lit(CGroupIndicatorBlock::ID_CLIP));
    cycle(0, 1, 12);
    EXPECT_FALSE(strip(user).hasFault()) << "a fault gone is taken at once";
    EXPECT_TRUE(strip(user).hasWarning());
    cycle(0, 0, 12);
    EXPECT_FALSE(strip(user).hasWarning());
    cycle(0, 0, 31);
    // The counts are unchanged, so the level of 31 is let pass and the LED stays dark until the
    // strip is scrolled into sight.
    EXPECT_FALSE(lit(CGroupIndicatorBlock::ID_CLIP));

    view->horizontalBar()->setValue(view->horizontalBar()->maximum());
    ASSERT_FALSE(outOfSight());
    cycle(0, 0, 31, false);
    EXPECT_TRUE(lit(CGroupIndicatorBlock::ID_CLIP)) << "the summary it let pass, taken in sight";

    view->horizontalBar()->setValue(0);
    ASSERT_TRUE(outOfSight());
    cycle(3, 0, 12);
    // The configuration change makes the strips anew; the old one had already taken the three
    // faults.
    view->onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    view->resize(strip(allGroup()).getWidth(), 600);
    pump();
    ASSERT_TRUE(outOfSight());
    ASSERT_FALSE(strip(user).hasFault()) << "a new strip";
    cycle(3, 0, 12, false);
    EXPECT_TRUE(strip(user).hasFault()) << "the new strip takes what the one before took";
}

class SoloWrites : public IUcaChangeNotify {
public:
    SoloWrites(CVorUzuFacade& facade, PA group) : m_facade(facade), m_group(group) {}
    void onPropertyChanged(const PA& address, uint32_t) override
    {
        // The value is read back at the time of the notification, so a 1 followed by a 0 is seen
        // as two values only if each write is announced before the next one.
        int value = -1;
        if (address == makePA(m_group, I_SOLO_GRP_IND) && m_facade.getProperty(address, value))
            values.push_back(value);
    }
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}
    std::vector<int> values;

private:
    CVorUzuFacade& m_facade;
    PA m_group;
};

TEST_F(GroupStripTest, ClearSoloWritesOneThenZeroOnEveryClick)
{
    const PA all = allGroup();
    // One soloed channel gives the first click something to clear; the second click finds none and
    // must write the same pair.
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(channel(amps[0], 3), I_SOLO_IND), 1));
    SoloWrites writes(doc.getFacade(), all);
    network.subscribe(&writes, all);
    click(*view, itemCentre(strip(all), CGroupIndicatorBlock::ID_CLEAR_SOLO));
    click(*view, itemCentre(strip(all), CGroupIndicatorBlock::ID_CLEAR_SOLO));
    // The network was given a pointer to a local object, so it is unsubscribed before that object
    // goes away.
    network.unsubscribeAll(&writes);
    EXPECT_EQ(writes.values, (std::vector<int>{1, 0, 1, 0}));
    // Starts at -1 so that a failed read cannot pass for a cleared solo.
    int soloed = -1;
    doc.getFacade().getProperty(makePA(channel(amps[0], 3), I_SOLO_IND), soloed);
    EXPECT_EQ(soloed, 0);
}

TEST_F(GroupStripTest, MuteClickReachesTheGroupAndFollowsIt)
{
    click(*view, itemCentre(strip(user), CGroupIndicatorBlock::ID_MUTE));
    int muted = 0;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(user, I_MUTE_GRP_IND), muted));
    EXPECT_EQ(muted, 1);
    EXPECT_TRUE(strip(user).getItem(CGroupIndicatorBlock::ID_MUTE)->isOn());
    // Written through the facade and not by a click, so the button can go dark only by following
    // the property.
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(user, I_MUTE_GRP_IND), 0));
    pump();
    EXPECT_FALSE(strip(user).getItem(CGroupIndicatorBlock::ID_MUTE)->isOn());
}

TEST_F(GroupStripTest, ALabelChangeReachesItsStripAndNoOther)
{
    // A channel outside the user group, whose members are the first channels of the two
    // amplifiers; its label must not end up on the group's strip.
    const PA label = makePA(channel(amps[1], 8), I_CANVAS_LABEL);
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(user, I_CANVAS_LABEL), CSTLString("Renamed")));
    ASSERT_TRUE(doc.getFacade().setProperty(label, CSTLString("Elsewhere")));
    pump();
    auto text = [this](const PA& group) {
        return static_cast<ui::CTextIndicatorBlock*>(strip(group).getItem(CGroupIndicatorBlock::ID_LABEL))->getText();
    };
    EXPECT_EQ(text(user), "Renamed");
    EXPECT_NE(text(allGroup()), "Renamed");
}

} // namespace
} // namespace metertest
