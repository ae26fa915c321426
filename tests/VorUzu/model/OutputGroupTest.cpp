// Output groups: which members they take, group mute and solo reaching the members with the
// tree-wide solo exclusivity, members and the solo when nodes leave the tree, the group as the
// meter-data service's concentrator and its meter summaries.
#include <algorithm>
#include <atomic>
#include <thread>

#include <gtest/gtest.h>

#include "tests/VorUzu/model/support/GroupFixture.h"

namespace grouptest {
namespace {

using modeltest::changed;
using modeltest::Events;
using modeltest::SEvent;

// Position of an event in the recording, or -1.
long positionOf(const Events& events, const SEvent& event)
{
    const auto found = std::find(events.begin(), events.end(), event);
    return found == events.end() ? -1 : found - events.begin();
}

class OutputGroupTest : public GroupFixture {
protected:
    // Two subnets, one two-channel device on each.
    OutputGroupTest()
        : bridgeA(addBridge(1)), bridgeB(addBridge(2)), devA(addDevice(bridgeA, TYPE_2CH)),
          devB(addDevice(bridgeB, TYPE_2CH)), a1(channel(devA, 1)), a2(channel(devA, 2)),
          b1(channel(devB, 1)), b2(channel(devB, 2))
    {
    }

    tagPROP_ADDR_BF bridgeA, bridgeB, devA, devB, a1, a2, b1, b2;
};

TEST_F(OutputGroupTest, OnlyChannelsOfTheTreeJoin)
{
    const tagPROP_ADDR_BF group = createGroup();
    const tagPROP_ADDR_BF otherGroup = createGroup();
    const tagPROP_ADDR_BF pwrGroup = createPwrGroup();
    COutputGroup& g = groupAt(group);
    const struct {
        const char* what;
        tagPROP_ADDR_BF address;
        bool joins;
    } cases[] = {
        {"a channel", a1, true},
        {"the same channel again", a1, false},
        {"a property of a channel", makePA(a2, I_MUTE_IND), false},
        {"a device", devA, false},
        {"a bridge", bridgeA, false},
        {"another output group", otherGroup, false},
        {"a power group", pwrGroup, false},
        {"the group itself", group, false},
        {"a channel number the device lacks", channel(devA, 3), false},
        {"a device number nobody has", channel(withDevice(bridgeA, 9), 1), false},
        {"the root", PA_ROOT, false},
        {"no address", PA_NONE, false},
        {"a channel of another subnet", b2, true},
    };
    for (const auto& c : cases) {
        const uint32_t version = versionOf(g);
        recorder.take();
        EXPECT_EQ(g.addMember(c.address), c.joins) << c.what;
        EXPECT_EQ(versionOf(g), c.joins ? version + 1 : version) << c.what;
        const bool cfgChanged = positionOf(recorder.take(), changed(PA_ROOT, I_CFG_CHANGED)) >= 0;
        EXPECT_EQ(cfgChanged, c.joins) << c.what;
    }
    EXPECT_EQ(membersOf(g), (std::vector<tagPROP_ADDR_BF>{a1, b2}));

    // A group outside the tree would not hear its members leave.
    COutputGroup loose;
    EXPECT_FALSE(loose.addMember(a2));
    EXPECT_TRUE(membersOf(loose).empty());
}

TEST_F(OutputGroupTest, MembersAreListedInAddressOrderAndLeaveWithTheirNodes)
{
    COutputGroup& g1 = groupAt(createGroup());
    COutputGroup& g2 = groupAt(createGroup());
    ASSERT_TRUE(addMembers(g1, {b2, a2, b1, a1}));
    ASSERT_TRUE(addMembers(g2, {b1, a2}));
    const std::vector<tagPROP_ADDR_BF> ordered{a1, a2, b1, b2};
    EXPECT_EQ(membersOf(g1), ordered);
    uint32_t version = 0;
    CSTLVector<tagPROP_ADDR_BF> meterList;
    g1.getMemberAddresses(version, meterList);
    EXPECT_EQ(version, 4u);
    EXPECT_EQ(std::vector<tagPROP_ADDR_BF>(meterList.data(), meterList.data() + meterList.size()), ordered);

    EXPECT_FALSE(g2.removeMember(a1));
    EXPECT_TRUE(g2.removeMember(a2));
    EXPECT_EQ(membersOf(g2), std::vector<tagPROP_ADDR_BF>{b1});

    // A device leaving the tree takes its channels out of every group.
    ASSERT_TRUE(bridgeAt(bridgeB).removeDevice(devB));
    EXPECT_EQ(membersOf(g1), (std::vector<tagPROP_ADDR_BF>{a1, a2}));
    EXPECT_TRUE(membersOf(g2).empty());
    g1.getMemberAddresses(version, meterList);
    EXPECT_EQ(version, 6u);
    EXPECT_EQ(meterList.size(), 2);
}

TEST_F(OutputGroupTest, GroupMuteCountsInEachMember)
{
    const tagPROP_ADDR_BF group = createGroup();
    COutputGroup& g = groupAt(group);
    ASSERT_TRUE(addMembers(g, {a1, a2, b1}));
    recorder.take();
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, true));
    const Events events = recorder.take();
    for (tagPROP_ADDR_BF member : {a1, a2, b1}) {
        EXPECT_EQ(intAt(member, I_MUTE_GRP_SUM), 1);
        EXPECT_TRUE(boolAt(member, I_MUTE_IND_TOT));
        EXPECT_GE(positionOf(events, changed(member, I_MUTE_IND_TOT)), 0);
    }
    EXPECT_EQ(intAt(b2, I_MUTE_GRP_SUM), 0);
    EXPECT_FALSE(boolAt(b2, I_MUTE_IND_TOT));

    // Leaving and joining a muted group take the group's mute along.
    ASSERT_TRUE(g.removeMember(a2));
    EXPECT_EQ(intAt(a2, I_MUTE_GRP_SUM), 0);
    EXPECT_FALSE(boolAt(a2, I_MUTE_IND_TOT));
    ASSERT_TRUE(g.addMember(b2));
    EXPECT_TRUE(boolAt(b2, I_MUTE_IND_TOT));

    // A channel in two muted groups stays muted until both let go.
    const tagPROP_ADDR_BF second = createGroup();
    ASSERT_TRUE(groupAt(second).addMember(a1));
    ASSERT_TRUE(set(second, I_MUTE_GRP_IND, true));
    EXPECT_EQ(intAt(a1, I_MUTE_GRP_SUM), 2);
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, false));
    EXPECT_EQ(intAt(a1, I_MUTE_GRP_SUM), 1);
    EXPECT_TRUE(boolAt(a1, I_MUTE_IND_TOT));
    EXPECT_FALSE(boolAt(b1, I_MUTE_IND_TOT));
    // Writing the same mute again counts nothing twice.
    ASSERT_TRUE(set(second, I_MUTE_GRP_IND, true));
    EXPECT_EQ(intAt(a1, I_MUTE_GRP_SUM), 1);
    // Deleting a muted group gives its members' mute back.
    ASSERT_TRUE(root.deleteNode(second));
    EXPECT_EQ(intAt(a1, I_MUTE_GRP_SUM), 0);
    EXPECT_FALSE(boolAt(a1, I_MUTE_IND_TOT));
    // The channel's own mute is not the group's to take.
    ASSERT_TRUE(set(b1, I_MUTE_IND, true));
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, true));
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, false));
    EXPECT_TRUE(boolAt(b1, I_MUTE_IND_TOT));
}

TEST_F(OutputGroupTest, GroupSoloIsExclusiveWithChannelsAndOtherGroups)
{
    const tagPROP_ADDR_BF group = createGroup();
    const tagPROP_ADDR_BF other = createGroup();
    ASSERT_TRUE(addMembers(groupAt(group), {a1, b1}));
    ASSERT_TRUE(groupAt(other).addMember(b2));
    ASSERT_TRUE(set(a2, I_SOLO_IND, true));

    recorder.take();
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, true));
    const Events events = recorder.take();
    EXPECT_FALSE(boolAt(a2, I_SOLO_IND)) << "the soloed channel lets go";
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    for (tagPROP_ADDR_BF bridge : {bridgeA, bridgeB})
        EXPECT_TRUE(boolAt(bridge, I_SOLO_ACTIVE));
    for (tagPROP_ADDR_BF member : {a1, b1}) {
        EXPECT_TRUE(boolAt(member, I_SOLO_GRP));
        EXPECT_TRUE(boolAt(member, I_SOLO_TOT));
    }
    EXPECT_FALSE(boolAt(a2, I_SOLO_TOT));
    EXPECT_FALSE(boolAt(b2, I_SOLO_TOT));
    // Every other solo is off before the members take this one, and the group's own change
    // comes last.
    const long trigger = positionOf(events, changed(PA_ROOT, I_SOLO_CHANGED));
    const long channelOff = positionOf(events, changed(a2, I_SOLO_IND));
    const long member = positionOf(events, changed(a1, I_SOLO_GRP));
    const long own = positionOf(events, changed(group, I_SOLO_GRP_IND));
    EXPECT_GE(trigger, 0);
    EXPECT_LT(trigger, channelOff);
    EXPECT_LT(channelOff, member);
    EXPECT_LT(member, own);

    // Joining and leaving a soloed group.
    ASSERT_TRUE(groupAt(group).addMember(a2));
    EXPECT_TRUE(boolAt(a2, I_SOLO_TOT));
    ASSERT_TRUE(groupAt(group).removeMember(a2));
    EXPECT_FALSE(boolAt(a2, I_SOLO_TOT));

    // Another group takes the solo over.
    ASSERT_TRUE(set(other, I_SOLO_GRP_IND, true));
    EXPECT_FALSE(boolAt(group, I_SOLO_GRP_IND));
    EXPECT_FALSE(boolAt(a1, I_SOLO_TOT));
    EXPECT_FALSE(boolAt(b1, I_SOLO_TOT));
    EXPECT_TRUE(boolAt(b2, I_SOLO_TOT));

    // A channel takes it over, a member of the first group at that.
    ASSERT_TRUE(set(a1, I_SOLO_IND, true));
    EXPECT_FALSE(boolAt(other, I_SOLO_GRP_IND));
    EXPECT_FALSE(boolAt(b2, I_SOLO_TOT));
    EXPECT_TRUE(boolAt(a1, I_SOLO_TOT));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));

    // Switching the last solo off reaches the root and the bridges.
    ASSERT_TRUE(set(a1, I_SOLO_IND, false));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_FALSE(boolAt(bridgeB, I_SOLO_ACTIVE));
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, true));
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, false));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_FALSE(boolAt(a1, I_SOLO_GRP));
    EXPECT_FALSE(boolAt(bridgeA, I_SOLO_ACTIVE));
}

// A group solo set and cleared again, as going online resets every solo: what listeners under
// every kind of filter hear, in order. The whole tree's listener hears every change; one under
// a member's amplifier hears that amplifier's; one with an interest hears only that; one under a
// bridge without members hears its copy of the solo-active value; filters of another channel, of
// a property nobody changes and of an amplifier that is not there hear nothing.
TEST_F(OutputGroupTest, SoloSetAndClearedIsHeardByTheFiltersThatMatchIt)
{
    const tagPROP_ADDR_BF group = createGroup();
    ASSERT_TRUE(addMembers(groupAt(group), {a1, a2, b1}));
    const tagPROP_ADDR_BF bridgeC = addBridge(3);
    modeltest::CRecorder amplifierA, totalOfB1, bridgeOfNone, otherChannel, otherIndex, noAmplifier;
    root.subscribe(&amplifierA, devA);
    root.subscribe(&totalOfB1, PA_ROOT, makePA(b1, I_SOLO_TOT));
    root.subscribe(&bridgeOfNone, bridgeC);
    root.subscribe(&otherChannel, b2);
    root.subscribe(&otherIndex, makePA(devA, I_MUTE_IND));
    root.subscribe(&noAmplifier, withDevice(bridgeC, 1));
    recorder.take();

    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, true));
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, false));

    // Each turn: the root's solo-active value and its copies in the bridges, the solo-changed
    // trigger, each member's group solo and total, the group's own value last.
    const Events turn{changed(PA_ROOT, I_SOLO_ACTIVE), changed(bridgeA, I_SOLO_ACTIVE),
                      changed(bridgeB, I_SOLO_ACTIVE), changed(bridgeC, I_SOLO_ACTIVE),
                      changed(PA_ROOT, I_SOLO_CHANGED), changed(a1, I_SOLO_GRP),
                      changed(a1, I_SOLO_TOT),        changed(a2, I_SOLO_GRP),
                      changed(a2, I_SOLO_TOT),        changed(b1, I_SOLO_GRP),
                      changed(b1, I_SOLO_TOT),        changed(group, I_SOLO_GRP_IND)};
    const auto twice = [](const Events& events) {
        Events both = events;
        both.insert(both.end(), events.begin(), events.end());
        return both;
    };
    EXPECT_EQ(recorder.take(), twice(turn));
    EXPECT_EQ(amplifierA.take(), twice({changed(a1, I_SOLO_GRP), changed(a1, I_SOLO_TOT), changed(a2, I_SOLO_GRP),
                                        changed(a2, I_SOLO_TOT)}));
    EXPECT_EQ(totalOfB1.take(), twice({changed(b1, I_SOLO_TOT)}));
    EXPECT_EQ(bridgeOfNone.take(), twice({changed(bridgeC, I_SOLO_ACTIVE)}));
    EXPECT_EQ(otherChannel.take(), Events{});
    EXPECT_EQ(otherIndex.take(), Events{});
    EXPECT_EQ(noAmplifier.take(), Events{});
}

TEST_F(OutputGroupTest, DeletingASoloedGroupEndsTheSolo)
{
    const tagPROP_ADDR_BF group = createGroup();
    ASSERT_TRUE(addMembers(groupAt(group), {a1, b1}));
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, true));
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, true));

    ASSERT_TRUE(root.deleteNode(group));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    for (tagPROP_ADDR_BF bridge : {bridgeA, bridgeB})
        EXPECT_FALSE(boolAt(bridge, I_SOLO_ACTIVE)) << "the bridges would go on soloing their subnets";
    for (tagPROP_ADDR_BF member : {a1, b1}) {
        EXPECT_FALSE(boolAt(member, I_SOLO_TOT));
        EXPECT_FALSE(boolAt(member, I_MUTE_IND_TOT));
    }
    // A solo afterwards starts from a clean state.
    ASSERT_TRUE(set(b2, I_SOLO_IND, true));
    ASSERT_TRUE(set(b2, I_SOLO_IND, false));
    EXPECT_FALSE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
}

TEST_F(OutputGroupTest, RemovingABridgeLeavesTheSoloConsistent)
{
    const tagPROP_ADDR_BF soloed = createGroup();
    const tagPROP_ADDR_BF plain = createGroup();
    ASSERT_TRUE(addMembers(groupAt(soloed), {a1, b1}));
    ASSERT_TRUE(addMembers(groupAt(plain), {a2, b2}));
    ASSERT_TRUE(set(soloed, I_SOLO_GRP_IND, true));

    // The group keeps its solo with the members that are left.
    ASSERT_TRUE(root.deleteNode(bridgeB));
    EXPECT_EQ(membersOf(groupAt(soloed)), std::vector<tagPROP_ADDR_BF>{a1});
    EXPECT_EQ(membersOf(groupAt(plain)), std::vector<tagPROP_ADDR_BF>{a2});
    EXPECT_TRUE(boolAt(soloed, I_SOLO_GRP_IND));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_TRUE(boolAt(bridgeA, I_SOLO_ACTIVE));
    EXPECT_TRUE(boolAt(a1, I_SOLO_TOT));

    // A soloed channel outlives the removal of a bridge that holds group members.
    ASSERT_TRUE(set(a2, I_SOLO_IND, true));
    EXPECT_FALSE(boolAt(soloed, I_SOLO_GRP_IND));
    const tagPROP_ADDR_BF bridgeC = addBridge(3);
    const tagPROP_ADDR_BF devC = addDevice(bridgeC, TYPE_2CH);
    ASSERT_TRUE(groupAt(plain).addMember(channel(devC, 1)));
    ASSERT_TRUE(root.deleteNode(bridgeC));
    EXPECT_TRUE(boolAt(a2, I_SOLO_IND));
    EXPECT_TRUE(boolAt(PA_ROOT, I_SOLO_ACTIVE));
    EXPECT_TRUE(boolAt(bridgeA, I_SOLO_ACTIVE));
}

TEST_F(OutputGroupTest, TheGroupIsTheMeterSourceOfItsAddressWhileInTheTree)
{
    const tagPROP_ADDR_BF first = createGroup();
    const tagPROP_ADDR_BF second = createGroup();
    ASSERT_EQ(meters.sources.size(), 2u);
    EXPECT_EQ(meters.sources.at(first), static_cast<IMeterDataConcentrator*>(&groupAt(first)));
    EXPECT_EQ(meters.sources.at(second), static_cast<IMeterDataConcentrator*>(&groupAt(second)));
    ASSERT_TRUE(root.deleteNode(first));
    EXPECT_EQ(meters.sources.count(first), 0u);
    EXPECT_EQ(meters.sources.count(second), 1u);
    // The number is free again, and the new group is the source under it.
    EXPECT_EQ(createGroup(), first);
    EXPECT_EQ(meters.sources.at(first), static_cast<IMeterDataConcentrator*>(&groupAt(first)));
}

// One member's record as the meter-data service hands it over.
struct SRecord {
    bool present;
    bool fastChanged;
    uint32_t fastMeterWord;
};

constexpr uint32_t level(uint32_t value) { return value << 5; }
// Bits above the two levels that the summary keeps.
constexpr uint32_t HIGH_BITS = 0xABCDE000u;
constexpr uint32_t UNTOUCHED = 0xFFFFFFFFu;

TEST_F(OutputGroupTest, SummariesCondenseTheMembersFastMeterWords)
{
    const struct {
        const char* what;
        std::vector<SRecord> records;
        int result;
        uint32_t counts[4];
        uint32_t levels;  // bits 0-9 after the summary; UNTOUCHED when nothing is written
    } cases[] = {
        {"no members", {}, IMeterDataConcentrator::SUMMARY_UNCHANGED, {}, UNTOUCHED},
        {"nothing new", {{true, false, level(4) | 1}, {true, false, level(9)}},
         IMeterDataConcentrator::SUMMARY_UNCHANGED, {}, UNTOUCHED},
        {"levels 4 and 9, one new", {{true, false, level(4)}, {true, true, level(9)}},
         IMeterDataConcentrator::SUMMARY_WRITTEN, {0, 0, 0, 0}, 9 | level(4)},
        {"flag bits counted per member",
         {{true, true, level(31) | 0b1111}, {true, false, level(0) | 0b0101}, {true, false, 0b1000 | 0b10000}},
         IMeterDataConcentrator::SUMMARY_WRITTEN, {2, 1, 2, 2}, 31 | level(0)},
        {"an unsupplied member counts in count 1",
         {{false, false, 0b1111 | level(30)}, {true, true, 0b0010 | level(7)}},
         IMeterDataConcentrator::SUMMARY_WRITTEN, {0, 2, 0, 0}, 7 | level(7)},
        {"an unsupplied member is never unchanged",
         {{true, false, level(3)}, {false, false, 0}},
         IMeterDataConcentrator::SUMMARY_WRITTEN, {0, 1, 0, 0}, 3 | level(3)},
        {"nobody supplied", {{false, false, 0b0001 | level(12)}, {false, true, 0}},
         IMeterDataConcentrator::SUMMARY_WRITTEN, {0, 2, 0, 0}, 0},
    };
    COutputGroup& g = groupAt(createGroup());
    ASSERT_TRUE(addMembers(g, {a1, a2}));
    uint32_t version = 0;
    CSTLVector<tagPROP_ADDR_BF> members;
    g.getMemberAddresses(version, members);

    for (const auto& c : cases) {
        std::vector<IMeterDataService::CMDValue> values(c.records.size());
        std::vector<IMeterDataService::CMDValue*> records;
        const uint32_t flags[2] = {0, 1};
        for (size_t i = 0; i < c.records.size(); ++i) {
            values[i].present = c.records[i].present;
            values[i].fastChanged = &flags[c.records[i].fastChanged ? 1 : 0];
            values[i].fastMeterWord = c.records[i].fastMeterWord;
            records.push_back(&values[i]);
        }
        IMeterDataService::CMDSummary summary;
        std::fill(std::begin(summary.counts), std::end(summary.counts), 77u);
        summary.levels = HIGH_BITS | 0x3FF;
        EXPECT_EQ(g.summarize(version, summary, records), c.result) << c.what;
        const bool written = c.levels != UNTOUCHED;
        for (int n = 0; n < 4; ++n)
            EXPECT_EQ(summary.counts[n], written ? c.counts[n] : 77u) << c.what << " count " << n;
        EXPECT_EQ(summary.levels, written ? HIGH_BITS | c.levels : HIGH_BITS | 0x3FF) << c.what;
    }

    // A list as long as a real group's, where the walk reads ahead, with a member that has no
    // record at all near its end: every member counted once, none read past the list.
    {
        const uint32_t changed = 1;
        std::vector<IMeterDataService::CMDValue> values(40);
        std::vector<IMeterDataService::CMDValue*> records;
        for (size_t i = 0; i < values.size(); ++i) {
            values[i].present = true;
            values[i].fastChanged = &changed;
            values[i].fastMeterWord = level(static_cast<uint32_t>(i % 20 + 1)) | (i % 2);
            records.push_back(&values[i]);
        }
        records[37] = nullptr;
        IMeterDataService::CMDSummary summary;
        EXPECT_EQ(g.summarize(version, summary, records), IMeterDataConcentrator::SUMMARY_WRITTEN);
        EXPECT_EQ(summary.counts[0], 19u) << "the odd members but the one without a record";
        EXPECT_EQ(summary.counts[1], 1u) << "the member without a record";
        EXPECT_EQ(summary.levels & 0x3FF, 20 | level(1));
    }

    // A list of another version is stale: nothing is written.
    IMeterDataService::CMDValue value;
    const uint32_t changedFlag = 1;
    value.present = true;
    value.fastChanged = &changedFlag;
    value.fastMeterWord = level(5);
    IMeterDataService::CMDSummary summary;
    summary.levels = HIGH_BITS;
    ASSERT_TRUE(g.addMember(b1));
    EXPECT_EQ(g.summarize(version, summary, {&value}), IMeterDataConcentrator::SUMMARY_STALE_LIST);
    EXPECT_EQ(summary.levels, HIGH_BITS);
    EXPECT_EQ(summary.counts[1], 0u);
}

// The meter-data service reads the member list on the poll thread, which does not hold the
// tree's lock, while the members change on another thread.
TEST_F(OutputGroupTest, ThePollThreadReadsAWholeMemberListWhileMembersChange)
{
    COutputGroup& g = groupAt(createGroup());
    ASSERT_TRUE(addMembers(g, {a1, b1}));
    constexpr int ROUNDS = 2000;
    std::atomic<bool> stop{false};
    std::thread poll([&] {
        uint32_t lastVersion = 0;
        for (int read = 0; read < 100 * ROUNDS && !stop.load(); ++read) {
            uint32_t version = 0;
            CSTLVector<tagPROP_ADDR_BF> members;
            g.getMemberAddresses(version, members);
            ASSERT_GE(version, lastVersion);
            lastVersion = version;
            ASSERT_TRUE(members.size() == 2 || members.size() == 3) << members.size();
            ASSERT_TRUE(std::is_sorted(members.data(), members.data() + members.size()));
            IMeterDataService::CMDSummary summary;
            const int result = g.summarize(version, summary, {});
            ASSERT_TRUE(result == IMeterDataConcentrator::SUMMARY_UNCHANGED ||
                        result == IMeterDataConcentrator::SUMMARY_STALE_LIST);
        }
    });
    for (int round = 0; round < ROUNDS; ++round) {
        if (!g.addMember(a2) || !g.removeMember(a2)) {
            ADD_FAILURE() << "round " << round;
            break;
        }
    }
    stop = true;
    poll.join();
    EXPECT_EQ(versionOf(g), 2u + 2u * ROUNDS);
}

} // namespace
} // namespace grouptest
