// The meter-data service: sets of meter and group addresses, providers (bridges' double buffers)
// and sources (channel groups) that come and go, list versions, and group summaries. The
// providers are real bridge buffers fed with hand-made meter records.
#include "VorUzu/comm/MeterDataService.h"

#include "VorUzu/comm/BridgeMDS.h"
#include "core/Trace.h"
#include "support/MeterFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>

using namespace metertest;

namespace {

using Value = IMeterDataService::CMDValue;
using Summary = IMeterDataService::CMDSummary;

// A bridge with amplifiers of two channels bound at consecutive topology positions.
struct Bridge {
    TestProcessor processor;
    CBridgeMDS mds{&processor};
    uint32_t number;
    uint32_t sequence = 0;

    Bridge(uint32_t bridgeNumber, uint32_t devices) : number(bridgeNumber)
    {
        for (uint32_t d = 1; d <= devices; ++d)
            processor.bindDevice(bridgeNumber, d, 2);
    }
    // One message pair in which every channel carries the same fast meter word.
    void send(uint16_t fast, uint16_t indicator = 0)
    {
        const size_t n = processor.devices.size();
        send(DeviceWords(n, std::vector<uint16_t>(2, fast)), DeviceWords(n, std::vector<uint16_t>(2, indicator)));
    }
    void send(const DeviceWords& fast, const DeviceWords& indicator)
    {
        ++sequence;
        const CFastMeterDataMsg fastMsg = fastMeterMsg(sequence, processor.topologyKey, fast);
        mds.putIndicatorData(indicatorMsg(sequence, processor.topologyKey, indicator), &fastMsg);
    }
    tagPROP_ADDR_BF channel(uint32_t device, uint32_t channel) const { return channelAddr(number, device, channel); }
};

tagPROP_ADDR_BF groupAddr(uint32_t group)
{
    return makeGroupAddr(GROUP_KIND_OUTPUT, group);
}

AddressList listOf(const std::vector<tagPROP_ADDR_BF>& addresses)
{
    AddressList list;
    for (tagPROP_ADDR_BF address : addresses)
        list.push_back(address);
    return list;
}

std::vector<tagPROP_ADDR_BF> addressesOf(const IMeterDataService::CSetHandle& handle)
{
    std::vector<tagPROP_ADDR_BF> out;
    for (const Value* value : *handle.values)
        out.push_back(value->address);
    return out;
}

class MeterDataServiceTest : public ::testing::Test {
protected:
    CMeterDataService service;
    IMeterDataService::CSetHandle handle;

    const Value& value(size_t i) const { return *(*handle.values)[i]; }
    const Summary& summary(size_t i) const { return *(*handle.summaries)[i]; }
};

TEST_F(MeterDataServiceTest, SetNumbersCountUpAndUnknownSetsAreRefused)
{
    const AddressList none;
    for (uint32_t expected : {0u, 1u, 2u}) {
        service.createSet(handle, none, none);
        EXPECT_EQ(handle.setNumber, expected);
    }
    EXPECT_TRUE(service.deleteSet(1));
    service.createSet(handle, none, none);
    EXPECT_EQ(handle.setNumber, 3u);

    IMeterDataService::CSetHandle unknown;
    unknown.setNumber = 1;
    const AddressList one = addressList({channelAddr(1, 1, 1)});
    EXPECT_FALSE(service.refreshSet(1));
    EXPECT_FALSE(service.deleteSet(1));
    EXPECT_FALSE(service.appendSetGroups(unknown, one));
    EXPECT_FALSE(service.appendSetAddresses(unknown, one));
    EXPECT_FALSE(service.removeSetGroups(unknown, one));
    EXPECT_FALSE(service.removeSetAddresses(unknown, one));
    EXPECT_EQ(unknown.values, nullptr);
    EXPECT_EQ(unknown.summaries, nullptr);
    // The lock was released on every refusing path.
    EXPECT_TRUE(service.refreshSet(3));
}

// A set made before its bridge registers holds orphans; they become the bridge's records without
// the client's pointers changing, and orphans again with their last words when it leaves.
TEST_F(MeterDataServiceTest, RecordsFollowTheirBridgeWithoutChangingIdentity)
{
    Bridge bridge(4, 2);
    service.createSet(handle, addressList({bridge.channel(2, 1), bridge.channel(1, 2)}), AddressList());
    const Value* first = &value(0);
    EXPECT_FALSE(first->present);
    EXPECT_EQ(*first->fastChanged, 0u);

    ASSERT_TRUE(bridge.mds.connectService(&service));
    EXPECT_EQ(&value(0), first);
    EXPECT_TRUE(first->present);

    bridge.send(fastWord(0x01, 12), 0x0081);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 12));
    EXPECT_EQ(value(1).indicatorWord, 0x0081u);
    EXPECT_EQ(*value(0).fastChanged, 1u);
    EXPECT_EQ(*value(0).indicatorChanged, 1u);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*value(0).fastChanged, 0u);

    ASSERT_TRUE(bridge.mds.disconnectService());
    EXPECT_EQ(&value(0), first);
    EXPECT_FALSE(first->present);
    EXPECT_EQ(first->fastMeterWord, fastWord(0x01, 12));
    bridge.send(fastWord(0x02, 1));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*first->fastChanged, 0u);
    EXPECT_EQ(first->fastMeterWord, fastWord(0x01, 12));
}

// A bridge registers before its devices are bound and lists their addresses only later. A set
// made meanwhile holds them as orphans of a provider it does not use, whose stale list none of
// its refreshes would ever see: while it holds orphans, its refresh fetches such lists again,
// adopts the orphans that a new list names and delivers their data.
TEST_F(MeterDataServiceTest, OrphansListedLaterByABridgeTheSetDoesNotUseBecomeItsRecords)
{
    Bridge bridge(4, 0);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    bridge.processor.bindDevice(4, 1, 2);
    ++bridge.processor.version;
    service.createSet(handle, addressList({bridge.channel(1, 2), channelAddr(9, 1, 1)}), AddressList());
    const Value* record = &value(0);
    EXPECT_FALSE(record->present);

    bridge.send(fastWord(0x01, 9));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(&value(0), record);
    EXPECT_TRUE(record->present);
    EXPECT_EQ(*record->fastChanged, 1u);
    EXPECT_EQ(record->fastMeterWord, fastWord(0x01, 9));
    EXPECT_FALSE(value(1).present) << "no bridge lists it";
}

// A new list version (binding or topology change): the next refresh reports no data for the
// bridge and remaps its records, the one after delivers; records keep their identity.
TEST_F(MeterDataServiceTest, AChangedAddressListIsRemapped)
{
    Bridge bridge(4, 2);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    const tagPROP_ADDR_BF added = channelAddr(4, 7, 1);
    service.createSet(handle, addressList({bridge.channel(2, 2), added, bridge.channel(1, 1)}), AddressList());
    const Value* kept = &value(0);
    const Value* removed = &value(2);
    EXPECT_FALSE(value(1).present);

    // Device 1 is unbound, device 7 (one channel) bound after device 2.
    bridge.processor.devices.erase(bridge.processor.devices.begin());
    bridge.processor.bindDevice(4, 7, 1);
    bridge.processor.version = 2;
    bridge.send(fastWord(0x04, 6));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*kept->fastChanged, 0u);
    EXPECT_EQ(kept->fastMeterWord, 0u);
    EXPECT_EQ(&value(0), kept);
    EXPECT_TRUE(value(1).present);
    EXPECT_FALSE(removed->present);
    EXPECT_EQ(*removed->fastChanged, 0u);

    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*kept->fastChanged, 1u);
    EXPECT_EQ(kept->fastMeterWord, fastWord(0x04, 6));
    EXPECT_EQ(value(1).fastMeterWord, fastWord(0x04, 6));
    EXPECT_EQ(removed->fastMeterWord, 0u);
}

TEST_F(MeterDataServiceTest, OnlyTheBridgeThatSentIsMarkedChanged)
{
    Bridge quiet(1, 1), busy(2, 1);
    ASSERT_TRUE(quiet.mds.connectService(&service));
    ASSERT_TRUE(busy.mds.connectService(&service));
    service.createSet(handle, addressList({quiet.channel(1, 1), busy.channel(1, 2)}), AddressList());
    busy.send(fastWord(0x08, 30));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*value(0).fastChanged, 0u);
    EXPECT_EQ(*value(1).fastChanged, 1u);
    EXPECT_EQ(value(1).fastMeterWord, fastWord(0x08, 30));
    EXPECT_EQ(value(0).fastMeterWord, 0u);
}

// A set's address list comes in runs, one per stretch of one bridge's records (orphans in
// runs of their own), whose counters count a refresh only when it changed a word in more than
// the fast meter level: a reader passes unchanged bridges by without reading their records.
TEST_F(MeterDataServiceTest, RunsCountOnlyWordsThatChangedBeyondTheLevel)
{
    Bridge first(1, 1), second(2, 1), later(3, 1);
    ASSERT_TRUE(first.mds.connectService(&service));
    ASSERT_TRUE(second.mds.connectService(&service));
    service.createSet(handle, addressList({first.channel(1, 1), first.channel(1, 2), later.channel(1, 1),
                                           second.channel(1, 1)}),
                      AddressList());
    ASSERT_NE(handle.runs, nullptr);
    const auto spans = [&] {
        std::vector<std::pair<size_t, size_t>> out;
        for (const IMeterDataService::CValueRun& run : handle.runs->runs)
            out.emplace_back(run.first, run.count);
        return out;
    };
    using Spans = std::vector<std::pair<size_t, size_t>>;
    EXPECT_EQ(spans(), (Spans{{0, 2}, {2, 1}, {3, 1}})) << "the orphan of the bridge not yet there parts the runs";
    const IMeterDataService::CValueRun firstRun = handle.runs->runs[0];
    const IMeterDataService::CValueRun orphanRun = handle.runs->runs[1];

    struct Step {
        const char* what;
        bool sends;
        uint16_t fast;
        uint16_t indicator;
        uint32_t indicatorChanges;  // counted after the step
        uint32_t flagChanges;
    };
    const Step steps[] = {
        {"the first data", true, fastWord(0x01, 3), 0x10, 1, 1},
        {"only the level moves", true, fastWord(0x01, 20), 0x10, 1, 1},
        {"the same words again", true, fastWord(0x01, 20), 0x10, 1, 1},
        {"a fast meter flag", true, fastWord(0x03, 20), 0x10, 1, 2},
        {"an indicator bit", true, fastWord(0x03, 20), 0x30, 2, 2},
        {"no message", false, 0, 0, 2, 2},
        {"flags and indicator back", true, fastWord(0x01, 7), 0x10, 3, 3},
    };
    for (const Step& step : steps) {
        if (step.sends)
            first.send(step.fast, step.indicator);
        second.send(fastWord(0x01, 5), 0x10);
        ASSERT_TRUE(service.refreshSet(handle.setNumber));
        EXPECT_EQ(*firstRun.indicatorChanges, step.indicatorChanges) << step.what;
        EXPECT_EQ(*firstRun.flagChanges, step.flagChanges) << step.what;
        EXPECT_EQ(*handle.runs->runs[2].indicatorChanges, 1u) << step.what << ": the other bridge sent the same";
        EXPECT_EQ(*orphanRun.indicatorChanges + *orphanRun.flagChanges, 0u) << step.what;
    }
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 7)) << "every word still copied";
    EXPECT_EQ(value(1).indicatorWord, 0x10u);

    // The orphan's bridge comes: the refresh makes the runs again under a new layout.
    const uint32_t layout = handle.runs->layout;
    ASSERT_TRUE(later.mds.connectService(&service));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_NE(handle.runs->layout, layout);
    EXPECT_EQ(spans(), (Spans{{0, 2}, {2, 1}, {3, 1}}));
    EXPECT_NE(handle.runs->runs[1].indicatorChanges, orphanRun.indicatorChanges) << "now the bridge's counter";
    later.send(fastWord(0x02, 1), 0x04);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(*handle.runs->runs[1].indicatorChanges, 1u);

    // A change of the list is a new layout too, its runs made before the handle comes back.
    const uint32_t listed = handle.runs->layout;
    ASSERT_TRUE(service.appendSetAddresses(handle, addressList({second.channel(1, 2)})));
    EXPECT_NE(handle.runs->layout, listed);
    EXPECT_EQ(spans(), (Spans{{0, 2}, {2, 1}, {3, 2}}));
}

// The refresh steps from one bridge the set uses to the next: bridges it does not use, before,
// between and after them, and a slot freed by a bridge that left are passed over, and every used
// bridge's data still arrives.
TEST_F(MeterDataServiceTest, ARefreshReadsEveryUsedBridgeAcrossUnusedSlots)
{
    std::vector<std::unique_ptr<Bridge>> bridges;
    for (uint32_t number = 1; number <= 6; ++number) {
        bridges.push_back(std::make_unique<Bridge>(number, 1));
        ASSERT_TRUE(bridges.back()->mds.connectService(&service));
    }
    ASSERT_TRUE(bridges[2]->mds.disconnectService());  // slot 2 free again
    service.createSet(handle, addressList({bridges[1]->channel(1, 1), bridges[3]->channel(1, 1), bridges[4]->channel(1, 2)}),
                      AddressList());
    for (const auto& bridge : bridges)
        bridge->send(fastWord(0x01, bridge->number));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    const uint32_t expected[] = {2, 4, 5};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(value(i).fastMeterWord, fastWord(0x01, expected[i])) << i;
        EXPECT_EQ(*value(i).fastChanged, 1u) << i;
    }
    // The first used bridge leaves: its record keeps its last word, the others go on.
    ASSERT_TRUE(bridges[1]->mds.disconnectService());
    for (const auto& bridge : bridges)
        bridge->send(fastWord(0x02, bridge->number + 10));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 2));
    EXPECT_EQ(value(1).fastMeterWord, fastWord(0x02, 14));
    EXPECT_EQ(value(2).fastMeterWord, fastWord(0x02, 15));
}

// A refresh copies a bridge's words into the set's records in the order of the bridge's list, so
// those records lie end to end in that order: made together by the bridge, or as orphans in the
// order the set named them before the bridge came. Through the bridge leaving and coming back, a
// new list version and edits of the set's list, a record a client holds keeps its identity and
// gets its own channel's words (each channel is sent words of its own, so a record filled from
// another list position shows), and freed records never take others with them (the sanitizers
// watch the records' memory).
TEST_F(MeterDataServiceTest, ABridgesRecordsLieInListOrderAndKeepTheirIdentity)
{
    Bridge bridge(3, 3);
    const auto channelsOf = [&](uint32_t firstDevice, uint32_t lastDevice) {
        std::vector<tagPROP_ADDR_BF> channels;
        for (uint32_t d = firstDevice; d <= lastDevice; ++d) {
            for (uint32_t c = 1; c <= 2; ++c)
                channels.push_back(bridge.channel(d, c));
        }
        return channels;
    };
    service.createSet(handle, listOf(channelsOf(1, 3)), AddressList());

    // The words of a channel at a topology position in a round.
    const auto fastOf = [](size_t position, size_t channel, uint32_t round) {
        return fastWord(static_cast<uint32_t>(channel), static_cast<uint32_t>(position * 2 + channel + round));
    };
    const auto indicatorOf = [](size_t position, size_t channel, uint32_t round) {
        return static_cast<uint16_t>((round << 6) | (position << 2) | channel);
    };
    struct Phase {
        const char* what;
        std::function<void()> act;
        bool present;
        // Places where two records that follow each other in the bridge's list are no neighbours
        // in memory.
        size_t breaks;
        // The device whose records are made anew (0: none).
        uint32_t renewed;
    };
    const Phase phases[] = {
        {"the bridge registers after the set: its orphans become its records",
         [&] { ASSERT_TRUE(bridge.mds.connectService(&service)); }, true, 0, 0},
        {"the bridge leaves: orphans with their last words", [&] { ASSERT_TRUE(bridge.mds.disconnectService()); },
         false, 0, 0},
        {"it comes back with the same list", [&] { ASSERT_TRUE(bridge.mds.connectService(&service)); }, true, 0, 0},
        {"while the set lets go of the first device, the bridge leaves and comes back",
         [&] {
             ASSERT_TRUE(service.editSetAddresses(handle, listOf(channelsOf(2, 3))));
             ASSERT_TRUE(bridge.mds.disconnectService());
             ASSERT_TRUE(bridge.mds.connectService(&service));
             ASSERT_TRUE(service.appendSetAddresses(handle, listOf(channelsOf(1, 1))));
         },
         true, 1, 1},
        {"a new list version binds a fourth device the set names before it is listed",
         [&] {
             bridge.processor.bindDevice(3, 4, 2);
             ++bridge.processor.version;
             ASSERT_TRUE(service.appendSetAddresses(handle, listOf(channelsOf(4, 4))));
         },
         true, 2, 0},
        {"the set lets go of all but the last device and names the others again",
         [&] {
             ASSERT_TRUE(service.replaceSetAddresses(handle, listOf(channelsOf(4, 4))));
             ASSERT_TRUE(service.appendSetAddresses(handle, listOf(channelsOf(1, 3))));
         },
         true, 2, 0},
    };
    std::map<tagPROP_ADDR_BF, const Value*> held;
    std::map<tagPROP_ADDR_BF, std::pair<uint32_t, uint32_t>> lastWords;
    for (size_t k = 0; k < handle.values->size(); ++k)
        held[value(k).address] = &value(k);
    uint32_t round = 0;
    for (const Phase& phase : phases) {
        SCOPED_TRACE(phase.what);
        phase.act();
        ++round;
        const size_t devices = bridge.processor.devices.size();
        DeviceWords fast(devices, std::vector<uint16_t>(2)), indicator(devices, std::vector<uint16_t>(2));
        for (size_t d = 0; d < devices; ++d) {
            for (size_t c = 0; c < 2; ++c) {
                fast[d][c] = fastOf(d, c, round);
                indicator[d][c] = indicatorOf(d, c, round);
            }
        }
        bridge.send(fast, indicator);
        // The second refresh delivers what the first met a stale list for.
        ASSERT_TRUE(service.refreshSet(handle.setNumber));
        ASSERT_TRUE(service.refreshSet(handle.setNumber));

        std::map<tagPROP_ADDR_BF, const Value*> records;
        for (const Value* record : *handle.values)
            records[record->address] = record;
        const std::vector<tagPROP_ADDR_BF> listed = channelsOf(1, static_cast<uint32_t>(devices));
        ASSERT_EQ(records.size(), listed.size());
        size_t breaks = 0;
        for (size_t k = 0; k < listed.size(); ++k) {
            SCOPED_TRACE(k);
            const Value* record = records[listed[k]];
            const bool renewed = k / 2 + 1 == phase.renewed;
            if (held.count(listed[k]) != 0) {
                EXPECT_EQ(record == held[listed[k]], !renewed) << "identity";
            }
            EXPECT_EQ(record->present, phase.present);
            if (phase.present) {
                EXPECT_EQ(record->fastMeterWord, fastOf(k / 2, k % 2, round));
                EXPECT_EQ(record->indicatorWord, indicatorOf(k / 2, k % 2, round));
            } else {
                EXPECT_EQ(record->fastMeterWord, lastWords[listed[k]].first);
                EXPECT_EQ(record->indicatorWord, lastWords[listed[k]].second);
            }
            if (k > 0 && record != records[listed[k - 1]] + 1)
                ++breaks;
            lastWords[listed[k]] = {record->fastMeterWord, record->indicatorWord};
        }
        EXPECT_EQ(breaks, phase.breaks);
        held = records;
    }
}

// Two sets of one bridge: what one refresh takes is still delivered to the other set.
TEST_F(MeterDataServiceTest, EverySetGetsTheDataAnotherSetTook)
{
    Bridge bridge(2, 1);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    IMeterDataService::CSetHandle other;
    service.createSet(handle, addressList({bridge.channel(1, 1)}), AddressList());
    service.createSet(other, addressList({bridge.channel(1, 2)}), AddressList());
    bridge.send(fastWord(0x01, 4), 0x0100);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    ASSERT_TRUE(service.refreshSet(other.setNumber));
    const Value& second = *(*other.values)[0];
    EXPECT_EQ(second.fastMeterWord, fastWord(0x01, 4));
    EXPECT_EQ(second.indicatorWord, 0x0100u);
    EXPECT_EQ(*second.fastChanged, 1u);
    ASSERT_TRUE(service.refreshSet(other.setNumber));
    EXPECT_EQ(*second.fastChanged, 0u);
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 4));
}

// Each set skips only the words it copied itself: a set that comes later copies what another
// set copied before it, and words offered again as they were are copied by neither and counted
// as no change.
TEST_F(MeterDataServiceTest, EachSetSkipsOnlyWhatItCopied)
{
    Bridge bridge(2, 1);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    IMeterDataService::CSetHandle later;
    service.createSet(handle, addressList({bridge.channel(1, 1)}), AddressList());
    service.createSet(later, addressList({bridge.channel(1, 1)}), AddressList());
    const Value& early = value(0);
    const Value& late = *(*later.values)[0];

    bridge.send(fastWord(0x01, 4), 0x0100);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    const uint32_t* earlyChanges = handle.runs->runs[0].indicatorChanges;
    bridge.send(fastWord(0x01, 4), 0x0200);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    ASSERT_TRUE(service.refreshSet(later.setNumber));
    EXPECT_EQ(early.indicatorWord, 0x0200u);
    EXPECT_EQ(late.indicatorWord, 0x0200u);
    EXPECT_EQ(late.fastMeterWord, fastWord(0x01, 4));

    const uint32_t changes = *earlyChanges;
    bridge.send(fastWord(0x01, 4), 0x0200);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    ASSERT_TRUE(service.refreshSet(later.setNumber));
    EXPECT_EQ(*earlyChanges, changes);
    EXPECT_EQ(early.indicatorWord, 0x0200u);
    EXPECT_EQ(late.indicatorWord, 0x0200u);
}

// Every bridge counts its stamps from the start, so a bridge that takes over the slot another
// one left may offer its first words with the stamp the set copied from the other: the set's
// records of it are filled all the same.
TEST_F(MeterDataServiceTest, ABridgeTakingAFreedSlotIsCopiedWhateverItsStamps)
{
    Bridge first(4, 1);
    Bridge second(5, 1);
    ASSERT_TRUE(first.mds.connectService(&service));
    service.createSet(handle, addressList({first.channel(1, 1), second.channel(1, 1)}), AddressList());
    first.send(fastWord(0x01, 3), 0x0100);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    ASSERT_EQ(value(0).indicatorWord, 0x0100u);

    ASSERT_TRUE(first.mds.disconnectService());
    ASSERT_TRUE(second.mds.connectService(&service));
    second.send(fastWord(0x01, 3), 0x0100);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(value(1).present);
    EXPECT_EQ(value(1).indicatorWord, 0x0100u);
    EXPECT_EQ(value(1).fastMeterWord, fastWord(0x01, 3));

    // The first bridge back, in a slot of its own, with the words the set last had of it.
    ASSERT_TRUE(first.mds.connectService(&service));
    first.send(fastWord(0x01, 3), 0x0100);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(value(0).present);
    EXPECT_EQ(value(0).indicatorWord, 0x0100u);
}

// A refresh takes the data of words a set's readers do not read without copying it: those
// words keep their values and their changed flags and run counters stay, while the words read
// still come. The bridge's buffer is taken all the same, so newer data replaces it instead of
// being folded in (a fold would keep the highest level and the old flags). When a reader wants
// the words again, the first refresh brings the newest, even those already taken, and counts
// their change.
TEST_F(MeterDataServiceTest, WordsNobodyReadsAreLeftOutAndComeBackNewest)
{
    Bridge bridge(2, 1);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    service.createSet(handle, addressList({bridge.channel(1, 1), bridge.channel(1, 2)}), AddressList());
    const IMeterDataService::CValueRun run = handle.runs->runs.at(0);
    EXPECT_FALSE(service.setWordsRead(handle.setNumber + 1, 0));

    constexpr uint32_t NONE = 0;
    constexpr uint32_t INDICATOR = IMeterDataService::READS_INDICATOR_WORDS;
    constexpr uint32_t FAST = IMeterDataService::READS_FAST_METER_WORDS;
    constexpr uint32_t ALL = IMeterDataService::READS_ALL_WORDS;
    struct Step {
        const char* what;
        uint32_t reads;
        bool sends;
        uint16_t fast;
        uint16_t indicator;
        // The records after the refresh: their words, changed flags and the run's counters.
        uint16_t fastSeen;
        uint16_t indicatorSeen;
        uint32_t fastChanged;
        uint32_t indicatorChanged;
        uint32_t flagChanges;
        uint32_t indicatorChanges;
    };
    const Step steps[] = {
        {"all read, the first data", ALL, true, fastWord(0x01, 4), 0x10, fastWord(0x01, 4), 0x10, 1, 1, 1, 1},
        {"indicator words read", INDICATOR, true, fastWord(0x03, 20), 0x20, fastWord(0x01, 4), 0x20, 0, 1, 1, 2},
        {"the same, newer data", INDICATOR, true, fastWord(0x01, 6), 0x30, fastWord(0x01, 4), 0x30, 0, 1, 1, 3},
        {"all again: the newest, not a fold", ALL, true, fastWord(0x04, 5), 0x40, fastWord(0x04, 5), 0x40, 1, 1, 2, 4},
        {"nothing read", NONE, true, fastWord(0x02, 9), 0x50, fastWord(0x04, 5), 0x40, 0, 0, 2, 4},
        {"fast meter words again, nothing sent", FAST, false, 0, 0, fastWord(0x02, 9), 0x40, 1, 0, 3, 4},
        {"nothing read, data", NONE, true, fastWord(0x02, 8), 0x60, fastWord(0x02, 9), 0x40, 0, 0, 3, 4},
        {"all again, nothing sent: the words taken unread", ALL, false, 0, 0, fastWord(0x02, 8), 0x60, 1, 1, 3, 5},
        {"all, nothing sent", ALL, false, 0, 0, fastWord(0x02, 8), 0x60, 0, 0, 3, 5},
    };
    for (const Step& step : steps) {
        ASSERT_TRUE(service.setWordsRead(handle.setNumber, step.reads));
        if (step.sends)
            bridge.send(step.fast, step.indicator);
        ASSERT_TRUE(service.refreshSet(handle.setNumber));
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(value(i).fastMeterWord, step.fastSeen) << step.what;
            EXPECT_EQ(value(i).indicatorWord, step.indicatorSeen) << step.what;
        }
        EXPECT_EQ(*value(0).fastChanged, step.fastChanged) << step.what;
        EXPECT_EQ(*value(0).indicatorChanged, step.indicatorChanged) << step.what;
        EXPECT_EQ(*run.flagChanges, step.flagChanges) << step.what;
        EXPECT_EQ(*run.indicatorChanges, step.indicatorChanges) << step.what;
    }

    // Summaries read the fast meter words whatever the readers say.
    TestGroup both;
    both.members = addressList({bridge.channel(1, 1), bridge.channel(1, 2)});
    ASSERT_TRUE(service.addSource(&both, groupAddr(1)));
    ASSERT_TRUE(service.appendSetGroups(handle, addressList({groupAddr(1)})));
    ASSERT_TRUE(service.setWordsRead(handle.setNumber, NONE));
    bridge.send(fastWord(0x01, 12), 0x70);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 12));
    EXPECT_EQ(value(0).indicatorWord, 0x60u);
    EXPECT_EQ(summary(0).levels & 0x3FFu, 12u | (12u << 5));
}

// A reset set is as a new one with the same lists: no record or summary keeps a word of before,
// whether its bridge stays, left, or stays with nothing to offer; the next refresh brings what
// each bridge offers now, marked new.
TEST_F(MeterDataServiceTest, AResetSetKeepsNoWordOfBeforeAndTakesWhatTheBridgesOfferNow)
{
    Bridge stays(1, 1);
    Bridge leaves(2, 1);
    Bridge silent(3, 1);
    for (Bridge* bridge : {&stays, &leaves, &silent}) {
        ASSERT_TRUE(bridge->mds.connectService(&service));
        bridge->send(fastWord(0x01, 17), 0x0085);
    }
    TestGroup group;
    group.members = addressList({stays.channel(1, 1), stays.channel(1, 2)});
    ASSERT_TRUE(service.addSource(&group, groupAddr(1)));
    service.createSet(handle, addressList({stays.channel(1, 1), leaves.channel(1, 1), silent.channel(1, 1)}),
                      addressList({groupAddr(1)}));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    ASSERT_EQ(summary(0).counts[0], 2u);
    const Value* records[] = {&value(0), &value(1), &value(2)};
    const uint32_t layout = handle.runs->layout;
    ASSERT_TRUE(leaves.mds.disconnectService());
    silent.mds.reset();

    EXPECT_FALSE(service.resetSet(handle.setNumber + 1));
    ASSERT_TRUE(service.resetSet(handle.setNumber));
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(&value(i), records[i]) << "the same record";
        EXPECT_EQ(value(i).fastMeterWord, 0u);
        EXPECT_EQ(value(i).indicatorWord, 0u);
        EXPECT_EQ(*value(i).fastChanged, 0u);
        EXPECT_EQ(*value(i).indicatorChanged, 0u);
    }
    EXPECT_EQ(summary(0).counts[0], 0u);
    EXPECT_EQ(summary(0).levels, 0u);
    EXPECT_FALSE(summary(0).updated);

    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_NE(handle.runs->layout, layout) << "readers read every record again";
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 17)) << "what the bridge that stays offers";
    EXPECT_EQ(value(0).indicatorWord, 0x0085u);
    EXPECT_EQ(*value(0).fastChanged, 1u);
    EXPECT_EQ(*value(0).indicatorChanged, 1u);
    for (size_t i : {1u, 2u}) {
        SCOPED_TRACE(i);
        EXPECT_EQ(value(i).fastMeterWord, 0u);
        EXPECT_EQ(value(i).indicatorWord, 0u);
    }
    EXPECT_FALSE(value(1).present);
    EXPECT_TRUE(value(2).present);
    EXPECT_EQ(summary(0).counts[0], 2u);
    EXPECT_EQ(summary(0).levels & 0x3FFu, 17u | (17u << 5));
}

// A channel of the set that is also a group member is one record, counted once per list.
TEST_F(MeterDataServiceTest, AChannelAndAGroupMemberShareOneRecord)
{
    Bridge bridge(1, 1);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    TestGroup group;
    group.members = addressList({bridge.channel(1, 1), channelAddr(9, 9, 9)});
    ASSERT_TRUE(service.addSource(&group, groupAddr(1)));
    service.createSet(handle, addressList({bridge.channel(1, 1), channelAddr(9, 9, 9)}), addressList({groupAddr(1)}));
    const Value* channel = &value(0);
    EXPECT_EQ(channel->references, 2u);
    EXPECT_EQ(value(1).references, 2u);  // an orphan is shared as well

    ASSERT_TRUE(service.removeSetAddresses(handle, addressList({bridge.channel(1, 1), channelAddr(9, 9, 9)})));
    EXPECT_EQ(channel->references, 1u);
    bridge.send(fastWord(0x01, 5));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(channel->fastMeterWord, fastWord(0x01, 5));
    EXPECT_EQ(summary(0).counts[0], 1u);
    EXPECT_EQ(summary(0).counts[1], 1u);  // the member no bridge supplies
}

TEST_F(MeterDataServiceTest, AppendingAndRemovingAddresses)
{
    const tagPROP_ADDR_BF a = channelAddr(1, 1, 1), b = channelAddr(1, 1, 2), c = channelAddr(1, 2, 1),
                          d = channelAddr(1, 2, 2), missing = channelAddr(5, 5, 5);
    service.createSet(handle, addressList({a, b, a}), AddressList());
    EXPECT_EQ(&value(0), &value(2));  // an address named twice refers twice to one record

    struct Step {
        const char* what;
        bool append;
        AddressList given;
        bool result;
        std::vector<tagPROP_ADDR_BF> after;
    };
    const Step steps[] = {
        {"append an address already present", true, addressList({c, b}), false, {a, b, a}},
        {"append new ones", true, addressList({c, d}), true, {a, b, a, c, d}},
        {"remove with one address not in the set", false, addressList({c, missing}), false, {a, b, a, c, d}},
        {"remove an address given twice", false, addressList({c, c}), false, {a, b, a, c, d}},
        {"remove an address the set holds twice: its last position", false, addressList({a, d}), true, {a, b, c}},
        {"remove the rest", false, addressList({c, a, b}), true, {}},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        handle.values = nullptr;
        const bool result = step.append ? service.appendSetAddresses(handle, step.given)
                                        : service.removeSetAddresses(handle, step.given);
        EXPECT_EQ(result, step.result);
        ASSERT_NE(handle.values, nullptr);  // refilled whatever the result
        EXPECT_EQ(addressesOf(handle), step.after);
    }
}

// Replacing and editing bring the list to the given addresses; a record of an address that stays
// is the same record with its data, one that leaves no longer refers to anything freed (the
// sanitizers watch the orphans), whether a bridge supplies the address or none does.
TEST_F(MeterDataServiceTest, ReplacingAndEditingAddresses)
{
    Bridge bridge(4, 2);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    const tagPROP_ADDR_BF a = bridge.channel(1, 1), b = bridge.channel(1, 2), c = bridge.channel(2, 1),
                          x = channelAddr(9, 1, 1), y = channelAddr(9, 1, 2);
    struct Step {
        const char* what;
        bool replace;
        AddressList given;
        std::vector<tagPROP_ADDR_BF> after;
    };
    const Step steps[] = {
        {"replace in the given order", true, addressList({c, x, a}), {c, x, a}},
        {"replace with an address named twice", true, addressList({a, y, a}), {a, y, a}},
        {"edit keeps the places of what stays and appends the rest once", false, addressList({b, a, x, b}), {a, a, b, x}},
        {"edit to fewer", false, addressList({x}), {x}},
        {"replace with nothing", true, AddressList(), {}},
        {"edit from nothing", false, addressList({y, c}), {y, c}},
    };
    service.createSet(handle, addressList({a, b, x}), AddressList());
    bridge.send(fastWord(0x01, 12));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        std::map<tagPROP_ADDR_BF, const Value*> before;
        for (const Value* record : *handle.values)
            before[record->address] = record;
        handle.values = nullptr;
        EXPECT_TRUE(step.replace ? service.replaceSetAddresses(handle, step.given)
                                 : service.editSetAddresses(handle, step.given));
        ASSERT_NE(handle.values, nullptr);
        EXPECT_EQ(addressesOf(handle), step.after);
        for (const Value* record : *handle.values) {
            EXPECT_EQ(record->references, static_cast<uint32_t>(std::count(step.after.begin(), step.after.end(), record->address)));
            if (before.count(record->address) != 0) {
                EXPECT_EQ(record, before[record->address]) << "an address that stays keeps its record";
            }
            EXPECT_EQ(record->present, record->address != x && record->address != y);
        }
    }
    // A bridge's record that left and came back still carries the bridge's data.
    ASSERT_TRUE(service.replaceSetAddresses(handle, addressList({a})));
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 12));

    IMeterDataService::CSetHandle unknown;
    unknown.setNumber = 99;
    EXPECT_FALSE(service.replaceSetAddresses(unknown, addressList({a})));
    EXPECT_FALSE(service.editSetAddresses(unknown, addressList({a})));
    EXPECT_EQ(unknown.values, nullptr);
}

TEST_F(MeterDataServiceTest, RefusedRemovalTracesBothLists)
{
    std::string traced;
    setTraceSink([&](const char* line) { traced += line; });
    service.createSet(handle, addressList({tagPROP_ADDR_BF(0x04000400u), tagPROP_ADDR_BF(0x04000800u)}), AddressList());
    EXPECT_FALSE(service.removeSetAddresses(handle, addressList({tagPROP_ADDR_BF(0x04000800u), tagPROP_ADDR_BF(7)})));
    setTraceSink(nullptr);
    EXPECT_EQ(traced, "\nExisting MD PA List\n[67109888], [67110912], "
                      "\nRemoving MD PA List\n[67110912], [7], "
                      "\nCut set PA List\n[0]->[1],  ");
}

TEST_F(MeterDataServiceTest, AppendingAndRemovingGroups)
{
    TestGroup group;
    group.members = addressList({channelAddr(1, 1, 1)});
    ASSERT_TRUE(service.addSource(&group, groupAddr(2)));
    service.createSet(handle, AddressList(), addressList({groupAddr(1), groupAddr(2)}));
    EXPECT_FALSE(summary(0).hasSource);
    EXPECT_TRUE(summary(1).hasSource);

    EXPECT_FALSE(service.appendSetGroups(handle, addressList({groupAddr(3), groupAddr(2)})));
    EXPECT_EQ(handle.summaries->size(), 2u);
    EXPECT_TRUE(service.appendSetGroups(handle, addressList({groupAddr(3)})));
    EXPECT_FALSE(service.removeSetGroups(handle, addressList({groupAddr(3), groupAddr(4)})));
    EXPECT_FALSE(service.removeSetGroups(handle, addressList({groupAddr(3), groupAddr(3)})));
    EXPECT_EQ(handle.summaries->size(), 3u);
    EXPECT_TRUE(service.removeSetGroups(handle, addressList({groupAddr(2), groupAddr(1)})));
    ASSERT_EQ(handle.summaries->size(), 1u);
    EXPECT_EQ(summary(0).groupAddress, groupAddr(3));
}

// Summaries by the state of the members, refresh after refresh.
TEST_F(MeterDataServiceTest, GroupSummariesFollowTheirMembers)
{
    Bridge bridge(3, 2);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    TestGroup unsupplied, supplied, partly;
    unsupplied.members = addressList({channelAddr(8, 1, 1), channelAddr(8, 1, 2), channelAddr(8, 2, 1)});
    supplied.members = addressList({bridge.channel(1, 1), bridge.channel(2, 2)});
    partly.members = addressList({bridge.channel(1, 2), channelAddr(8, 1, 1)});
    ASSERT_TRUE(service.addSource(&unsupplied, groupAddr(1)));
    ASSERT_TRUE(service.addSource(&supplied, groupAddr(2)));
    ASSERT_TRUE(service.addSource(&partly, groupAddr(3)));
    service.createSet(handle, AddressList(), addressList({groupAddr(1), groupAddr(2), groupAddr(3), groupAddr(4)}));

    // No data yet: the unsupplied group is written on every refresh, the supplied one not.
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(summary(0).updated);
    EXPECT_EQ(summary(0).counts[1], 3u);
    EXPECT_EQ(summary(0).counts[0] + summary(0).counts[2] + summary(0).counts[3], 0u);
    EXPECT_EQ(summary(0).levels & 0x3FFu, 0u);
    EXPECT_FALSE(summary(1).updated);
    EXPECT_TRUE(summary(2).updated);
    EXPECT_FALSE(summary(3).updated);  // no source
    EXPECT_FALSE(summary(3).hasSource);

    bridge.send(fastWord(0x05, 9));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(summary(1).updated);
    EXPECT_EQ(summary(1).counts[0], 2u);
    EXPECT_EQ(summary(1).counts[2], 2u);
    EXPECT_EQ(summary(1).levels & 0x3FFu, 9u | (9u << 5));
    EXPECT_EQ(summary(2).counts[1], 1u);

    // Nothing new: the fully supplied group keeps its summary, the others are recomputed.
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_FALSE(summary(1).updated);
    EXPECT_EQ(summary(1).counts[0], 2u);
    EXPECT_TRUE(summary(0).updated);
    EXPECT_TRUE(summary(2).updated);
}

// Groups holding every channel of a bridge are summarised from the bridge's records folded once
// for all of them, which a refresh makes again only in part: after each change the summaries must
// equal a walk over the members' records. The groups: every channel, one bridge's, a few
// channels of both, one bridge's with a channel of the other, one bridge's with a channel no
// bridge supplies.
TEST_F(MeterDataServiceTest, GroupSummariesStayRightWhileMembersChange)
{
    Bridge a(1, 3), b(2, 2);
    ASSERT_TRUE(a.mds.connectService(&service));
    ASSERT_TRUE(b.mds.connectService(&service));
    const tagPROP_ADDR_BF unsupplied = channelAddr(9, 1, 1);
    std::vector<tagPROP_ADDR_BF> all, ofA, ofB;
    for (uint32_t d = 1; d <= 3; ++d)
        for (uint32_t c = 1; c <= 2; ++c)
            ofA.push_back(a.channel(d, c));
    for (uint32_t d = 1; d <= 2; ++d)
        for (uint32_t c = 1; c <= 2; ++c)
            ofB.push_back(b.channel(d, c));
    all = ofA;
    all.insert(all.end(), ofB.begin(), ofB.end());
    std::vector<tagPROP_ADDR_BF> bWithOneOfA = ofB, bWithUnsupplied = ofB;
    bWithOneOfA.push_back(a.channel(2, 1));
    bWithUnsupplied.push_back(unsupplied);
    const std::vector<std::vector<tagPROP_ADDR_BF>> memberLists = {
        all, ofA, {a.channel(1, 1), b.channel(2, 2)}, bWithOneOfA, bWithUnsupplied};
    std::vector<std::unique_ptr<TestGroup>> groups;
    AddressList groupAddresses;
    for (size_t g = 0; g < memberLists.size(); ++g) {
        groups.push_back(std::make_unique<TestGroup>());
        groups.back()->members = listOf(memberLists[g]);
        ASSERT_TRUE(service.addSource(groups.back().get(), groupAddr(static_cast<uint32_t>(g + 1))));
        groupAddresses.push_back(groupAddr(static_cast<uint32_t>(g + 1)));
    }
    std::vector<tagPROP_ADDR_BF> channels = all;
    channels.push_back(unsupplied);
    service.createSet(handle, listOf(channels), groupAddresses);

    // Distinct levels, no flags; each step changes these and sends them.
    DeviceWords fastA = {{fastWord(0, 10), fastWord(0, 11)}, {fastWord(0, 12), fastWord(0, 13)}, {fastWord(0, 14), fastWord(0, 15)}};
    DeviceWords fastB = {{fastWord(0, 20), fastWord(0, 21)}, {fastWord(0, 22), fastWord(0, 23)}};
    DeviceWords indicatorA(3, std::vector<uint16_t>(2, 0x0001)), indicatorB(2, std::vector<uint16_t>(2, 0x0001));
    struct Step {
        const char* what;
        std::function<void()> change;
        bool sendA = true;
        bool sendB = true;
    };
    const Step steps[] = {
        {"first data", [] {}},
        {"one member's flag rises", [&] { fastA[1][0] = fastWord(0x05, 12); }},
        {"only the levels move", [&] {
             for (auto* words : {&fastA, &fastB})
                 for (auto& device : *words)
                     for (uint16_t& word : device)
                         word = fastWord(word & 0x1F, (levelOf(word) + 3) % 32);
         }},
        {"one member's indicator word changes", [&] { indicatorB[0][1] = 0x0201; }},
        {"one member's level goes above all", [&] { fastB[1][1] = fastWord(0, 31); }},
        {"one member's level goes below all", [&] { fastA[2][1] = fastWord(0x02, 1); }},
        {"a flag falls while levels move", [&] { fastA[1][0] = fastWord(0, 7); fastB[0][0] = fastWord(0, 9); }},
        {"a refresh without news", [] {}, false, false},
        {"news from one bridge only", [&] { fastB[0][1] = fastWord(0x08, 4); }, false, true},
        {"a bridge goes away", [&] { ASSERT_TRUE(a.mds.disconnectService()); }, false, true},
        {"its records' last words stay while it is away", [&] { fastB[1][0] = fastWord(0, 2); }, false, true},
        {"the bridge comes back with new words", [&] {
             ASSERT_TRUE(a.mds.connectService(&service));
             fastA[0][1] = fastWord(0x01, 30);
         }},
        {"after it came back only levels move", [&] { fastA[0][0] = fastWord(0, 0); }},
        {"it comes back without its last amplifier, the flags of the rest as they were", [&] {
             ASSERT_TRUE(a.mds.disconnectService());
             a.processor.devices.pop_back();
             ++a.processor.version;
             ++a.processor.topologyKey;
             fastA.pop_back();
             indicatorA.pop_back();
             ASSERT_TRUE(a.mds.connectService(&service));
         }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        if (step.sendA)
            a.send(fastA, indicatorA);
        if (step.sendB)
            b.send(fastB, indicatorB);
        ASSERT_TRUE(service.refreshSet(handle.setNumber));
        for (size_t g = 0; g < memberLists.size(); ++g) {
            SCOPED_TRACE(g);
            uint32_t counts[4] = {0, 0, 0, 0};
            uint32_t present = 0, lowest = 31, highest = 0;
            bool news = false;
            for (tagPROP_ADDR_BF address : memberLists[g]) {
                const Value& record = value(std::find(channels.begin(), channels.end(), address) - channels.begin());
                if (!record.present) {
                    ++counts[1];
                    news = true;
                    continue;
                }
                ++present;
                news = news || *record.fastChanged != 0;
                for (int bit = 0; bit < 4; ++bit)
                    counts[bit] += (record.fastMeterWord >> bit) & 1;
                lowest = std::min(lowest, levelOf(record.fastMeterWord));
                highest = std::max(highest, levelOf(record.fastMeterWord));
            }
            EXPECT_EQ(summary(g).updated, news);
            for (int bit = 0; bit < 4; ++bit)
                EXPECT_EQ(summary(g).counts[bit], counts[bit]) << "bit " << bit;
            EXPECT_EQ(summary(g).levels & 0x3FFu, present == 0 ? 0u : highest | (lowest << 5));
        }
    }
}

// A member list that changed since the service fetched it: that refresh fetches it again and
// reports no update; the next one summarises the new members.
TEST_F(MeterDataServiceTest, AStaleMemberListIsFetchedAgain)
{
    Bridge bridge(3, 2);
    ASSERT_TRUE(bridge.mds.connectService(&service));
    TestGroup group;
    group.members = addressList({bridge.channel(1, 1)});
    ASSERT_TRUE(service.addSource(&group, groupAddr(1)));
    service.createSet(handle, AddressList(), addressList({groupAddr(1)}));
    EXPECT_EQ(group.memberFetches, 1);

    group.members = addressList({bridge.channel(1, 1), channelAddr(9, 1, 1)});
    group.version = 2;
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_FALSE(summary(0).updated);
    EXPECT_EQ(group.memberFetches, 2);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(summary(0).updated);
    EXPECT_EQ(summary(0).counts[1], 1u);

    // updateLists fetches every list without waiting for a refresh to meet it.
    group.members = addressList({bridge.channel(2, 1)});
    group.version = 3;
    service.updateLists();
    EXPECT_EQ(group.memberFetches, 3);  // at registration, when stale, for updateLists
    bridge.send(fastWord(0x02, 3));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_TRUE(summary(0).updated);
    EXPECT_EQ(summary(0).counts[1], 1u);
    EXPECT_EQ(summary(0).levels & 0x3FFu, 3u | (3u << 5));

    ASSERT_TRUE(service.removeSource(&group));
    EXPECT_FALSE(summary(0).hasSource);
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_FALSE(summary(0).updated);
}

TEST_F(MeterDataServiceTest, RegistrationsAreCheckedAndProviderSlotsLimited)
{
    Bridge one(1, 1);
    EXPECT_TRUE(one.mds.connectService(&service));
    EXPECT_FALSE(one.mds.connectService(&service));
    EXPECT_FALSE(service.addProvider(&one.mds));
    EXPECT_TRUE(one.mds.disconnectService());
    EXPECT_FALSE(one.mds.disconnectService());
    EXPECT_FALSE(service.removeProvider(&one.mds));

    TestGroup group, other;
    EXPECT_TRUE(service.addSource(&group, groupAddr(1)));
    EXPECT_FALSE(service.addSource(&other, groupAddr(1)));
    EXPECT_FALSE(service.removeSource(&other));
    EXPECT_TRUE(service.removeSource(&group));
    EXPECT_FALSE(service.removeSource(&group));

    // The records point into per-provider flags of fixed room: the provider after the last
    // slot is refused, and a freed slot is taken again.
    std::vector<std::unique_ptr<Bridge>> bridges;
    for (uint32_t i = 0; i < CMeterDataService::MAX_PROVIDERS; ++i) {
        bridges.push_back(std::make_unique<Bridge>(i % 63 + 1, 0));
        ASSERT_TRUE(bridges.back()->mds.connectService(&service)) << i;
    }
    Bridge extra(5, 1);
    EXPECT_FALSE(extra.mds.connectService(&service));
    EXPECT_TRUE(bridges[40]->mds.disconnectService());
    EXPECT_TRUE(extra.mds.connectService(&service));
    service.createSet(handle, addressList({extra.channel(1, 1)}), AddressList());
    extra.send(fastWord(0x01, 1));
    ASSERT_TRUE(service.refreshSet(handle.setNumber));
    EXPECT_EQ(value(0).fastMeterWord, fastWord(0x01, 1));
}

// The receiving thread feeds two bridges while the poll thread refreshes a set and a third
// thread edits another set: the service's lock comes before each buffer's, and the values the
// poll thread reads are whole.
TEST(MeterDataServiceThreadTest, FeedingRefreshingAndEditingAtOnce)
{
    constexpr uint32_t MESSAGES = 1500;
    CMeterDataService service;
    Bridge first(1, 4), second(2, 4);
    ASSERT_TRUE(first.mds.connectService(&service));
    ASSERT_TRUE(second.mds.connectService(&service));
    AddressList all;
    for (Bridge* bridge : {&first, &second}) {
        for (uint32_t d = 1; d <= 4; ++d) {
            all.push_back(bridge->channel(d, 1));
            all.push_back(bridge->channel(d, 2));
        }
    }
    IMeterDataService::CSetHandle poll;
    service.createSet(poll, all, AddressList());

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t s = 1; s <= MESSAGES; ++s) {
            const uint16_t word = fastWord(1u << (s % 5), std::min<uint32_t>(31, s * 32 / MESSAGES));
            first.send(word);
            second.send(word);
        }
        done = true;
    });
    std::thread editor([&] {
        for (int i = 0; i < 200 && !done; ++i) {
            IMeterDataService::CSetHandle other;
            service.createSet(other, addressList({first.channel(1, 1)}), AddressList());
            service.appendSetAddresses(other, addressList({second.channel(2, 2)}));
            service.refreshSet(other.setNumber);
            service.updateLists();
            service.deleteSet(other.setNumber);
        }
    });

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool finished = false;
    uint32_t lastLevel = 0;
    for (int round = 0; round < 10'000'000 && !finished && std::chrono::steady_clock::now() < deadline; ++round) {
        finished = done.load();
        ASSERT_TRUE(service.refreshSet(poll.setNumber));
        for (size_t half = 0; half < 2; ++half) {
            const Value& head = *(*poll.values)[half * 8];
            for (size_t i = half * 8; i < half * 8 + 8; ++i)
                ASSERT_EQ((*poll.values)[i]->fastMeterWord, head.fastMeterWord);
        }
        EXPECT_GE(levelOf((*poll.values)[0]->fastMeterWord), lastLevel);
        lastLevel = levelOf((*poll.values)[0]->fastMeterWord);
    }
    writer.join();
    editor.join();
    ASSERT_TRUE(finished) << "the poll thread ran out of time";
    EXPECT_EQ(lastLevel, 31u);
    EXPECT_EQ(levelOf((*poll.values)[15]->fastMeterWord), 31u);
}

} // namespace
