// The configuration-changed trigger of the root (index 1) when group members come and go: one
// announcement per operation, however many members it moves, heard by every listener of the
// whole tree after the operation's own events.
#include <algorithm>
#include <functional>
#include <vector>

#include <gtest/gtest.h>

#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/GroupFixture.h"

namespace grouptest {
namespace {

using modeltest::changed;
using modeltest::Events;
using modeltest::SEvent;

class CfgChangedTest : public GroupFixture {
protected:
    CfgChangedTest() { build(); }

    // Two subnets; every channel in the first group, the first subnet's in the second, every
    // amplifier of a group in the power group; one amplifier in no group. The same addresses
    // each time in an empty tree.
    void build()
    {
        bridgeA = addBridge(1);
        bridgeB = addBridge(2);
        devA = addDevice(bridgeA, TYPE_2CH);
        devA4 = addDevice(bridgeA, TYPE_4CH);
        devB = addDevice(bridgeB, TYPE_2CH);
        loner = addDevice(bridgeB, TYPE_2CH);
        everyChannel = createGroup();
        subnetA = createGroup();
        power = createPwrGroup();
        for (tagPROP_ADDR_BF device : {devA, devA4, devB}) {
            for (tagPROP_ADDR_BF ch : channelsOf(device)) {
                EXPECT_TRUE(groupAt(everyChannel).addMember(ch));
                if (device != devB) {
                    EXPECT_TRUE(groupAt(subnetA).addMember(ch));
                }
            }
            EXPECT_TRUE(pwrGroupAt(power).addMember(device));
        }
    }
    // Loads a member list of the addresses into the group, as a configuration file holds it.
    bool loadMembers(tagPROP_ADDR_BF group, const std::vector<tagPROP_ADDR_BF>& members)
    {
        CXMLDocument document(5);
        INode* element = document.addNode(KEY_ELEM_GROUP);
        std::vector<uint32_t> raw;
        for (tagPROP_ADDR_BF member : members)
            raw.push_back(member.raw);
        INode* list = element->addNode(KEY_GRP_MEMBER_CHANNELS);
        list->setNumberedUInt32s("propAddr", raw);
        list->setUInt32(KEY_GRP_N_MEMBER_CHANNELS, static_cast<uint32_t>(raw.size()));
        return groupAt(group).loadMembers(*element, [](tagPROP_ADDR_BF stored) { return stored; });
    }

    tagPROP_ADDR_BF bridgeA, bridgeB, devA, devA4, devB, loner, everyChannel, subnetA, power;
};

TEST_F(CfgChangedTest, AnnouncedOncePerOperationAfterItsEvents)
{
    const SEvent cfgChanged = changed(PA_ROOT, I_CFG_CHANGED);
    const struct {
        const char* what;
        std::function<bool()> operation;
        int announcements;
    } cases[] = {
        {"one member taken out", [&] { return groupAt(subnetA).removeMember(channel(devA, 1)); }, 1},
        {"a channel in two groups leaves the tree", [&] { return root.removeNode(channel(devA4, 3)); }, 1},
        {"an amplifier with its channels", [&] { return bridgeAt(bridgeA).removeDevice(devA4); }, 1},
        {"a bridge with its amplifiers", [&] { return root.deleteNode(bridgeA); }, 1},
        {"a group with its members", [&] { return root.deleteNode(everyChannel); }, 1},
        {"the whole configuration", [&] { return root.removeAllNodes(); }, 1},
        {"a member list loaded", [&] { return loadMembers(subnetA, {channel(devB, 1), channel(loner, 1), channel(loner, 2)}); }, 1},
        {"an amplifier in no group", [&] { return bridgeAt(bridgeB).removeDevice(loner); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from the same tree.
        root.removeAllNodes();
        build();
        recorder.take();
        EXPECT_TRUE(c.operation());
        const Events events = recorder.take();
        EXPECT_EQ(std::count(events.begin(), events.end(), cfgChanged), c.announcements);
        if (c.announcements > 0) {
            EXPECT_EQ(events.back(), cfgChanged) << "announced after the operation's own events";
        }
    }
}

} // namespace
} // namespace grouptest
