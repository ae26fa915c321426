// One buffer of processed meter data: clusters per topology position, the layout per meter
// address, and the folding of newer data into data the reader has not taken yet.
#include "VorUzu/comm/MDProcSet.h"

#include "support/MeterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>

using namespace metertest;

namespace {

using Value = IMeterDataService::CMDValue;

// Two devices of two channels at topology positions 0 and 1.
struct LaidOutSet {
    CMDProcSet set;
    AddressList addresses = addressList({channelAddr(1, 1, 1), channelAddr(1, 1, 2), channelAddr(1, 2, 1),
                                         channelAddr(1, 2, 2)});
    CSTLVector<uint32_t> positions;

    explicit LaidOutSet(uint32_t version = 5, uint32_t key = 0x42)
    {
        for (uint32_t p : {0u, 0u, 1u, 1u})
            positions.push_back(p);
        set.prepare(key, 2);
        set.setup(version, addresses, positions);
    }
    // Stores both parts with the sequence and writes the words as a decoder would.
    void store(uint32_t sequence, uint32_t fastMeterWord, uint32_t indicatorWord)
    {
        const DeviceWords none(2, std::vector<uint16_t>{});
        set.prepare(set.getTopologyKey(), 2);
        ASSERT_TRUE(set.setFastMeterData(sequence, fastMeterMsg(sequence, set.getTopologyKey(), none).getRecords()));
        ASSERT_TRUE(set.setIndicatorData(sequence, indicatorMsg(sequence, set.getTopologyKey(), none).getRecords()));
        for (size_t k = 0; k < set.getClusterListSize(); ++k) {
            for (auto& entry : set.getListedCluster(k)->getEntries()) {
                entry.fastMeterWord = fastMeterWord;
                entry.indicatorWord = indicatorWord;
            }
        }
        set.commit();
    }
};

// The fold alone, its stamps from a count of its own.
bool fold(CMDProcSet& front, const CMDProcSet& newer)
{
    uint64_t lastStamp = 0;
    return front.merge(newer, lastStamp);
}

std::vector<Value> readAll(const CMDProcSet& set, size_t count)
{
    std::vector<Value> values(count);
    std::vector<Value*> outputs;
    for (Value& value : values)
        outputs.push_back(&value);
    set.copyFastValues(outputs);
    set.copyIndicatorValues(outputs);
    return values;
}

} // namespace

// The fold: flags OR-ed, the level and the 2-bit field at their peak, the bits above the fields
// kept from the data the reader has not taken.
TEST(MDProcSetTest, MergeFoldsFlagsAndKeepsPeaks)
{
    struct Case {
        const char* what;
        uint32_t frontFast, newerFast, foldedFast;
        uint32_t frontIndicator, newerIndicator, foldedIndicator;
    };
    const Case cases[] = {
        {"flags of both stay raised", 0x001, 0x004, 0x005, 0x0001, 0x2040, 0x2041},
        {"the larger level wins (front)", 9u << 5, 4u << 5, 9u << 5, 2u << 7, 1u << 7, 2u << 7},
        {"the larger level wins (newer)", 4u << 5 | 0x02, 31u << 5, 31u << 5 | 0x02, 1u << 7, 3u << 7, 3u << 7},
        {"levels are compared as numbers, not OR-ed", 0x10u << 5, 0x0Fu << 5, 0x10u << 5, 1u << 7, 2u << 7, 2u << 7},
        {"upper bits come from the front", 0xABC00000u | 0x400, 0xFFFFFC00u, 0xABC00000u | 0x400,
         0x12340000u | 0x4000, 0xFFFFC000u, 0x12340000u | 0x4000},
        {"all flag bits", 0x1F, 0x00, 0x1F, 0x3E7F, 0x0000, 0x3E7F},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LaidOutSet front, newer;
        front.store(1, c.frontFast, c.frontIndicator);
        newer.store(2, c.newerFast, c.newerIndicator);
        ASSERT_TRUE(fold(front.set, newer.set));
        EXPECT_EQ(front.set.getFastSequence(), 2u);
        EXPECT_EQ(front.set.getIndicatorSequence(), 2u);
        for (const Value& value : readAll(front.set, 4)) {
            EXPECT_EQ(value.fastMeterWord, c.foldedFast);
            EXPECT_EQ(value.indicatorWord, c.foldedIndicator);
        }
    }
}

// Each address folds with its own word in the newer set, not a neighbour's, across devices.
TEST(MDProcSetTest, MergeFoldsEachAddressWithItsOwnWord)
{
    const uint32_t frontLevels[] = {1, 7, 3, 30};
    const uint32_t newerLevels[] = {5, 2, 3, 31};
    LaidOutSet front, newer;
    front.store(1, 0, 0);
    newer.store(2, 0, 0);
    // The store writes one word everywhere: give every address its own level and flag.
    for (auto [laid, levels] : {std::pair{&front, frontLevels}, std::pair{&newer, newerLevels}}) {
        size_t i = 0;
        for (size_t k = 0; k < laid->set.getClusterListSize(); ++k) {
            for (auto& entry : laid->set.getListedCluster(k)->getEntries()) {
                entry.fastMeterWord = levels[i] << 5 | (laid == &front ? 1u << i : 0u);
                entry.indicatorWord = (levels[i] & 3u) << 7;
                ++i;
            }
        }
    }
    ASSERT_TRUE(fold(front.set, newer.set));
    const std::vector<Value> values = readAll(front.set, 4);
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(values[i].fastMeterWord, std::max(frontLevels[i], newerLevels[i]) << 5 | 1u << i);
        EXPECT_EQ(values[i].indicatorWord, std::max(frontLevels[i] & 3u, newerLevels[i] & 3u) << 7);
    }
}

// Sets of every size up to a few blocks of entries: each address folds its own two words, every
// bit above the fields of the front's word kept and the newer word's above them ignored.
TEST(MDProcSetTest, MergeFoldsEveryAddressOfSetsOfAnySize)
{
    for (uint32_t count = 1; count <= 11; ++count) {
        SCOPED_TRACE(count);
        AddressList addresses;
        CSTLVector<uint32_t> positions;
        for (uint32_t i = 0; i < count; ++i) {
            addresses.push_back(channelAddr(1, i + 1, 1));
            positions.push_back(i);
        }
        const auto fastOf = [](uint32_t i, bool newer) {
            return (newer ? 0xFFFF0000u : (i + 1) << 24) | ((newer ? 31 - i : i + 3) % 32) << 5 | 1u << (i % 5);
        };
        const auto indicatorOf = [](uint32_t i, bool newer) {
            return (newer ? 0xFFFF0000u : (i + 1) << 20) | (newer ? i % 4 : (i + 2) % 4) << 7 | 1u << ((i * 3) % 7);
        };
        CMDProcSet front, newer;
        const DeviceWords none(count, std::vector<uint16_t>{});
        for (CMDProcSet* set : {&front, &newer}) {
            const bool isNewer = set == &newer;
            set->prepare(0x42, count);
            set->setup(3, addresses, positions);
            ASSERT_TRUE(set->setFastMeterData(1, fastMeterMsg(1, 0x42, none).getRecords()));
            ASSERT_TRUE(set->setIndicatorData(1, indicatorMsg(1, 0x42, none).getRecords()));
            for (uint32_t k = 0; k < count; ++k) {
                CMDProcSet::CMDCluster::CEntry& entry = set->getListedCluster(k)->getEntries()[0];
                entry.fastMeterWord = fastOf(k, isNewer);
                entry.indicatorWord = indicatorOf(k, isNewer);
            }
            set->commit();
        }
        ASSERT_TRUE(fold(front, newer));
        const std::vector<Value> values = readAll(front, count);
        for (uint32_t i = 0; i < count; ++i) {
            SCOPED_TRACE(i);
            const uint32_t f = fastOf(i, false), nf = fastOf(i, true);
            const uint32_t d = indicatorOf(i, false), nd = indicatorOf(i, true);
            EXPECT_EQ(values[i].fastMeterWord, (f & ~0x3FFu) | ((f | nf) & 0x1Fu) | std::max(f & 0x3E0u, nf & 0x3E0u));
            EXPECT_EQ(values[i].indicatorWord, (d & ~0x3FFFu) | ((d | nd) & 0x3E7Fu) | std::max(d & 0x180u, nd & 0x180u));
        }
    }
}

// The entries of all clusters share one block of the set: whatever the order in which the
// address list names the devices, every address reads and folds its own entry's words, the
// entry of its own device's cluster, the devices' addresses in list order.
TEST(MDProcSetTest, EachAddressKeepsItsOwnEntryWhateverTheOrderOfTheDevices)
{
    constexpr uint32_t NO_RECORD = 5;  // a position beyond the message's two records
    struct Case {
        const char* what;
        uint32_t positions[4];
    };
    const Case cases[] = {
        {"devices in topology order", {0, 0, 1, 1}},
        {"devices in reverse order", {1, 1, 0, 0}},
        {"a device's addresses apart", {0, 1, 0, 1}},
        {"one device around the other", {1, 0, 0, 1}},
        {"an address without a record between", {1, NO_RECORD, 0, 1}},
        {"a single device", {1, 1, 1, 1}},
    };
    // Each position's record names it, so an entry's words can tell which cluster wrote them.
    const DeviceWords positionTags{{1}, {2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AddressList addresses;
        CSTLVector<uint32_t> positions;
        for (uint32_t i = 0; i < 4; ++i) {
            addresses.push_back(channelAddr(1, c.positions[i] + 1, i + 1));
            positions.push_back(c.positions[i]);
        }
        CMDProcSet front, newer;
        // Each entry gets a code of its cluster's position and its rank there: as a flag in the
        // front, as the level in the newer set, so a fold of the wrong pair shows.
        for (auto [set, sequence] : {std::pair{&front, 1u}, std::pair{&newer, 2u}}) {
            set->prepare(0x42, 2);
            set->setup(7, addresses, positions);
            ASSERT_TRUE(set->setFastMeterData(sequence, fastMeterMsg(sequence, 0x42, positionTags).getRecords()));
            ASSERT_TRUE(set->setIndicatorData(sequence, indicatorMsg(sequence, 0x42, positionTags).getRecords()));
            for (size_t k = 0; k < set->getClusterListSize(); ++k) {
                CMDProcSet::CMDCluster& cluster = *set->getListedCluster(k);
                const uint32_t position = cluster.getFastMeterRecord()[4] - 1u;
                uint32_t rank = 0;
                for (auto& entry : cluster.getEntries()) {
                    const uint32_t code = 4 * position + rank++;
                    entry.fastMeterWord = set == &front ? 0u : (31 - code) << 5;
                    entry.indicatorWord = set == &front ? 1u << code : 0u;
                }
            }
            set->commit();
        }
        ASSERT_TRUE(fold(front, newer));
        const std::vector<Value> values = readAll(front, 4);
        uint32_t ranks[2] = {};
        for (uint32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            if (c.positions[i] == NO_RECORD) {
                EXPECT_EQ(values[i].fastMeterWord, 0u);
                EXPECT_EQ(values[i].indicatorWord, 0u);
                continue;
            }
            const uint32_t code = 4 * c.positions[i] + ranks[c.positions[i]]++;
            EXPECT_EQ(values[i].fastMeterWord, (31 - code) << 5);
            EXPECT_EQ(values[i].indicatorWord, 1u << code);
        }
    }
}

TEST(MDProcSetTest, MergeTakesAPartTheFrontDoesNotOfferAndRefusesAnotherLayout)
{
    LaidOutSet front, newer;
    front.store(1, 0x0001, 0x0001);
    // The front offers only indicator data: the newer fast part is copied, not folded.
    front.set.prepare(front.set.getTopologyKey(), 2);
    ASSERT_TRUE(front.set.setIndicatorData(1, indicatorMsg(1, 0x42, DeviceWords(2)).getRecords()));
    front.set.commit();
    ASSERT_FALSE(front.set.isFastValid());
    newer.store(2, 0x0002, 0x0002);
    ASSERT_TRUE(fold(front.set, newer.set));
    EXPECT_TRUE(front.set.isFastValid());
    const std::vector<Value> values = readAll(front.set, 4);
    EXPECT_EQ(values[0].fastMeterWord, 0x0002u);
    EXPECT_EQ(values[0].indicatorWord, 0x0003u);

    LaidOutSet otherVersion(6), otherKey(5, 0x43);
    otherVersion.store(3, 0x10, 0x10);
    otherKey.store(3, 0x10, 0x10);
    EXPECT_FALSE(fold(front.set, otherVersion.set));
    EXPECT_FALSE(fold(front.set, otherKey.set));
    // A message of the same key and layout version but fewer records lays out fewer devices:
    // its clusters do not line up with the front's.
    LaidOutSet fewerRecords;
    fewerRecords.set.prepare(0x42, 1);
    fewerRecords.set.setup(5, fewerRecords.addresses, fewerRecords.positions);
    ASSERT_TRUE(fewerRecords.set.setFastMeterData(3, fastMeterMsg(3, 0x42, DeviceWords(1)).getRecords()));
    fewerRecords.set.getListedCluster(0)->getEntries()[0].fastMeterWord = 0x10;
    fewerRecords.set.commit();
    EXPECT_FALSE(fold(front.set, fewerRecords.set));
    EXPECT_EQ(readAll(front.set, 4)[0].fastMeterWord, 0x0002u);
    EXPECT_EQ(front.set.getFastSequence(), 2u);
}

// The same topology key keeps clusters and layout and clears what was offered; another key gives
// fresh clusters and no layout.
TEST(MDProcSetTest, PrepareKeepsTheLayoutOnlyForTheSameTopology)
{
    LaidOutSet laid;
    laid.store(1, 0x21, 0x81);
    ASSERT_TRUE(laid.set.hasUnreadData());

    laid.set.prepare(0x42, 2);
    EXPECT_FALSE(laid.set.hasUnreadData());
    EXPECT_FALSE(laid.set.isNewFast());
    EXPECT_EQ(laid.set.getFastSequence(), 0u);
    EXPECT_EQ(laid.set.getVersion(), 5u);
    EXPECT_EQ(laid.set.getClusterCount(), 2u);
    EXPECT_EQ(laid.set.getClusterListSize(), 2u);

    // Another record count under the same key gets fresh clusters as well.
    laid.set.prepare(0x42, 4);
    EXPECT_EQ(laid.set.getClusterCount(), 4u);
    EXPECT_EQ(laid.set.getVersion(), 0u);

    laid.set.prepare(0x43, 3);
    EXPECT_EQ(laid.set.getTopologyKey(), 0x43u);
    EXPECT_EQ(laid.set.getVersion(), 0u);
    EXPECT_EQ(laid.set.getClusterCount(), 3u);
    EXPECT_EQ(laid.set.getClusterListSize(), 0u);
    EXPECT_EQ(laid.set.getListedCluster(0), nullptr);
    // Fresh clusters see the set's own new flags.
    ASSERT_TRUE(laid.set.setFastMeterData(9, fastMeterMsg(9, 0x43, DeviceWords(3)).getRecords()));
    laid.set.setup(1, laid.addresses, laid.positions);
    EXPECT_TRUE(laid.set.getListedCluster(0)->isNewFast());
    EXPECT_FALSE(laid.set.getListedCluster(0)->isNewIndicator());
}

TEST(MDProcSetTest, RecordsOfAnotherCountOrSizeAreRefused)
{
    CMDProcSet set;
    set.prepare(0x42, 2);
    EXPECT_FALSE(set.setFastMeterData(1, fastMeterMsg(1, 0x42, DeviceWords(3)).getRecords()));
    EXPECT_FALSE(set.setIndicatorData(1, indicatorMsg(1, 0x42, DeviceWords(1)).getRecords()));
    // Records of the other kind's size.
    EXPECT_FALSE(set.setFastMeterData(1, indicatorMsg(1, 0x42, DeviceWords(2)).getRecords()));
    EXPECT_FALSE(set.isNewFast());
    EXPECT_FALSE(set.isNewIndicator());
    set.commit();
    EXPECT_FALSE(set.hasUnreadData());

    ASSERT_TRUE(set.setIndicatorData(4, indicatorMsg(4, 0x42, DeviceWords(2)).getRecords()));
    EXPECT_TRUE(set.isNewIndicator());
    set.commit();
    EXPECT_TRUE(set.isIndicatorValid());
    EXPECT_EQ(set.getIndicatorSequence(), 4u);
}

// A device whose topology position has no record (the message is shorter than the topology) is
// not laid out: its words read 0, and nothing reaches past the clusters.
TEST(MDProcSetTest, DevicesBeyondTheRecordsAreNotLaidOut)
{
    CMDProcSet set;
    set.prepare(0x42, 1);
    AddressList addresses = addressList({channelAddr(1, 1, 1), channelAddr(1, 2, 1), channelAddr(1, 2, 2)});
    CSTLVector<uint32_t> positions;
    for (uint32_t p : {0u, 1u, 1u})
        positions.push_back(p);
    set.setup(3, addresses, positions);
    EXPECT_EQ(set.getClusterListSize(), 1u);
    EXPECT_EQ(set.getListedCluster(1), nullptr);

    ASSERT_TRUE(set.setFastMeterData(1, fastMeterMsg(1, 0x42, DeviceWords(1)).getRecords()));
    set.getListedCluster(0)->getEntries()[0].fastMeterWord = 0x3FF;
    set.commit();
    const std::vector<Value> values = readAll(set, 3);
    EXPECT_EQ(values[0].fastMeterWord, 0x3FFu);
    EXPECT_EQ(values[1].fastMeterWord, 0u);
    EXPECT_EQ(values[2].fastMeterWord, 0u);

    uint32_t version = 0;
    AddressList kept;
    set.getAddresses(version, kept);
    EXPECT_EQ(version, 3u);
    EXPECT_EQ(kept.size(), 3);  // the list stays whole, so that the reader's records line up
}
