// A group as large as the largest network: every channel joins in reversed or shuffled order,
// or loads from a member list written in any order, and the group lists and saves its members
// in address order each time; members still leave with their nodes.
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/OutputGroup.h"
#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/FullNetwork.h"

namespace {

using Addresses = std::vector<tagPROP_ADDR_BF>;

Addresses listOf(const CSTLVector<tagPROP_ADDR_BF>& list)
{
    return {list.data(), list.data() + list.size()};
}

class LargeGroupTest : public ::testing::Test {
protected:
    LargeGroupTest()
    {
        if (!modeltest::buildFullNetwork(root, false))
            ADD_FAILURE() << "the full network was not built";
        CSTLVector<tagPROP_ADDR_BF> bridges, devices, channels;
        root.getBridges(bridges, PA_ROOT);
        for (const tagPROP_ADDR_BF& bridge : listOf(bridges)) {
            root.getDevices(devices, bridge);
            for (const tagPROP_ADDR_BF& device : listOf(devices)) {
                root.getChannels(channels, device);
                for (const tagPROP_ADDR_BF& channel : listOf(channels))
                    every.push_back(channel);
            }
        }
        std::sort(every.begin(), every.end());
    }

    COutputGroup& newGroup()
    {
        tagPROP_ADDR_BF address = PA_NONE;
        EXPECT_TRUE(root.createOutputGroup(address));
        return dynamic_cast<COutputGroup&>(*root.findNode(address));
    }
    static Addresses membersOf(IGroup& group)
    {
        CSTLVector<tagPROP_ADDR_BF> members;
        group.getMembers(members);
        return listOf(members);
    }
    // The member list the group writes into a file's group element.
    static Addresses savedMembers(IGroup& group)
    {
        CXMLDocument document(5);
        INode* element = document.addNode(KEY_ELEM_GROUP);
        group.save(*element);
        INode* list = element->findNode(KEY_GRP_MEMBER_CHANNELS);
        uint32_t count = 0;
        EXPECT_TRUE(list->getUInt32(KEY_GRP_N_MEMBER_CHANNELS, count, 0));
        Addresses saved;
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t raw = 0;
            EXPECT_TRUE(list->getUInt32(KEY_GRP_PROP_ADDR + std::to_string(i).c_str(), raw, 0)) << i;
            saved.emplace_back(raw);
        }
        return saved;
    }

    modeltest::CModelNodeServices services;
    CRoot root;
    Addresses every;
};

TEST_F(LargeGroupTest, EveryChannelInAnyOrderIsListedAndSavedInAddressOrder)
{
    ASSERT_EQ(every.size(), static_cast<size_t>(modeltest::FULL_CHANNELS));
    Addresses shuffled = every;
    std::mt19937 random(3);
    std::shuffle(shuffled.begin(), shuffled.end(), random);
    const struct {
        const char* order;
        Addresses arrival;
    } cases[] = {
        {"reversed", Addresses(every.rbegin(), every.rend())},
        {"shuffled", shuffled},
    };
    for (const auto& c : cases) {
        COutputGroup& joined = newGroup();
        for (tagPROP_ADDR_BF channel : c.arrival)
            ASSERT_TRUE(joined.addMember(channel)) << c.order;
        EXPECT_TRUE(membersOf(joined) == every) << c.order;
        EXPECT_TRUE(savedMembers(joined) == every) << c.order;

        // A member list in the same order, as a file edited by hand may hold it.
        CXMLDocument document(5);
        INode* element = document.addNode(KEY_ELEM_GROUP);
        INode* list = element->addNode(KEY_GRP_MEMBER_CHANNELS);
        std::vector<uint32_t> raw;
        for (tagPROP_ADDR_BF channel : c.arrival)
            raw.push_back(channel.raw);
        list->setNumberedUInt32s(KEY_GRP_PROP_ADDR, raw);
        list->setUInt32(KEY_GRP_N_MEMBER_CHANNELS, static_cast<uint32_t>(raw.size()));
        COutputGroup& loaded = newGroup();
        ASSERT_TRUE(loaded.loadMembers(*element, [](tagPROP_ADDR_BF stored) { return stored; })) << c.order;
        EXPECT_TRUE(membersOf(loaded) == every) << c.order;
    }

    // A bridge in the middle leaves, its channels leave every group with it.
    CSTLVector<tagPROP_ADDR_BF> groups;
    root.getGroups(groups);
    const tagPROP_ADDR_BF leaving = makeBridgeAddr(32);
    ASSERT_TRUE(root.deleteNode(leaving));
    Addresses rest;
    std::copy_if(every.begin(), every.end(), std::back_inserter(rest),
                 [leaving](tagPROP_ADDR_BF channel) { return channel.bridge() != leaving.bridge(); });
    ASSERT_EQ(rest.size(), every.size() - modeltest::FULL_DEVICES * 8);
    for (const tagPROP_ADDR_BF& group : listOf(groups))
        EXPECT_TRUE(membersOf(dynamic_cast<IGroup&>(*root.findNode(group))) == rest);
}

} // namespace
