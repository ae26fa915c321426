// The configuration tree's model written from a read of the configuration: built under an
// empty root, and checked against a model built before, where a read with every node in its
// place keeps the model and notes only names and pictures, and any other read is a new shape.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include <QTreeWidgetItem>

#include "ui/views/ObjectTreeWriter.h"

namespace {

using PA = tagPROP_ADDR_BF;
using Kind = CObjectTree::EKind;

// One node of a read, below the node of the row before it at depth - 1.
struct Row {
    int depth;
    int kind;
    uint32_t address;
    std::string name;
    int image;
};

// A folder with a group of two channels and an empty group, and the network with a subnet of
// one device of two channels.
std::vector<Row> configuration()
{
    return {
        {1, Kind::E_CHANNEL_GROUPS, 0, "Channel Groups", 203},
        {2, Kind::E_CHANNEL_GROUP, 0x00020400, "Front", 203},
        {3, Kind::E_GROUP_CHANNEL, 0x04020400, "Amp 1 A", 300},
        {3, Kind::E_GROUP_CHANNEL, 0x04020800, "Amp 1 B", 300},
        {2, Kind::E_CHANNEL_GROUP, 0x00020800, "Rear", 203},
        {1, Kind::E_NETWORK, 0, "Network", 200},
        {2, Kind::E_SUBNET, 0x04000000, "Subnet 1", 204},
        {3, Kind::E_DEVICE, 0x04020000, "Amp 1", 205},
        {4, Kind::E_CHANNEL, 0x04020400, "A: [ Amp 1 A ]", 300},
        {4, Kind::E_CHANNEL, 0x04020800, "B: [ Amp 1 B ]", 300},
    };
}

void write(ObjectTreeWriter& out, CObjectTree& root, const std::vector<Row>& rows)
{
    std::vector<CObjectTree*> parents{&root};
    for (const Row& row : rows) {
        parents.resize(static_cast<size_t>(row.depth));
        parents.push_back(&out.child(*parents.back(), row.kind, PA(row.address), row.name.c_str(), row.image));
    }
}

// Every node below the root in the order written, as rows.
void collect(const CObjectTree& node, int depth, std::vector<Row>& rows)
{
    for (const auto& child : node.m_children) {
        rows.push_back({depth, child->m_nKind, child->m_address.raw, child->m_strName.c_str(), child->m_nImage});
        collect(*child, depth + 1, rows);
    }
}

std::vector<Row> rowsOf(const CObjectTree& root)
{
    std::vector<Row> rows;
    collect(root, 1, rows);
    return rows;
}

bool operator==(const Row& a, const Row& b)
{
    return a.depth == b.depth && a.kind == b.kind && a.address == b.address && a.name == b.name && a.image == b.image;
}

class ObjectTreeWriterTest : public ::testing::Test {
protected:
    ObjectTreeWriterTest()
    {
        ObjectTreeWriter out(root, ObjectTreeWriter::Mode::E_BUILD);
        write(out, root, configuration());
        EXPECT_TRUE(out.finish());
    }

    CObjectTree root;
};

TEST_F(ObjectTreeWriterTest, BuildingMakesTheNodesAsReadUnderTheirParents)
{
    EXPECT_EQ(rowsOf(root), configuration());
    const CObjectTree& device = *root.m_children[1]->m_children[0]->m_children[0];
    EXPECT_EQ(device.m_pParent, root.m_children[1]->m_children[0]);
    EXPECT_EQ(device.m_children[1]->m_pParent, &device);
}

TEST_F(ObjectTreeWriterTest, ACheckKeepsTheNodesAndNotesOnlyWhatTheyShowDifferently)
{
    std::vector<Row> read = configuration();
    read[3].name = "Kick";   // a group's channel
    read[7].image = 202;     // the device's picture
    read[9].name = "B: [ Kick ]";
    const CObjectTree* member = root.m_children[0]->m_children[0]->m_children[1];
    const CObjectTree* device = root.m_children[1]->m_children[0]->m_children[0];

    ObjectTreeWriter out(root, ObjectTreeWriter::Mode::E_CHECK);
    write(out, root, read);
    ASSERT_TRUE(out.finish());

    ASSERT_EQ(out.changes().size(), 3u);
    EXPECT_EQ(out.changes()[0].node, member);
    EXPECT_STREQ(out.changes()[0].name.c_str(), "Kick");
    EXPECT_EQ(out.changes()[1].node, device);
    EXPECT_EQ(out.changes()[1].image, 202);
    EXPECT_STREQ(out.changes()[1].name.c_str(), "Amp 1");
    EXPECT_STREQ(out.changes()[2].name.c_str(), "B: [ Kick ]");
    EXPECT_EQ(rowsOf(root), configuration()) << "the caller applies the changes";

    ObjectTreeWriter same(root, ObjectTreeWriter::Mode::E_CHECK);
    write(same, root, configuration());
    EXPECT_TRUE(same.finish());
    EXPECT_TRUE(same.changes().empty());
}

TEST_F(ObjectTreeWriterTest, AnyOtherReadIsANewShapeAndLeavesTheModelAlone)
{
    struct Case {
        const char* name;
        std::function<void(std::vector<Row>&)> change;
    };
    const auto erase = [](size_t at) { return [at](std::vector<Row>& rows) { rows.erase(rows.begin() + at); }; };
    const auto insert = [](size_t at, Row row) {
        return [at, row](std::vector<Row>& rows) { rows.insert(rows.begin() + at, row); };
    };
    const std::vector<Case> cases{
        {"a member more at the end of a group", insert(4, {3, Kind::E_GROUP_CHANNEL, 0x04020C00, "Amp 1 C", 300})},
        {"a member into an empty group", insert(5, {3, Kind::E_GROUP_CHANNEL, 0x04020C00, "Amp 1 C", 300})},
        {"the last member of a group gone", erase(3)},
        {"the last channel of the read gone", erase(9)},
        {"a group gone, with its members", [](std::vector<Row>& rows) { rows.erase(rows.begin() + 1, rows.begin() + 4); }},
        {"the last group gone", erase(4)},
        {"a device more at the end", insert(10, {3, Kind::E_DEVICE, 0x04040000, "Amp 2", 205})},
        {"another address in a place", [](std::vector<Row>& rows) { rows[7].address = 0x04040000; }},
        {"another kind in a place", [](std::vector<Row>& rows) { rows[4].kind = Kind::E_POWER_GROUP; }},
        {"two members swapped", [](std::vector<Row>& rows) { std::swap(rows[2], rows[3]); }},
        {"a name changed before the new shape", [](std::vector<Row>& rows) {
             rows[1].name = "Stage";
             rows.erase(rows.begin() + 9);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Row> read = configuration();
        c.change(read);
        ObjectTreeWriter out(root, ObjectTreeWriter::Mode::E_CHECK);
        write(out, root, read);
        EXPECT_FALSE(out.finish());
        EXPECT_TRUE(out.reshaped());
        EXPECT_TRUE(out.changes().empty());
        EXPECT_EQ(rowsOf(root), configuration());
    }
}

TEST_F(ObjectTreeWriterTest, ANewShapeWrittenOverALargerOneShowsOnlyWhatItWasGiven)
{
    // More nodes than the store's first blocks hold (a small one, then blocks of a huge page of
    // some 20,000 nodes), so that the model spans several; a rebuild of a new shape clears the
    // root and writes the new nodes over the places of the old.
    std::vector<Row> larger = configuration();
    for (uint32_t device = 2; device <= 300; ++device) {
        const uint32_t address = 0x04000000 | (device << 16);
        larger.push_back({3, Kind::E_DEVICE, address, "Amp " + std::to_string(device) + " of the stage left", 205});
        for (uint32_t channel = 1; channel <= 4; ++channel)
            larger.push_back({4, Kind::E_CHANNEL, address | (channel << 10), "channel of a longer name", 300});
    }
    for (uint32_t subnet = 2; subnet <= 48; ++subnet) {
        larger.push_back({2, Kind::E_SUBNET, subnet << 24, "Subnet " + std::to_string(subnet), 204});
        for (uint32_t device = 1; device <= 60; ++device) {
            const uint32_t address = (subnet << 24) | (device << 16);
            larger.push_back({3, Kind::E_DEVICE, address, "Amp " + std::to_string(device), 205});
            for (uint32_t channel = 1; channel <= 8; ++channel)
                larger.push_back({4, Kind::E_CHANNEL, address | (channel << 10), "A: [ " + std::to_string(channel) + " ]", 300});
        }
    }
    const auto rewrite = [this](const std::vector<Row>& rows) {
        root.clear();
        root.m_strName = "Configuration";
        ObjectTreeWriter out(root, ObjectTreeWriter::Mode::E_BUILD);
        write(out, root, rows);
    };
    rewrite(larger);
    ASSERT_EQ(rowsOf(root), larger);
    // A shown model's nodes have items.
    QTreeWidgetItem item;
    std::vector<CObjectTree*> nodes{&root};
    for (size_t i = 0; i < nodes.size(); ++i) {
        nodes[i]->m_pItem = &item;
        nodes.insert(nodes.end(), nodes[i]->m_children.begin(), nodes[i]->m_children.end());
    }

    // Smaller, and its nodes in other places: a device and its channels where a group stood.
    std::vector<Row> smaller = configuration();
    smaller.erase(smaller.begin() + 1, smaller.begin() + 5);
    smaller.insert(smaller.begin() + 1, {2, Kind::E_CHANNEL_GROUP, 0x00020C00, "Side", 0});
    rewrite(smaller);
    EXPECT_EQ(rowsOf(root), smaller);
    EXPECT_EQ(root.m_pItem, nullptr);
    std::vector<const CObjectTree*> shown{&root};
    for (size_t i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i]->m_pItem, nullptr) << shown[i]->m_strName.c_str() << " has no item yet";
        for (const CObjectTree* child : shown[i]->m_children) {
            EXPECT_EQ(child->m_pParent, shown[i]);
            shown.push_back(child);
        }
    }
    EXPECT_EQ(shown.size(), smaller.size() + 1);

    rewrite(larger);
    EXPECT_EQ(rowsOf(root), larger) << "the places are made again past the smaller shape";
}

} // namespace
