/*
 * Exercises single properties, the mute and solo blocks and the container's index table without
 * building a tree. Each property reports to a recording owner, and taking the record also clears
 * it, so an expectation covers just the writes since the last take. Writes from outside go through
 * the IProperty interface, which checks index, value type and the read-only flag, while setValue
 * on the concrete class is the node's own way in. The last tests enter properties in a container
 * and reach them by index through it.
 */
#include <gtest/gtest.h>

#include <vector>

#include "VorUzu/model/CfgBridgeInfoBlock.h"
#include "VorUzu/model/MuteBlock.h"
#include "VorUzu/model/SoloBlock.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaContainer.h"
#include "VorUzu/model/UcaInt.h"
#include "VorUzu/model/UcaString.h"
#include "VorUzu/model/UcaTrigger.h"

namespace {

// The owner of the properties under test: records every index it is told of.
class CRecordingOwner : public CUcaContainer {
public:
    // Repeats and order are kept, because the tests compare both how often and in which sequence
    // an index was reported.
    void propertyChanged(int index) override { changes.push_back(index); }
    std::vector<int> takeChanges()
    {
        // Swapping with an empty vector hands the record over and leaves none behind for the next
        // step.
        std::vector<int> taken;
        taken.swap(changes);
        return taken;
    }
    std::vector<int> changes;
};

using Changes = std::vector<int>;

class PropertyTest : public testing::Test {
protected:
    // Lives longer than the properties, which are locals of the test bodies and are given its
    // address.
    CRecordingOwner owner;
};

TEST_F(PropertyTest, BoolNotifiesOnlyChangesAndConvertsAboveZero)
{
    CUcaBool flag(I_BRIDGE, false, false, &owner);
    IProperty& p = flag;
    EXPECT_TRUE(p.setProperty(I_BRIDGE, true));
    EXPECT_TRUE(p.setProperty(I_BRIDGE, true));
    EXPECT_EQ(owner.takeChanges(), Changes({I_BRIDGE}));
    EXPECT_TRUE(p.setProperty(I_BRIDGE, -1));  // not above 0: false
    EXPECT_FALSE(flag.getValue());
    EXPECT_TRUE(p.setProperty(I_BRIDGE, 0.5f));
    EXPECT_TRUE(flag.getValue());
    // Two real changes: -1 turned true into false, and 0.5 turned it back into true.
    EXPECT_EQ(owner.takeChanges(), Changes({I_BRIDGE, I_BRIDGE}));

    // Both numbers start at -1, which no bool converts to, so the checks below fail if a read
    // succeeds without writing its result.
    int asInt = -1;
    float asFloat = -1;
    CSTLString text("unchanged");
    EXPECT_TRUE(p.getProperty(I_BRIDGE, asInt));
    EXPECT_TRUE(p.getProperty(I_BRIDGE, asFloat));
    EXPECT_EQ(asInt, 1);
    EXPECT_EQ(asFloat, 1.0f);
    // A bool has no text form in either direction, and the refused read must leave the caller's
    // string as it was.
    EXPECT_FALSE(p.getProperty(I_BRIDGE, text));
    EXPECT_FALSE(p.setProperty(I_BRIDGE, CSTLString("1")));
    EXPECT_TRUE(text.isEqual("unchanged"));
    EXPECT_FALSE(p.setProperty(I_BRIDGE_PHYS, true));  // not its index
}

TEST_F(PropertyTest, TriggerFiresOnEveryWrite)
{
    CUcaTrigger trigger(I_CFG_CHANGED, false, false, &owner);
    IProperty& p = trigger;
    EXPECT_TRUE(p.setProperty(I_CFG_CHANGED, true));
    EXPECT_TRUE(p.setProperty(I_CFG_CHANGED, true));
    EXPECT_TRUE(p.setProperty(I_CFG_CHANGED, 0));
    EXPECT_TRUE(p.setProperty(I_CFG_CHANGED, 0.0f));
    // Four writes give four entries, although the second and the fourth repeat the value already
    // held.
    EXPECT_EQ(owner.takeChanges(), Changes(4, I_CFG_CHANGED));
    // With false as second argument the value is stored but the owner is not told.
    trigger.setValue(true, false);
    EXPECT_TRUE(owner.takeChanges().empty());
    EXPECT_TRUE(trigger.getValue());
}

TEST_F(PropertyTest, IntReadsAsNumberAndTextButNotAsBool)
{
    CUcaInt number(I_CONN_STATE, 0, false, &owner);
    IProperty& p = number;
    EXPECT_TRUE(p.setProperty(I_CONN_STATE, -7));
    EXPECT_TRUE(p.setProperty(I_CONN_STATE, -7));
    EXPECT_EQ(owner.takeChanges(), Changes({I_CONN_STATE}));
    CSTLString text;
    float asFloat = 0;
    bool asBool = true;
    EXPECT_TRUE(p.getProperty(I_CONN_STATE, text));
    EXPECT_TRUE(text.isEqual("-7"));
    EXPECT_TRUE(p.getProperty(I_CONN_STATE, asFloat));
    EXPECT_EQ(asFloat, -7.0f);
    EXPECT_FALSE(p.getProperty(I_CONN_STATE, asBool));
    EXPECT_FALSE(p.setProperty(I_CONN_STATE, true));
    EXPECT_FALSE(p.setProperty(I_CONN_STATE, 1.0f));
    // The refused bool and float writes must not have touched the stored number.
    EXPECT_EQ(number.getValue(), -7);
}

TEST_F(PropertyTest, StringComparesByText)
{
    CUcaString name(I_CANVAS_LABEL, &owner, "", false);
    IProperty& p = name;
    EXPECT_TRUE(p.setProperty(I_CANVAS_LABEL, CSTLString("")));
    EXPECT_TRUE(owner.takeChanges().empty());
    EXPECT_TRUE(p.setProperty(I_CANVAS_LABEL, CSTLString("A1:A")));
    // A second string object with the same characters counts as no change, so one entry is
    // expected for the two writes.
    EXPECT_TRUE(p.setProperty(I_CANVAS_LABEL, CSTLString("A1:A")));
    EXPECT_EQ(owner.takeChanges(), Changes({I_CANVAS_LABEL}));
    CSTLString text;
    EXPECT_TRUE(p.getProperty(I_CANVAS_LABEL, text));
    EXPECT_TRUE(text.isEqual("A1:A"));
    int asInt = 0;
    EXPECT_FALSE(p.getProperty(I_CANVAS_LABEL, asInt));
    EXPECT_FALSE(p.setProperty(I_CANVAS_LABEL, 1));
}

// Read-only properties refuse every write from outside; the node's own path still writes.
TEST_F(PropertyTest, ReadOnlyRefusesSetButNotSetValue)
{
    CUcaInt state(I_CONN_STATE, 0, true, &owner);
    CUcaTrigger fired(I_SOLO_CHANGED, false, true, &owner);
    CUcaString label(I_CANVAS_LABEL, &owner, "fixed", true);
    EXPECT_FALSE(static_cast<IProperty&>(state).setProperty(I_CONN_STATE, 2));
    EXPECT_FALSE(static_cast<IProperty&>(fired).setProperty(I_SOLO_CHANGED, true));
    EXPECT_FALSE(static_cast<IProperty&>(label).setProperty(I_CANVAS_LABEL, CSTLString("x")));
    EXPECT_TRUE(owner.takeChanges().empty());

    // setValue passes by the read-only flag that refused the writes above. The int still drops the
    // repeated 2, while the trigger reports both calls, hence one entry and then two.
    state.setValue(2, true);
    state.setValue(2, true);
    fired.setValue(true, true);
    fired.setValue(true, true);
    EXPECT_EQ(owner.takeChanges(), Changes({I_CONN_STATE, I_SOLO_CHANGED, I_SOLO_CHANGED}));
    EXPECT_EQ(state.getValue(), 2);
}

// One row per write: the notifications it gives and the state afterwards.
TEST_F(PropertyTest, MuteBlockNotifiesIndexThenTotal)
{
    // Index 3 is the own mute, 4 the count of muted groups, 5 the subnet count and 6 the total.
    // The total is on while the own mute is on or the group count is above 0; the subnet count
    // does not enter into it.
    CMuteBlock mute(&owner);
    IProperty& p = mute;
    struct Step {
        const char* what;
        int index;
        int value;
        Changes changes;
        int total, groupCount, subnetCount;
    };
    // The rows build on each other, so their order matters. With two groups muted, switching the
    // own mute off reports 3 alone, because the total stays on. The group count reports 4 when it
    // leaves 0 or returns to it, not on the steps between 1 and 2.
    const Step steps[] = {
        {"own mute on", I_MUTE_IND, 1, {3, 6}, 1, 0, 0},
        {"a muted group joins", I_MUTE_GRP_SUM, 1, {4}, 1, 1, 0},
        {"a second one, silently", I_MUTE_GRP_SUM, 1, {}, 1, 2, 0},
        {"own mute off, the groups hold", I_MUTE_IND, 0, {3}, 1, 2, 0},
        {"one group leaves, silently", I_MUTE_GRP_SUM, -1, {}, 1, 1, 0},
        {"the last group leaves", I_MUTE_GRP_SUM, -1, {4, 6}, 0, 0, 0},
        // The count stops at 0: a stray -1 must not swallow the next group mute.
        {"a stray -1 at 0", I_MUTE_GRP_SUM, -1, {}, 0, 0, 0},
        {"a group mutes again", I_MUTE_GRP_SUM, 1, {4, 6}, 1, 1, 0},
        {"group gone", I_MUTE_GRP_SUM, -1, {4, 6}, 0, 0, 0},
        {"subnet unmute at 0 does nothing", I_MUTE_SUBNET_SUM, 0, {}, 0, 0, 0},
        {"subnet mute counts", I_MUTE_SUBNET_SUM, 1, {5}, 0, 0, 1},
        {"and counts again, nonzero is true", I_MUTE_SUBNET_SUM, -3, {5}, 0, 0, 2},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        EXPECT_TRUE(p.setProperty(s.index, s.value));
        EXPECT_EQ(owner.takeChanges(), s.changes);
        // No row expects -1, so a read that leaves its variable alone shows up.
        int total = -1, group = -1, subnet = -1;
        EXPECT_TRUE(p.getProperty(I_MUTE_IND_TOT, total));
        EXPECT_TRUE(p.getProperty(I_MUTE_GRP_SUM, group));
        EXPECT_TRUE(p.getProperty(I_MUTE_SUBNET_SUM, subnet));
        EXPECT_EQ(total, s.total);
        EXPECT_EQ(group, s.groupCount);
        EXPECT_EQ(subnet, s.subnetCount);
    }
    // The subnet count stands at 2 after the table and reads as true when asked for as a bool.
    bool subnetMuted = false;
    EXPECT_TRUE(p.getProperty(I_MUTE_SUBNET_SUM, subnetMuted));
    EXPECT_TRUE(subnetMuted);
    // Above 0 an unmute is reported, unlike the unmute at 0 in the table.
    EXPECT_TRUE(p.setProperty(I_MUTE_SUBNET_SUM, false));
    EXPECT_EQ(owner.takeChanges(), Changes({5}));
}

TEST_F(PropertyTest, MuteBlockRefusals)
{
    CMuteBlock mute(&owner);
    IProperty& p = mute;
    EXPECT_FALSE(p.setProperty(I_MUTE_IND_TOT, true));  // the total is computed
    EXPECT_FALSE(p.setProperty(I_MUTE_IND_TOT, 1));
    EXPECT_FALSE(p.setProperty(I_MUTE_GRP_SUM, true));  // a count moves by deltas only
    EXPECT_FALSE(p.setProperty(I_MUTE_IND, 1.0f));
    EXPECT_FALSE(p.setProperty(I_SOLO_IND, true));
    float asFloat = 0;
    EXPECT_FALSE(p.getProperty(I_MUTE_IND, asFloat));
    EXPECT_TRUE(owner.takeChanges().empty());
    // The 99 must be gone afterwards: getAddresses replaces the list instead of appending to it.
    std::vector<int> indices{99};
    mute.getAddresses(indices);
    EXPECT_EQ(indices, Changes({3, 4, 5, 6}));
}

TEST_F(PropertyTest, SoloBlockTotalIsOwnOrGroup)
{
    CSoloBlock solo(&owner);
    IProperty& p = solo;
    struct Step {
        int index;
        int value;
        Changes changes;
        bool total;
    };
    // The part that was written is reported first, and the total, index 24, only if it changes as
    // well. Own solo on gives 23 and 24; the group joining gives 22 alone, since the total is on
    // already; the last part to go off brings 24 again. The final -1 is not above 0, so it means
    // false and changes nothing.
    const Step steps[] = {
        {I_SOLO_IND, 1, {23, 24}, true},
        {I_SOLO_GRP, 1, {22}, true},
        {I_SOLO_IND, 0, {23}, true},
        {I_SOLO_GRP, 0, {22, 24}, false},
        {I_SOLO_GRP, -1, {}, false},
    };
    for (const Step& s : steps) {
        EXPECT_TRUE(p.setProperty(s.index, s.value));
        EXPECT_EQ(owner.takeChanges(), s.changes);
        // Starts as the opposite of what is expected, so a read that writes nothing cannot pass.
        bool total = !s.total;
        EXPECT_TRUE(p.getProperty(I_SOLO_TOT, total));
        EXPECT_EQ(total, s.total);
    }
    EXPECT_FALSE(p.setProperty(I_SOLO_TOT, true));
    std::vector<int> indices;
    solo.getAddresses(indices);
    // The block lists own, group, total, which is not ascending order.
    EXPECT_EQ(indices, Changes({23, 22, 24}));
}

TEST_F(PropertyTest, ContainerTableKeepsTheFirstPropertyOfAnIndex)
{
    CUcaBool first(I_BRIDGE, false, false, &owner);
    CUcaBool second(I_BRIDGE, false, false, &owner);
    CUcaContainer node;
    EXPECT_FALSE(node.setProperty(I_BRIDGE, true));  // nothing entered yet
    EXPECT_TRUE(node.addProperty(&first));
    // The refused property does not replace the first one, and the write below reaches the first
    // alone.
    EXPECT_FALSE(node.addProperty(&second));
    EXPECT_TRUE(node.setProperty(I_BRIDGE, true));
    EXPECT_TRUE(first.getValue());
    EXPECT_FALSE(second.getValue());
    EXPECT_FALSE(node.isAddrValid(0));
    EXPECT_TRUE(node.isAddrValid(I_BRIDGE));
    EXPECT_FALSE(node.isAddrValid(I_BRIDGE_PHYS));
}

TEST_F(PropertyTest, ContainerBlockEntersItsFreeIndices)
{
    CUcaBool taken(I_MUTE_GRP_SUM, false, false, &owner);
    CMuteBlock mute(&owner);
    CUcaContainer node;
    ASSERT_TRUE(node.addProperty(&taken));
    // False says that an index was already taken, not that the block was turned away: its other
    // indices are entered, as the checks below show.
    EXPECT_FALSE(node.addPropertyBlock(&mute));
    EXPECT_TRUE(node.setProperty(I_MUTE_IND, true));         // the block
    EXPECT_TRUE(node.setProperty(I_MUTE_GRP_SUM, 2));        // reaches the bool, not the count
    EXPECT_TRUE(taken.getValue());
    int count = -1;
    EXPECT_TRUE(static_cast<IProperty&>(mute).getProperty(I_MUTE_GRP_SUM, count));
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(node.isAddrValid(I_MUTE_IND_TOT));

    CCfgBridgeInfoBlock empty(&owner, CBridgeTypeInfo(), 1);
    EXPECT_TRUE(node.addPropertyBlock(&empty));  // no index, nothing entered, accepted
}

} // namespace
