/*
 * Checks the order in which CSortPropAddr::sort leaves a list of addresses for the different sort
 * types and directions. The fixture builds a small tree through the document's facade, and the
 * tests shape what the sort reads by changing device records, adding physical records and setting
 * labels. The helper sorted() turns the sorted list into a line of names such as "b1 a1 a2", so an
 * expected order is written as plain text. Records and names are keyed by raw address, which is
 * why nodes have to be added before anything is registered for them.
 */
#include "document/SortPropAddr.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/TreeNetwork.h"

namespace {

using doctest::TreeNetwork;
using PA = tagPROP_ADDR_BF;

// Bridge "A" (subnet 5) with devices a1, a2; bridge "B" (subnet 2) with device b1.
class SortPropAddrTest : public ::testing::Test {
protected:
    // Bridge A is added first but has the higher subnet, so an order by subnet (2, then 5) can't
    // be mistaken for the order of addresses. The names come last because they are keyed by the
    // raw addresses the add calls fill in.
    void SetUp() override
    {
        CVorUzuFacade& facade = doc.getFacade();
        ASSERT_TRUE(facade.addBridge(bridgeA, TreeNetwork::BRIDGE_TYPE, 5));
        ASSERT_TRUE(facade.addBridge(bridgeB, TreeNetwork::BRIDGE_TYPE, 2));
        ASSERT_TRUE(facade.addDevice(a1, TreeNetwork::AMP_TYPE, bridgeA));
        ASSERT_TRUE(facade.addDevice(a2, TreeNetwork::AMP_TYPE, bridgeA));
        ASSERT_TRUE(facade.addDevice(b1, TreeNetwork::AMP_TYPE, bridgeB));
        names = {{a1.raw, "a1"}, {a2.raw, "a2"}, {b1.raw, "b1"}};
    }

    void edit(const PA& device, std::function<void(CCfgDevInfo&)> change) { network.editDevInfo[device.raw] = change; }
    // Gives the device a physical record, which is what the tests mean by bound; erasing the entry
    // from network.physical unbinds it again.
    void bind(const PA& device, uint32_t identity, int number, const char* model)
    {
        CPhysDevInfo info;
        info.m_uniqueID = CUniqueID(identity);
        info.m_nDeviceNumber = number;
        info.m_strModel = model;
        network.physical[device.raw] = info;
    }

    // The names of the sorted addresses (groups by their address).
    std::string sorted(std::vector<PA> addresses, int type, bool ascending)
    {
        CSTLVector<PA> list;
        for (const PA& address : addresses) list.push_back(address);
        CSortPropAddr sorter(&doc);
        // A refused sort gets a text of its own, so it can't pass for an empty result or for a
        // list left in order.
        if (!sorter.sort(list, type, ascending)) return "not sorted";
        std::string text;
        for (int32_t i = 0; i < list.size(); ++i) {
            const auto name = names.find(list[i].raw);
            text += (text.empty() ? "" : " ") + (name != names.end() ? name->second : std::to_string(list[i].raw));
        }
        return text;
    }

    TreeNetwork network;
    CTarnixDoc doc{network};
    PA bridgeA, bridgeB, a1, a2, b1;
    std::map<uint32_t, std::string> names;
};

TEST_F(SortPropAddrTest, PositionSubnetThenDeviceThenPhysicalNumber)
{
    // Subnet 2 puts b1 ahead of the devices on subnet 5, whose own numbers then place a1 before
    // a2.
    EXPECT_EQ(sorted({a2, b1, a1}, CSortPropAddr::E_POSITION, true), "b1 a1 a2");
    EXPECT_EQ(sorted({a2, b1, a1}, CSortPropAddr::E_POSITION, false), "a2 a1 b1");
    // Same configured number: the physical number decides when both are bound.
    edit(a2, [](CCfgDevInfo& info) { info.m_nDeviceNumber = 1; });
    // The physical numbers run against the addresses: 9 for a1 and 4 for a2, so a2 now comes
    // first, while b1 still leads by its subnet.
    bind(a1, 11, 9, "X");
    bind(a2, 12, 4, "X");
    EXPECT_EQ(sorted({a1, a2, b1}, CSortPropAddr::E_POSITION, true), "b1 a2 a1");
    network.physical.erase(a2.raw);  // one unbound: the address decides
    EXPECT_EQ(sorted({a2, a1, b1}, CSortPropAddr::E_POSITION, true), "b1 a1 a2");
}

// Channels take their device's keys; the address orders the channels of one device, and a
// channel's own label stays its own.
TEST_F(SortPropAddrTest, ChannelsSortByTheirDevicesKeysThenAddress)
{
    const PA a1c1 = withChannel(a1, 1), a1c2 = withChannel(a1, 2), a2c1 = withChannel(a2, 1);
    const PA b1c1 = withChannel(b1, 1);
    names.insert({{a1c1.raw, "a1c1"}, {a1c2.raw, "a1c2"}, {a2c1.raw, "a2c1"}, {b1c1.raw, "b1c1"}});
    edit(a1, [](CCfgDevInfo& info) { info.m_strModel = "beta"; });
    edit(a2, [](CCfgDevInfo& info) { info.m_strModel = "alpha"; });
    edit(b1, [](CCfgDevInfo& info) { info.m_strModel = "gamma"; });
    const std::vector<PA> channels{a1c2, b1c1, a2c1, a1c1};
    EXPECT_EQ(sorted(channels, CSortPropAddr::E_POSITION, true), "b1c1 a1c1 a1c2 a2c1");
    // Descending turns the address order within a device round as well, so a1c2 comes before a1c1.
    EXPECT_EQ(sorted(channels, CSortPropAddr::E_POSITION, false), "a2c1 a1c2 a1c1 b1c1");
    EXPECT_EQ(sorted(channels, CSortPropAddr::E_MODEL, true), "a2c1 a1c1 a1c2 b1c1");
    // Mixed with their devices: a device and its channels share the keys too.
    EXPECT_EQ(sorted({a1c2, b1, a1, b1c1}, CSortPropAddr::E_POSITION, true), "b1 b1c1 a1 a1c2");

    CVorUzuFacade& facade = doc.getFacade();
    ASSERT_TRUE(facade.setProperty(makePA(a1c1, I_CANVAS_LABEL), CSTLString("Left 10")));
    ASSERT_TRUE(facade.setProperty(makePA(a1c2, I_CANVAS_LABEL), CSTLString("Left 9")));
    ASSERT_TRUE(facade.setProperty(makePA(a2c1, I_CANVAS_LABEL), CSTLString("Centre")));
    // Digits count as numbers, so 9 comes before 10 and a1c2 precedes a1c1, against both their
    // addresses and a plain character comparison.
    EXPECT_EQ(sorted({a1c1, a1c2, a2c1}, CSortPropAddr::E_LABEL, true), "a2c1 a1c2 a1c1");
}

TEST_F(SortPropAddrTest, TextKeysByTypeAndDirection)
{
    edit(a1, [](CCfgDevInfo& info) {
        info.m_strModel = "beta";
        info.m_strSerialNo = "00000020";
        info.m_strName = "Amp10";
    });
    edit(a2, [](CCfgDevInfo& info) {
        info.m_strModel = "Alpha";
        info.m_strSerialNo = "00000003";
        info.m_strName = "Amp2";
    });
    edit(b1, [](CCfgDevInfo& info) {
        info.m_strModel = "alpha";
        info.m_strSerialNo = "00000100";
        info.m_strName = "amp3";
    });
    // Type 5 is expected to give the plain address order, a1 a2 b1, whatever the texts say. Names
    // compare by number and without regard to case: Amp2, amp3, Amp10.
    const struct {
        int type;
        bool ascending;
        const char* order;
    } cases[] = {
        // Equal model texts without physical records: the address decides.
        {CSortPropAddr::E_MODEL, true, "a2 b1 a1"},
        {CSortPropAddr::E_MODEL, false, "a1 b1 a2"},
        {CSortPropAddr::E_SERIAL, true, "a2 a1 b1"},
        {CSortPropAddr::E_SERIAL, false, "b1 a1 a2"},
        {CSortPropAddr::E_DEVICE_NAME, true, "a2 b1 a1"},
        {CSortPropAddr::E_DEVICE_NAME, false, "a1 b1 a2"},
        {5, true, "a1 a2 b1"},
        {5, false, "b1 a2 a1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.type) + (c.ascending ? " up" : " down"));
        EXPECT_EQ(sorted({b1, a1, a2}, c.type, c.ascending), c.order);
    }
    // With both bound, the physical model tells the equal texts apart.
    bind(a2, 21, 1, "Zeta");
    // Eta sorts before Zeta, so b1 overtakes a2; this also shows that Alpha and alpha count as
    // equal, since otherwise the physical model would not be reached. Both physical numbers are 1
    // and can't decide.
    bind(b1, 22, 1, "Eta");
    EXPECT_EQ(sorted({b1, a1, a2}, CSortPropAddr::E_MODEL, true), "b1 a2 a1");
}

TEST_F(SortPropAddrTest, LabelsInNaturalOrder)
{
    CVorUzuFacade& facade = doc.getFacade();
    ASSERT_TRUE(facade.setProperty(makePA(bridgeA, I_CANVAS_LABEL), CSTLString("Amp10")));
    ASSERT_TRUE(facade.setProperty(makePA(bridgeB, I_CANVAS_LABEL), CSTLString("Amp2")));
    names[bridgeA.raw] = "A";
    names[bridgeB.raw] = "B";
    EXPECT_EQ(sorted({bridgeA, bridgeB}, CSortPropAddr::E_LABEL, true), "B A");
    EXPECT_EQ(sorted({bridgeA, bridgeB}, CSortPropAddr::E_LABEL, false), "A B");
}

TEST_F(SortPropAddrTest, TopLevelAddressesComeHighestFirstInBothDirections)
{
    const PA low = withChannel(withDevice(PA_ROOT, GROUP_KIND_POWER), 1);
    const PA high = withChannel(withDevice(PA_ROOT, GROUP_KIND_POWER), 3);
    names[low.raw] = "low";
    names[high.raw] = "high";
    // The direction swaps only b1 and a1; the two top-level addresses stay behind them, with
    // channel 3 before channel 1 both times.
    EXPECT_EQ(sorted({low, a1, high, b1}, CSortPropAddr::E_POSITION, true), "b1 a1 high low");
    EXPECT_EQ(sorted({low, a1, high, b1}, CSortPropAddr::E_POSITION, false), "a1 b1 high low");
}

TEST_F(SortPropAddrTest, NothingToSort)
{
    EXPECT_EQ(sorted({a1}, CSortPropAddr::E_POSITION, true), "not sorted");
    CSTLVector<PA> list;
    // Put in against the position order, so a sort that ran in spite of the missing document would
    // move a1 to the front.
    list.push_back(a2);
    list.push_back(a1);
    CSortPropAddr withoutDocument(nullptr);
    EXPECT_FALSE(withoutDocument.sort(list, CSortPropAddr::E_POSITION, true));
    EXPECT_EQ(list[0], a2);
}

TEST_F(SortPropAddrTest, ChannelsTakeTheirDevicesKeysWhateverTheOrderOfTheList)
{
    for (const PA& device : {a1, a2, b1})
        for (uint32_t channel : {1u, 2u})
            names[withChannel(device, channel).raw] = names[device.raw] + "." + std::to_string(channel);
    edit(a1, [](CCfgDevInfo& info) { info.m_strName = "zulu"; });
    edit(a2, [](CCfgDevInfo& info) { info.m_strName = "alpha"; });
    edit(b1, [](CCfgDevInfo& info) { info.m_strName = "mike"; });
    // No two channels of one device stand next to each other, so keys carried over from the
    // neighbouring entry would give a wrong order. By name the devices run alpha, mike, zulu,
    // which is a2, b1, a1.
    const std::vector<PA> interleaved{withChannel(a2, 1), withChannel(b1, 2), withChannel(a1, 1),
                                      withChannel(a2, 2), withChannel(b1, 1), withChannel(a1, 2)};
    const struct {
        int type;
        bool ascending;
        const char* expected;
    } cases[] = {
        {CSortPropAddr::E_POSITION, true, "b1.1 b1.2 a1.1 a1.2 a2.1 a2.2"},
        {CSortPropAddr::E_POSITION, false, "a2.2 a2.1 a1.2 a1.1 b1.2 b1.1"},
        {CSortPropAddr::E_DEVICE_NAME, true, "a2.1 a2.2 b1.1 b1.2 a1.1 a1.2"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sorted(interleaved, c.type, c.ascending), c.expected) << c.type << (c.ascending ? " up" : " down");
}

} // namespace
