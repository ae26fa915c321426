// The dispatch's table of values by address against a standard map: insertions, look-ups and
// erasures in any order, with keys that crowd the same places (an amplifier's channels, which
// go to neighbouring places, and runs that wrap around the end of the array), so that an
// erasure that leaves a key unreachable or a growth that loses one shows.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "VorUzu/model/AddressTable.h"
#include "VorUzu/model/PropAddr.h"

namespace {

// The node addresses of the channels 0..8 of a few devices of two bridges, and a few property
// addresses among them: keys that share their hash but for the channel's low bits.
std::vector<uint32_t> crowdedKeys()
{
    std::vector<uint32_t> keys;
    for (uint32_t bridge = 1; bridge <= 2; ++bridge) {
        for (uint32_t device = 1; device <= 6; ++device) {
            for (uint32_t channel = 0; channel <= 8; ++channel)
                keys.push_back(withChannel(withDevice(makeBridgeAddr(bridge), device), channel).raw);
        }
        keys.push_back(makePA(makeBridgeAddr(bridge), I_SOLO_ACTIVE).raw);
    }
    keys.push_back(PA_ROOT.raw);
    return keys;
}

void expectSame(const CAddressTable<int>& table, const std::map<uint32_t, int>& reference,
                const std::vector<uint32_t>& keys)
{
    ASSERT_EQ(table.size(), reference.size());
    for (const uint32_t key : keys) {
        const auto found = reference.find(key);
        const int* value = table.find(key);
        if (found == reference.end()) {
            EXPECT_EQ(value, nullptr) << std::hex << key;
        } else {
            ASSERT_NE(value, nullptr) << std::hex << key;
            EXPECT_EQ(*value, found->second) << std::hex << key;
        }
    }
    size_t visited = 0;
    table.forEach([&](uint32_t key, const int& value) {
        ++visited;
        EXPECT_EQ(reference.at(key), value);
    });
    EXPECT_EQ(visited, reference.size());
}

TEST(AddressTableTest, AgreesWithAMapThroughInsertionsAndErasures)
{
    const std::vector<uint32_t> keys = crowdedKeys();
    std::mt19937 random(11);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        CAddressTable<int> table;
        std::map<uint32_t, int> reference;
        for (int step = 0; step < 2000; ++step) {
            const uint32_t key = keys[random() % keys.size()];
            // Erasing a little less often than inserting lets the table fill, grow and empty.
            if (random() % 5 < 2) {
                EXPECT_EQ(table.erase(key), reference.erase(key) == 1);
            } else {
                const auto [value, made] = table.tryEmplace(key);
                EXPECT_EQ(made, reference.count(key) == 0);
                EXPECT_EQ(*value, made ? 0 : reference[key]);
                *value = step;
                reference[key] = step;
            }
            if (step % 50 == 0)
                expectSame(table, reference, keys);
        }
        expectSame(table, reference, keys);
        // Keeping only the odd values drops the rest and leaves every kept key reachable.
        table.keepOnly([](uint32_t, int& value) { return value % 2 != 0; });
        std::erase_if(reference, [](const auto& entry) { return entry.second % 2 == 0; });
        expectSame(table, reference, keys);
    }
}

TEST(AddressTableTest, AnEmptyTableHasNothing)
{
    CAddressTable<int> table;
    EXPECT_EQ(table.find(PA_ROOT.raw), nullptr);
    EXPECT_FALSE(table.erase(PA_ROOT.raw));
    EXPECT_EQ(table.size(), 0u);
}

} // namespace
