// The channel strip in its pane over a real configuration tree: it follows mute and solo set
// elsewhere, a click sets the model through the facade and shows what the model took, the poll
// data lights its LEDs and moves its meter, and it greys out while online for the second
// channel of a physically bridged pair.
#include "tests/ui/views/support/MeterFixtures.h"

#include "VorUzu/ChannelStatusWords.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"
#include "ui/views/CAmpChView.h"

#include <QScrollBar>

#include <deque>
#include <functional>

namespace metertest {
namespace {

using ui::CChIndicatorBlock;
using I = CChannelIndicatorWord;
using W = CChannelStatusWord;

// A pane showing the strips of all channels, with access to a strip's items by address and id.
// item() dereferences what it finds, so the address must have a strip and the strip an item with
// that id.
class ChannelStripTest : public MeterPaneTest<ui::CAmpChView> {
protected:
    // The tree and its connections are ready before the pane is shown, and the group is selected
    // last, because that is what gives the pane its strips.
    void SetUp() override
    {
        MeterTree::SetUp();
        // The amplifiers report online: a strip of one that is not shows it offline, whatever
        // poll data it is handed.
        setConnections(2);
        showPane(900, 400);
        ASSERT_TRUE(view->selectGroup(allGroup()));
    }
    ui::CIndicatorItem& item(const PA& address, int id) { return *strip(address).getItem(id); }
    bool lit(const PA& address, int id) { return item(address, id).isOn(); }
    // Only pointers to the records are passed on, so the records must live until pollCycle has
    // returned. The summaries stay empty.
    void poll(const std::vector<ChannelRecord*>& records)
    {
        std::vector<IMeterDataService::CMDValue*> values;
        for (ChannelRecord* record : records)
            values.push_back(&record->value);
        pollCycle(values, {});
    }
    bool setInt(const PA& node, int index, int value) { return doc.getFacade().setProperty(makePA(node, index), value); }
};

TEST_F(ChannelStripTest, OneStripPerChannelOfTheGroupSideBySide)
{
    // The guard is held as long as the blocks are being read.
    const auto guard = view->lock();
    ASSERT_EQ(view->blocks().size(), 16u);
    int x = 0;
    for (const auto& entry : view->blocks()) {
        // x is the sum of the widths so far, so the strips must touch without gap or overlap and
        // the total width must equal the final sum.
        EXPECT_EQ(entry.second->getOrigin(), QPoint(x, 0));
        x += entry.second->getWidth();
    }
    EXPECT_EQ(view->totalSize().width(), x);
}

TEST_F(ChannelStripTest, AGroupOfManyChannelsGetsItsStripsATurnAtATimeInAddressOrder)
{
    // Amplifiers are added until the channels outnumber one turn. If a turn made 64 strips, the
    // ninth amplifier would end the loop with 72 channels.
    while (amps.size() * 8 <= ui::CAmpChView::kStripsPerTurn)
        amps.push_back(addAmp(bridge));
    // Set again so that the amplifiers just added report online too.
    setConnections(2);
    const size_t channels = amps.size() * 8;
    // The pane is made anew, so that its first turn starts with the full set of channels.
    view->destroyWindow();
    showPane(900, 400);
    ASSERT_TRUE(view->selectGroup(allGroup()));
    const PA last = channel(amps.back(), 8);
    {
        // The inner block ends the lock before pump(), which lets the remaining turns run.
        const auto guard = view->lock();
        EXPECT_EQ(view->blocks().size(), ui::CAmpChView::kStripsPerTurn) << "the first turn's strips";
        EXPECT_EQ(view->findStrip(last), nullptr);
        EXPECT_NE(view->findStrip(channel(amps[0], 1)), nullptr) << "the lowest addresses first";
    }
    // The channel has no strip yet, so this record must be passed over without harm.
    ChannelRecord early(last, indicatorWord(5, I::FAULT));
    poll({&early});  // nothing to take it yet

    pump();
    {
        const auto guard = view->lock();
        ASSERT_EQ(view->blocks().size(), channels);
        int x = 0;
        for (const auto& entry : view->blocks()) {
            EXPECT_EQ(entry.second->getOrigin(), QPoint(x, 0)) << "placed after the strips before it";
            x += entry.second->getWidth();
        }
        EXPECT_EQ(view->totalSize().width(), x);
    }
    // The same content is sent once more, since the earlier record came before the strip existed.
    ChannelRecord fault(last, indicatorWord(5, I::FAULT));
    poll({&fault});
    EXPECT_TRUE(lit(last, CChIndicatorBlock::ID_FAULT)) << "a strip made later takes its records";

    // A group chosen while strips were still to come starts over with its own.
    view->selectGroup(subnetGroup(bridge));
    // Both groups hold the same channels, so work left over from an abandoned choice would show as
    // more blocks than channels. No pump runs between the choices, which leaves the strips of each
    // still to come.
    view->selectGroup(allGroup());
    view->selectGroup(subnetGroup(bridge));
    pump();
    const auto guard = view->lock();
    EXPECT_EQ(view->blocks().size(), channels);
}

TEST_F(ChannelStripTest, FollowsMuteAndSoloSetElsewhere)
{
    const PA first = channel(amps[0], 1);
    const PA other = channel(amps[1], 3);
    // The write goes to the model and not through the strip, so the button can only light by
    // following the model's change.
    ASSERT_TRUE(setInt(first, I_MUTE_IND, 1));
    pump();
    EXPECT_TRUE(lit(first, CChIndicatorBlock::ID_MUTE));
    EXPECT_FALSE(lit(other, CChIndicatorBlock::ID_MUTE));

    ASSERT_TRUE(setInt(other, I_SOLO_IND, 1));
    pump();
    EXPECT_TRUE(lit(other, CChIndicatorBlock::ID_SOLO));
    // Another channel's solo mutes this one: its mute button shows the muted-by-others face.
    EXPECT_EQ(item(first, CChIndicatorBlock::ID_MUTE).getCurrentFace(), 3545);
    bool soloActive = false;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), soloActive));
    ASSERT_TRUE(soloActive);
    // This channel has no mute of its own: its button is off but shows 3544. The first channel is
    // muted itself as well as by the solo, and shows 3545 instead.
    ui::CIndicatorItem& unsoloedMute = item(channel(amps[0], 2), CChIndicatorBlock::ID_MUTE);
    EXPECT_FALSE(unsoloedMute.isOn());
    EXPECT_EQ(unsoloedMute.getCurrentFace(), 3544) << "muted by another channel's solo";

    // With both values taken back, neither button may stay lit.
    ASSERT_TRUE(setInt(first, I_MUTE_IND, 0));
    ASSERT_TRUE(setInt(other, I_SOLO_IND, 0));
    pump();
    EXPECT_FALSE(lit(first, CChIndicatorBlock::ID_MUTE));
    EXPECT_FALSE(lit(other, CChIndicatorBlock::ID_SOLO));
}

// The solo reset going online clears every solo, which changes the mute and solo buttons of
// every strip; the strips out of sight show it only when they come into sight, and must then
// show the model as it is, as those in sight do at once.
TEST_F(ChannelStripTest, AfterTheSoloResetStripsInSightAndScrolledIntoSightShowTheModel)
{
    const PA soloed = channel(amps[0], 1);
    const PA inSight = channel(amps[0], 2);
    const PA mutedFar = channel(amps[1], 8);
    const PA far = channel(amps[1], 7);
    // The view is not scrolled yet, so a strip's position can be compared with the client width
    // directly.
    ASSERT_LT(strip(inSight).getRect().right, view->clientSize().width()) << "in sight";
    ASSERT_GE(strip(far).getRect().left, view->clientSize().width()) << "out of sight";
    ASSERT_TRUE(setInt(mutedFar, I_MUTE_IND, 1));
    ASSERT_TRUE(setInt(soloed, I_SOLO_IND, 1));
    pump();
    // Makes sure that the solo's effect was really on show; without it the checks after the reset
    // would prove nothing.
    ASSERT_EQ(item(inSight, CChIndicatorBlock::ID_MUTE).getCurrentFace(), 3544) << "muted by the solo";

    doc.getFacade().resetSolos();
    pump();
    // Starts with the opposite of the expected value, so that a read that left it alone could not
    // pass.
    bool soloActive = true;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), soloActive));
    ASSERT_FALSE(soloActive);

    struct Case {
        const char* strip;
        PA address;
        bool scrolledIn;
        bool muted;
    };
    // Only the strip muted by itself may still show a mute afterwards, because the reset takes
    // away solos and not mutes.
    const Case cases[] = {
        {"the strip that was soloed", soloed, false, false},
        {"a strip muted by that solo", inSight, false, false},
        {"a strip out of sight, muted by that solo", far, true, false},
        {"a strip out of sight, muted by itself", mutedFar, true, true},
    };
    // The first pass checks the strips in sight, the second scrolls to the end and checks the
    // others. Nothing is pumped after the scroll, so a strip must be right as soon as it comes
    // into sight.
    for (const bool scrolled : {false, true}) {
        if (scrolled)
            view->horizontalBar()->setValue(view->horizontalBar()->maximum());
        for (const Case& c : cases) {
            if (c.scrolledIn != scrolled)
                continue;
            SCOPED_TRACE(c.strip);
            // Together the two assertions say that the strip overlaps the visible range, which
            // runs from the scroll position over the client width.
            ASSERT_LT(strip(c.address).getRect().left, view->scrollPosition().x() + view->clientSize().width());
            ASSERT_GE(strip(c.address).getRect().right, view->scrollPosition().x());
            EXPECT_FALSE(lit(c.address, CChIndicatorBlock::ID_SOLO));
            EXPECT_NE(item(c.address, CChIndicatorBlock::ID_SOLO).getCurrentFace(), 3522) << "soloed through a group";
            EXPECT_EQ(lit(c.address, CChIndicatorBlock::ID_MUTE), c.muted);
            EXPECT_NE(item(c.address, CChIndicatorBlock::ID_MUTE).getCurrentFace(), 3544) << "muted by a solo";
        }
    }
}

// The strip hears its own channel and its amplifier's connection state, and its pane the root's
// solo-active value, and no other change of the tree: each change it acts on still reaches it, and a change
// of its own channel that is neither mute nor solo still refreshes the rest of it.
TEST_F(ChannelStripTest, ShowsEachChangeItActsOn)
{
    const PA target = channel(amps[0], 1);
    auto face = [this, target](int id) { return item(target, id).getCurrentFace(); };
    auto setConnectionState = [this](int state) { network.setConnectionState(amps[0], state); };
    struct Case {
        const char* change;
        std::function<bool()> apply;
        std::function<void()> check;
    };
    // The changes add up, as none is taken back. The order matters: the group's solo must not give
    // the mute button face 3544, and the group's mute in the next case then does.
    const Case cases[] = {
        {"its label",
         [&] { return doc.getFacade().setProperty(makePA(target, I_CANVAS_LABEL), CSTLString("Left fill")); },
         [&] {
             EXPECT_EQ(static_cast<ui::CTextIndicatorBlock&>(item(target, CChIndicatorBlock::ID_LABEL)).getText(),
                       "Left fill");
         }},
        {"a solo of a group it is in",
         [&] { return setInt(allGroup(), I_SOLO_GRP_IND, 1); },
         [&] {
             EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_SOLO));
             // The button itself is off, because the channel has no solo of its own; only the face
             // tells of the group's.
             EXPECT_EQ(face(CChIndicatorBlock::ID_SOLO), 3522) << "soloed through its group";
             EXPECT_NE(face(CChIndicatorBlock::ID_MUTE), 3544) << "its own solo mutes it not";
         }},
        {"a mute of a group it is in",
         [&] { return setInt(userGroup("Fills", {target}), I_MUTE_GRP_IND, 1); },
         [&] {
             EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_MUTE));
             EXPECT_EQ(face(CChIndicatorBlock::ID_MUTE), 3544) << "muted through its group";
         }},
        {"its amplifier's connection lost while online",
         [&] {
             // Setting the state gives no result to pass on, so the case reports success itself.
             setConnectionState(1);
             return true;
         },
         [&] {
             EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_WARNING));
             EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_OK));
         }},
    };
    // Online with its amplifier connected first, so that what the switch itself refreshes is done
    // before the first change.
    setConnectionState(2);
    setOnline(true);
    pump();
    // The warning must be off at the start, or the last case would pass without its change.
    ASSERT_FALSE(lit(target, CChIndicatorBlock::ID_WARNING));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        ASSERT_TRUE(c.apply());
        // Changes reach the strip by way of posted work, so each check has to wait for the pump.
        pump();
        c.check();
    }
}

TEST_F(ChannelStripTest, ClickingMuteSetsTheModelAndShowsWhatItTook)
{
    const PA target = channel(amps[1], 4);
    // The click is followed by no pump: model and button must both have changed when it returns.
    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_MUTE));
    int muted = 0;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(target, I_MUTE_IND), muted));
    EXPECT_EQ(muted, 1);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_MUTE));

    // Soloing must not disturb the mute just set, which the next click then takes off again.
    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_SOLO));
    int soloed = 0;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(target, I_SOLO_IND), soloed));
    EXPECT_EQ(soloed, 1);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_SOLO));

    // A second click on the same button turns the value from 1 back to 0.
    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_MUTE));
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(target, I_MUTE_IND), muted));
    EXPECT_EQ(muted, 0);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_MUTE));
}

TEST_F(ChannelStripTest, AClickTheModelRefusesLeavesTheButtonAsTheModelIs)
{
    // The device leaves the model behind the view's back: every write to its channels fails.
    const PA target = channel(amps[1], 2);
    // The point is taken while the device is still there, so the click does not depend on the
    // strip after the removal.
    const QPoint mute = itemCentre(strip(target), CChIndicatorBlock::ID_MUTE);
    ASSERT_TRUE(network.removeDevice(amps[1]));
    click(*view, mute);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_MUTE));
}

TEST_F(ChannelStripTest, PollDataLightsTheLedsAndMovesTheMeter)
{
    struct Case {
        const char* what;
        uint32_t indicator;
        uint32_t status;
        bool ok, fault, warning, clip;
        int level;
    };
    // OK is expected only where neither a fault nor a warning is set. Of the levels just 31 may
    // light the clip LED; 30 is the nearest below it, and 8 guards against reading a bit of the
    // level as a flag.
    const Case cases[] = {
        {"quiet and healthy", indicatorWord(0), 0, true, false, false, false, 1},
        {"level 20", indicatorWord(20), 0, true, false, false, false, 20},
        {"fault", indicatorWord(5, I::FAULT), W::TEMP_FAULT, false, true, false, false, 5},
        {"switch mismatch is a fault", indicatorWord(5, I::DIP_FAULT), 0, false, true, false, false, 5},
        {"warning", indicatorWord(5, I::WARNING), W::POWER_WARNING, false, false, true, false, 5},
        {"switch difference is a warning", indicatorWord(5, I::DIP_WARNING), 0, false, false, true, false, 5},
        {"full scale clips", indicatorWord(31), 0, true, false, false, true, 31},
        {"level 8 sets bit 8 and does not clip", indicatorWord(8), 0, true, false, false, false, 8},
        {"level 30 does not clip", indicatorWord(30), 0, true, false, false, false, 30},
    };
    const PA target = channel(amps[0], 5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ChannelRecord record(target, c.indicator, c.status);
        poll({&record});
        CChIndicatorBlock& s = strip(target);
        // The cast is unchecked and relies on the item with ID_METER being a CVUIndicatorItem.
        auto* meter = static_cast<ui::CVUIndicatorItem*>(s.getItem(CChIndicatorBlock::ID_METER));
        EXPECT_EQ(lit(target, CChIndicatorBlock::ID_OK), c.ok);
        EXPECT_EQ(lit(target, CChIndicatorBlock::ID_FAULT), c.fault);
        EXPECT_EQ(lit(target, CChIndicatorBlock::ID_WARNING), c.warning);
        EXPECT_EQ(lit(target, CChIndicatorBlock::ID_CLIP), c.clip);
        // The item is usable exactly when there is something to report, so disabled has to equal
        // OK.
        EXPECT_EQ(s.getItem(CChIndicatorBlock::ID_EXPAND_FW)->isDisabled(), c.ok);
        // A lower bound, which also covers the quiet case: level 0 still has to give at least 1.
        EXPECT_GE(meter->getLevel(), static_cast<float>(c.level));
        // Clears the level for the next case; a 20 left over from the second would satisfy the 5
        // expected in the third.
        meter->reset();
    }
}

TEST_F(ChannelStripTest, OnlyFreshRecordsReachTheStrip)
{
    const PA target = channel(amps[0], 6);
    // The last argument marks the record as not fresh. Even the OK LED stays dark, which shows
    // that nothing of the record was taken.
    ChannelRecord stale(target, indicatorWord(3, I::FAULT), 0, false);
    poll({&stale});
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_FAULT));
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_OK));
}

TEST_F(ChannelStripTest, AStripOutOfSightTakesFaultsAtOnceAndItsMeterWhenScrolledIntoSight)
{
    const PA target = channel(amps[1], 8);
    ASSERT_GE(strip(target).getRect().left, view->clientSize().width()) << "out of sight";
    const auto cycle = [&](uint32_t word, bool fresh) {
        ChannelRecord record(target, word, 0, fresh);
        poll({&record});
    };
    // The strip has taken no record yet, so even out of sight it takes this one whole, clip
    // included.
    cycle(indicatorWord(31), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "a strip's first record";
    // Level 12 does not clip, so the LED still being lit shows that this record was passed over:
    // only the meter had changed.
    cycle(indicatorWord(12), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "out of sight the meter may lag";
    // The warning is a change of flags, so the record is taken whole and its level 12 puts out the
    // clip LED.
    cycle(indicatorWord(12, I::WARNING), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_WARNING)) << "a warning is taken at once";
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP));
    // The flags are as before and only the level rises to 31, so this record is passed over again.
    cycle(indicatorWord(31, I::WARNING), true);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP));

    view->horizontalBar()->setValue(view->horizontalBar()->maximum());
    ASSERT_LT(strip(target).getRect().left, view->scrollPosition().x() + view->clientSize().width()) << "in sight";
    // Nothing fresh arrives in this cycle, so the clip LED can only light from the level 31 passed
    // over before.
    cycle(indicatorWord(31, I::WARNING), false);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "the record it let pass, taken in sight";
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_WARNING));
}

// With the set's runs a cycle passes by a run out of sight whose flags did not move; what the
// strips there let pass must still reach them: a first record that came stale, the meter
// when they come into sight, and faults after the set's runs were made again.
TEST_F(ChannelStripTest, AStripOutOfSightInAStillRunStillTakesWhatItLetPass)
{
    const PA neighbour = channel(amps[1], 7);
    const PA target = channel(amps[1], 8);
    ASSERT_GE(strip(neighbour).getRect().left, view->clientSize().width()) << "out of sight";
    // The counters live outside the cycle because the runs hold pointers to them. A cycle between
    // whose predecessor and itself they did not move counts as still.
    uint32_t neighbourFlagChanges = 0;
    uint32_t targetFlagChanges = 0;
    uint32_t layout = 1;
    bool oneRun = false;
    const auto cycle = [&](uint32_t word, bool fresh) {
        // The neighbour always brings the same fresh record, so any difference between cycles
        // comes from the target.
        ChannelRecord other(neighbour, indicatorWord(3), 0, true);
        ChannelRecord record(target, word, 0, fresh);
        std::vector<IMeterDataService::CMDValue*> values{&other.value, &record.value};
        IMeterDataService::CValueRuns runs;
        runs.layout = layout;
        // A run gives its first index and its number of values: {0, 2} covers both records, while
        // {0, 1} and {1, 1} give each its own run with its own counter.
        if (oneRun)
            runs.runs = {{0, 2, &neighbourFlagChanges, &neighbourFlagChanges}};
        else
            runs.runs = {{0, 1, &neighbourFlagChanges, &neighbourFlagChanges},
                         {1, 1, &targetFlagChanges, &targetFlagChanges}};
        std::vector<IMeterDataService::CMDSummary*> summaries;
        IMeterDataService::CSetHandle set{0, &values, &summaries, &runs};
        view->onPollData(&set);
    };

    oneRun = true;
    // The stale record must not count as the strip's first, or the fresh one after it would be
    // skipped along with its still run.
    cycle(indicatorWord(31), false);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP)) << "a stale record is not taken";
    cycle(indicatorWord(31), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "the first fresh record, its run's flags still";

    // The target's record now comes from a provider of its own, whose flags moved.
    oneRun = false;
    // A new layout number says that the runs were made again, so what was remembered for the old
    // run no longer applies.
    ++layout;
    ++targetFlagChanges;
    cycle(indicatorWord(5, I::FAULT), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_FAULT)) << "a fault, after the set's runs were made again";
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP));
    // Neither counter has moved and the fault stays, so the run is passed by and level 31 does not
    // show yet.
    cycle(indicatorWord(31, I::FAULT), true);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP)) << "out of sight the meter may lag";

    view->horizontalBar()->setValue(view->horizontalBar()->maximum());
    ASSERT_LT(strip(target).getRect().left, view->scrollPosition().x() + view->clientSize().width()) << "in sight";
    // The stale cycle brings nothing new, yet the strip now in sight must catch up with level 31.
    cycle(indicatorWord(31, I::FAULT), false);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "the record it let pass, taken in sight";
}

// A run partly in sight whose flags stay is walked only where its strips are in sight: a strip
// beyond them still takes a flag that rose and fell between cycles, and once scrolled into sight
// the last record it let pass.
TEST_F(ChannelStripTest, AStripOutOfSightInARunPartlyInSightTakesWhatItLetPass)
{
    std::vector<PA> channels;
    for (const PA& amp : amps)
        for (int n = 1; n <= 8; ++n)
            channels.push_back(channel(amp, n));
    // The last channel is the one farthest right, so one run over all channels begins in sight and
    // ends out of sight.
    const PA target = channels.back();
    ASSERT_LT(strip(channels.front()).getRect().right, view->clientSize().width()) << "the run's first in sight";
    ASSERT_GE(strip(target).getRect().left, view->clientSize().width()) << "out of sight";
    uint32_t flagChanges = 0;
    uint32_t layout = 1;
    size_t present = channels.size();
    const auto cycle = [&](uint32_t word, bool fresh) {
        // A deque keeps its elements in place when it grows at the end, so the pointers collected
        // in values stay valid. A vector could move the records while they are being added.
        std::deque<ChannelRecord> records;
        std::vector<IMeterDataService::CMDValue*> values;
        for (size_t n = 0; n < present; ++n) {
            const PA& address = channels[n];
            // Only the target gets the word under test; the others stay at level 3, but share its
            // freshness.
            values.push_back(&records.emplace_back(address, address == target ? word : indicatorWord(3), 0, fresh).value);
        }
        IMeterDataService::CValueRuns runs;
        runs.layout = layout;
        // A single run with a single counter covers whatever is present, so the counter alone
        // cannot tell whose flags moved.
        runs.runs = {{0, values.size(), &flagChanges, &flagChanges}};
        std::vector<IMeterDataService::CMDSummary*> summaries;
        IMeterDataService::CSetHandle set{0, &values, &summaries, &runs};
        view->onPollData(&set);
    };

    cycle(indicatorWord(31), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "a strip's first record";
    // The counter has not moved, so the strip beyond the visible ones is not visited and keeps its
    // clip LED from level 31.
    cycle(indicatorWord(12), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "out of sight the meter may lag";
    ++flagChanges;
    cycle(indicatorWord(12, I::FAULT), true);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_FAULT)) << "a fault, its run's flags moved";
    // The counter goes from 1 to 3. The record is taken because the count differs, and with it the
    // level 12, which puts out the clip LED as well.
    flagChanges += 2;
    cycle(indicatorWord(12), true);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_FAULT)) << "a fault that rose and fell since";
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP));
    // The count stays at 3, so the rise to level 31 has to wait until the strip is in sight.
    cycle(indicatorWord(31), true);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_CLIP)) << "out of sight the meter may lag";

    view->horizontalBar()->setValue(view->horizontalBar()->maximum());
    ASSERT_LT(strip(target).getRect().left, view->scrollPosition().x() + view->clientSize().width()) << "in sight";
    cycle(indicatorWord(31), false);
    EXPECT_TRUE(lit(target, CChIndicatorBlock::ID_CLIP)) << "the record it let pass, taken in sight";

    // The target's amplifier leaves the set with a fault shown and comes back without it, its
    // run's count of flag changes where it was.
    view->horizontalBar()->setValue(0);
    // Moves the counter to 4 so that the fault is taken out of sight and is on show before the
    // amplifier leaves.
    ++flagChanges;
    cycle(indicatorWord(12, I::FAULT), true);
    ASSERT_TRUE(lit(target, CChIndicatorBlock::ID_FAULT));
    // Leaves only the first amplifier's eight channels in the set, so this cycle has no record for
    // the target.
    present = 8;
    ++layout;
    cycle(indicatorWord(12), true);
    present = channels.size();
    // The counter is still 4, as when the fault was shown. Only the new layout number can make the
    // strip take its record again and drop the fault.
    ++layout;
    cycle(indicatorWord(12), true);
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_FAULT)) << "come back without its fault";
}

TEST_F(ChannelStripTest, DetailsPostsOneViewRequestAndStaysUnlit)
{
    const PA target = channel(amps[1], 7);
    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_DETAILS));
    // Unlike mute and solo, this button keeps no state: the click selects the channel, switches
    // the document to the device details and leaves the button unlit.
    EXPECT_FALSE(lit(target, CChIndicatorBlock::ID_DETAILS));
    EXPECT_EQ(doc.getSelection(), target);
    EXPECT_EQ(doc.getAppView().getValue(), CAppState::CAppView::DEVICE_DETAILS);
}

TEST_F(ChannelStripTest, ExpandingShowsTheSignsAndRelaysOut)
{
    const PA target = channel(amps[0], 1);
    // One status bit for the fault and one for the warning, so exactly two signs have something to
    // show.
    ChannelRecord record(target, indicatorWord(4, I::FAULT | I::WARNING), W::TEMP_FAULT | W::HIGH_Z);
    poll({&record});
    // Measured before the click, since the expanded strip has to come out higher.
    const int collapsedHeight = strip(target).getHeight();
    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_EXPAND));
    CChIndicatorBlock& s = strip(target);
    EXPECT_TRUE(s.isExpanded());
    EXPECT_GT(s.getHeight(), collapsedHeight);
    EXPECT_EQ(view->totalSize().height(), s.getHeight()) << "the view relaid its strips: the signs can be scrolled to";
    int shown = 0;
    // Starts below 0, so that a first sign standing at the very top passes the comparison too.
    int top = -1;
    // The signs have consecutive ids, and the first id without an item ends the loop.
    for (int id = CChIndicatorBlock::ID_FIRST_SIGN; s.getItem(id); ++id) {
        const ui::CIndicatorItem* sign = s.getItem(id);
        if (sign->isHidden())
            continue;
        ++shown;
        EXPECT_GT(sign->getRect().top, top) << "signs stand in a column";
        top = sign->getRect().top;
    }
    EXPECT_EQ(shown, 2) << "the temperature fault and the high-impedance warning";
    EXPECT_TRUE(s.getItem(CChIndicatorBlock::ID_OK_SIGN)->isHidden());

    click(*view, itemCentre(strip(target), CChIndicatorBlock::ID_EXPAND));
    EXPECT_FALSE(strip(target).isExpanded());
    // Collapsing must hide every sign again, also the two whose conditions still hold.
    for (int id = CChIndicatorBlock::ID_FIRST_SIGN; strip(target).getItem(id); ++id)
        EXPECT_TRUE(strip(target).getItem(id)->isHidden());
}

TEST_F(ChannelStripTest, SecondChannelOfAPhysicalPairGreysOutOnlyOnline)
{
    const PA odd = channel(amps[0], 1);
    const PA even = channel(amps[0], 2);
    // Both channels of the pair carry the property, so the difference expected later comes from
    // the address and not from the value.
    for (const PA& c : {odd, even})
        ASSERT_TRUE(network.setProperty(makePA(c, I_BRIDGE_PHYS), true)) << "test channels take property 26";
    pump();
    EXPECT_FALSE(strip(even).isInputDisabled()) << "offline nothing greys";
    setOnline(true);
    // Writing false and then true makes the second write a real change of value while online, even
    // if the value was still true from the offline part.
    for (const PA& c : {odd, even})
        ASSERT_TRUE(network.setProperty(makePA(c, I_BRIDGE_PHYS), false));
    for (const PA& c : {odd, even})
        ASSERT_TRUE(network.setProperty(makePA(c, I_BRIDGE_PHYS), true));
    pump();
    EXPECT_TRUE(strip(even).isInputDisabled());
    EXPECT_FALSE(strip(odd).isInputDisabled()) << "bit 10 of the address is set: never greyed";
    // The click goes to the greyed strip's own mute button, and the model is read afterwards
    // because a button that merely stayed dark would not prove that nothing was written.
    click(*view, itemCentre(strip(even), CChIndicatorBlock::ID_MUTE));
    int muted = 0;
    doc.getFacade().getProperty(makePA(even, I_MUTE_IND), muted);
    EXPECT_EQ(muted, 0) << "a greyed strip takes no clicks";
}

} // namespace
} // namespace metertest
