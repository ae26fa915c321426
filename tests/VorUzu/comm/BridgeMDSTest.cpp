// A bridge's meter-data double buffer: message pairs in, laid out by the processor, offered to
// the reader, folded while unread; the reader's results 0 to 4; and one writer and one reader
// on two threads.
#include "VorUzu/comm/BridgeMDS.h"

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "support/CodecBytes.h"
#include "support/MeterFixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace metertest;

namespace {

using Value = IMeterDataService::CMDValue;

// A bridge with two bound amplifiers of two channels at topology positions 0 and 1, and a reader
// that holds one record per address as the meter-data service does.
class BridgeMDSTest : public ::testing::Test {
protected:
    TestProcessor processor;
    CBridgeMDS supplier{&processor};
    std::vector<Value> values;
    std::vector<Value*> outputs;
    uint32_t readerVersion = 0;
    uint32_t fastSequence = 0;
    uint32_t indicatorSequence = 0;

    BridgeMDSTest()
    {
        processor.bindDevice(3, 1, 2);
        processor.bindDevice(3, 2, 2);
        fetchList();
    }

    void fetchList()
    {
        AddressList list;
        supplier.getAddressList(readerVersion, list);
        values.assign(static_cast<size_t>(list.size()), Value{});
        outputs.clear();
        for (int32_t i = 0; i < list.size(); ++i) {
            values[static_cast<size_t>(i)].address = list[i];
            outputs.push_back(&values[static_cast<size_t>(i)]);
        }
    }
    int read() { return supplier.getChangeState(readerVersion, fastSequence, indicatorSequence, outputs); }
    // A read as the meter-data service makes it, keeping the stamps of what it copied; the
    // indicator words are copied only when asked for.
    IMeterDataSupplier::CCopiedStamps copied;
    uint32_t changedWords = 0;
    int readStamped(bool indicatorWords = true)
    {
        return supplier.takeChangesStamped(readerVersion, fastSequence, indicatorSequence, outputs, changedWords,
                                           true, indicatorWords, copied);
    }

    void putPair(uint32_t sequence, const DeviceWords& fast, const DeviceWords& indicator)
    {
        const CFastMeterDataMsg fastMsg = fastMeterMsg(sequence, processor.topologyKey, fast);
        supplier.putIndicatorData(indicatorMsg(sequence, processor.topologyKey, indicator), &fastMsg);
    }
};

const DeviceWords FAST_A = {{fastWord(0x01, 3), fastWord(0x00, 7)}, {fastWord(0x10, 31), fastWord(0x02, 0)}};
const DeviceWords IND_A = {{0x0081, 0x0100}, {0x2000, 0x0001}};

TEST_F(BridgeMDSTest, APairIsOfferedOnceWithEveryWord)
{
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);
    putPair(1, FAST_A, IND_A);
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(fastSequence, 1u);
    EXPECT_EQ(indicatorSequence, 1u);
    const uint32_t expectedFast[] = {FAST_A[0][0], FAST_A[0][1], FAST_A[1][0], FAST_A[1][1]};
    const uint32_t expectedIndicator[] = {IND_A[0][0], IND_A[0][1], IND_A[1][0], IND_A[1][1]};
    for (size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(values[i].fastMeterWord, expectedFast[i]) << i;
        EXPECT_EQ(values[i].indicatorWord, expectedIndicator[i]) << i;
    }
    EXPECT_EQ(values[2].address, channelAddr(3, 2, 1));
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);
}

// What the reader sees after one message or pair, by what was put.
TEST_F(BridgeMDSTest, ResultsByWhatArrived)
{
    struct Case {
        const char* what;
        size_t fastRecords;       // 0: no fast meter message
        size_t indicatorRecords;  // 0: no indicator message
        uint32_t fastKeyOffset;   // added to the fast meter message's topology key
        uint32_t processorKeyOffset;
        int expected;
    };
    const Case cases[] = {
        {"pair of equal counts", 2, 2, 0, 0, IMeterDataSupplier::CHANGE_BOTH},
        {"fast meter message with one record more than its indicator message", 3, 2, 0, 0,
         IMeterDataSupplier::CHANGE_INDICATOR},
        {"fast meter message of another topology key is dropped", 2, 2, 1, 0, IMeterDataSupplier::CHANGE_INDICATOR},
        {"fast meter message alone", 2, 0, 0, 0, IMeterDataSupplier::CHANGE_FAST},
        {"indicator message alone", 0, 2, 0, 0, IMeterDataSupplier::CHANGE_INDICATOR},
        {"data of a topology the processor does not have", 2, 2, 0, 1, IMeterDataSupplier::CHANGE_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProcessor bridge;
        bridge.bindDevice(3, 1, 2);
        bridge.bindDevice(3, 2, 2);
        CBridgeMDS mds(&bridge);
        const uint32_t key = bridge.topologyKey;
        bridge.topologyKey += c.processorKeyOffset;
        const CFastMeterDataMsg fast = fastMeterMsg(5, key + c.fastKeyOffset, DeviceWords(c.fastRecords, {1, 1}));
        if (c.indicatorRecords > 0)
            mds.putIndicatorData(indicatorMsg(5, key, DeviceWords(c.indicatorRecords, {2, 2})),
                                 c.fastRecords > 0 ? &fast : nullptr);
        else
            mds.putFastMeterData(fast);

        std::vector<Value> records(4);
        std::vector<Value*> out{&records[0], &records[1], &records[2], &records[3]};
        uint32_t fastSeq = 0, indicatorSeq = 0;
        EXPECT_EQ(mds.getChangeState(bridge.version, fastSeq, indicatorSeq, out), c.expected);
        const bool fastNew = c.expected == IMeterDataSupplier::CHANGE_BOTH || c.expected == IMeterDataSupplier::CHANGE_FAST;
        const bool indicatorNew =
            c.expected == IMeterDataSupplier::CHANGE_BOTH || c.expected == IMeterDataSupplier::CHANGE_INDICATOR;
        EXPECT_EQ(records[3].fastMeterWord, fastNew ? 1u : 0u);
        EXPECT_EQ(records[3].indicatorWord, indicatorNew ? 2u : 0u);
        EXPECT_EQ(fastSeq, fastNew ? 5u : 0u);
        EXPECT_EQ(indicatorSeq, indicatorNew ? 5u : 0u);
        const bool countsDiffer = c.indicatorRecords > 0 && c.fastRecords > 0 && c.fastRecords != c.indicatorRecords;
        EXPECT_EQ(mds.getMismatchedPairs(), countsDiffer ? 1u : 0u);
    }
}

// Three pairs before the reader comes: one buffer in which every flag raised by any of them is
// set and each level (and 2-bit field) holds the largest value.
TEST_F(BridgeMDSTest, UnreadUpdatesFoldIntoOneBuffer)
{
    putPair(1, {{fastWord(0x01, 3), fastWord(0x00, 20)}, {fastWord(0x00, 0), fastWord(0x00, 1)}},
            {{0x0001, 1u << 7}, {0, 0}});
    putPair(2, {{fastWord(0x04, 9), fastWord(0x00, 2)}, {fastWord(0x00, 0), fastWord(0x10, 0)}},
            {{0x0040, 3u << 7}, {0, 0}});
    putPair(3, {{fastWord(0x00, 5), fastWord(0x08, 4)}, {fastWord(0x00, 0), fastWord(0x00, 0)}},
            {{0x2000, 2u << 7}, {0, 0x0200}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(fastSequence, 3u);
    EXPECT_EQ(indicatorSequence, 3u);
    EXPECT_EQ(values[0].fastMeterWord, fastWord(0x05, 9));
    EXPECT_EQ(values[1].fastMeterWord, fastWord(0x08, 20));
    EXPECT_EQ(values[3].fastMeterWord, fastWord(0x10, 1));
    EXPECT_EQ(values[0].indicatorWord, 0x2041u);
    EXPECT_EQ(values[1].indicatorWord, 3u << 7);
    EXPECT_EQ(values[3].indicatorWord, 0x0200u);

    // Once taken, the next message stands alone.
    putPair(4, {{fastWord(0x00, 1), 0}, {0, 0}}, {{0, 0}, {0, 0}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[0].fastMeterWord, fastWord(0x00, 1));
    EXPECT_EQ(values[0].indicatorWord, 0u);
}

// A reader that has taken the fast part but not the indicator part: new data is folded in, and
// the fast part is new again by its sequence number.
TEST_F(BridgeMDSTest, NewDataFoldsIntoAPartlyTakenBuffer)
{
    putPair(7, {{fastWord(0x01, 2), 0}, {0, 0}}, {{0x0001, 0}, {0, 0}});
    indicatorSequence = 7;  // the reader has seen this indicator data already
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_FAST);
    putPair(8, {{fastWord(0x02, 1), 0}, {0, 0}}, {{0x0004, 0}, {0, 0}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(fastSequence, 8u);
    EXPECT_EQ(values[0].fastMeterWord, fastWord(0x03, 2));
    EXPECT_EQ(values[0].indicatorWord, 0x0005u);
}

TEST_F(BridgeMDSTest, ANewTopologyIsLaidOutAgain)
{
    putPair(1, FAST_A, IND_A);
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(processor.layouts, 1);

    // The bridge reports a third amplifier: new key, new registry version.
    processor.topologyKey = 0x7002;
    processor.bindDevice(3, 5, 1);
    processor.version = 2;
    putPair(2, {{1, 2}, {3, 4}, {fastWord(0x01, 17)}}, {{0, 0}, {0, 0}, {0x0180}});
    EXPECT_EQ(processor.layouts, 2);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_STALE_LIST);
    fetchList();
    EXPECT_EQ(readerVersion, 2u);
    ASSERT_EQ(values.size(), 5u);
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[4].address, channelAddr(3, 5, 1));
    EXPECT_EQ(values[4].fastMeterWord, fastWord(0x01, 17));
    EXPECT_EQ(values[4].indicatorWord, 0x0180u);
    EXPECT_EQ(values[3].fastMeterWord, 4u);
}

// A reader with an old list version gets 0 while new data waits; with nothing waiting it gets 0
// or 1 by its version.
TEST_F(BridgeMDSTest, AStaleListVersionIsReported)
{
    processor.version = 2;  // a binding changed: the processor lays the next message out anew
    EXPECT_EQ(supplier.getListVersion(), 2u);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_STALE_LIST);
    putPair(1, FAST_A, IND_A);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_STALE_LIST);
    EXPECT_EQ(values[0].fastMeterWord, 0u);  // nothing copied into a stale list
    fetchList();
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);

    // While data waits, the list on offer is the one that data is laid out for.
    putPair(2, FAST_A, IND_A);
    processor.version = 3;
    EXPECT_EQ(supplier.getListVersion(), 2u);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(supplier.getListVersion(), 3u);
}

TEST_F(BridgeMDSTest, ReadsThatFindNothingNewBuildNoAddressList)
{
    // The poll thread reads every bridge about 25 times a second, new data or not.
    putPair(1, FAST_A, IND_A);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    const int fetches = processor.listFetches;
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);
    EXPECT_EQ(processor.listFetches, fetches);
}

TEST_F(BridgeMDSTest, ResetDropsWhatIsUnread)
{
    putPair(1, FAST_A, IND_A);
    putPair(2, FAST_A, IND_A);
    supplier.reset();
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);
    EXPECT_EQ(values[0].fastMeterWord, 0u);
    processor.version = 2;
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_STALE_LIST);
    // After a reset the next message of the same topology is laid out anew.
    fetchList();
    putPair(3, FAST_A, IND_A);
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[0].fastMeterWord, FAST_A[0][0]);
}

// Messages shorter or longer than the topology: bound devices without a record show nothing,
// records without a bound device are ignored; nothing is read out of bounds.
TEST_F(BridgeMDSTest, RecordCountsOtherThanTheTopology)
{
    putPair(1, {{fastWord(0x01, 9), fastWord(0x01, 9)}}, {{0x0001, 0x0001}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[1].fastMeterWord, fastWord(0x01, 9));
    EXPECT_EQ(values[2].fastMeterWord, 0u);
    EXPECT_EQ(values[3].indicatorWord, 0u);

    supplier.reset();
    putPair(2, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, {{5, 5}, {6, 6}, {7, 7}, {8, 8}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[3].fastMeterWord, 2u);
    EXPECT_EQ(values[3].indicatorWord, 6u);
    EXPECT_EQ(processor.decoded, 3);  // one cluster, then two
}

// One datagram of the bridge's topology key but another record count (a stray or forged one)
// does not stop the live data: the messages after it are shown again.
TEST_F(BridgeMDSTest, AStrayRecordCountDoesNotStopLiveData)
{
    putPair(1, FAST_A, IND_A);
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    putPair(2, {{1, 1}, {2, 2}, {3, 3}}, {{4, 4}, {5, 5}, {6, 6}});
    ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[3].fastMeterWord, 2u);
    for (uint16_t sequence = 3; sequence <= 5; ++sequence) {
        SCOPED_TRACE(sequence);
        putPair(sequence, {{sequence, 0}, {0, 0}}, {{0, 0}, {0, 0}});
        ASSERT_EQ(read(), IMeterDataSupplier::CHANGE_BOTH);
        EXPECT_EQ(values[0].fastMeterWord, sequence);
    }
}

// Hostile datagrams never reach the buffer: a record count beyond the payload fails the decode
// before anything is allocated or read for it.
TEST_F(BridgeMDSTest, AMessageWhoseCountExceedsItsPayloadIsRefused)
{
    using namespace codectest;
    for (uint32_t count : {0xFFFFFFFFu, 2u, 0x80000000u}) {
        SCOPED_TRACE(count);
        CFastMeterDataMsg message;
        // key, count, then one 12-byte record where `count` are announced.
        const Bytes payload = cat({be32(processor.topologyKey), be32(count), Bytes(12, 0x55)});
        message.setSeqNr(9);
        const Bytes linear = cat({headerFor(message, IComMsg::PAYLOAD_UNSOLICITED, uint32_t(payload.size())), payload});
        CComMsgPacket packet;
        ASSERT_TRUE(packet.serialize(linear.data(), linear.size()));
        EXPECT_FALSE(packet.serialize(message));
        EXPECT_LE(message.getRecords().getCount(), 1);
    }
    EXPECT_EQ(read(), IMeterDataSupplier::CHANGE_NONE);
}

// Indicator words that stay are taken without a copy: the records are left as they are (a word
// written there since shows it) and no change is told, the sequence passed on as before.
TEST_F(BridgeMDSTest, WordsTheReaderCopiedAreTakenWithoutACopy)
{
    putPair(1, FAST_A, IND_A);
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(changedWords, IMeterDataSupplier::WORDS_INDICATOR | IMeterDataSupplier::WORDS_FAST_FLAGS);
    values[0].indicatorWord = 0xDEAD;
    values[0].fastMeterWord = 0xBEEF;

    putPair(2, FAST_A, IND_A);
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(indicatorSequence, 2u);
    EXPECT_EQ(changedWords, 0u);
    EXPECT_EQ(values[0].indicatorWord, 0xDEADu);
    EXPECT_EQ(values[0].fastMeterWord, 0xBEEFu);

    // Only the part whose words moved is copied.
    DeviceWords louder = FAST_A;
    louder[1][1] = fastWord(0x02, 9);
    putPair(3, louder, IND_A);
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[0].indicatorWord, 0xDEADu);
    EXPECT_EQ(values[0].fastMeterWord, FAST_A[0][0]);
    EXPECT_EQ(values[3].fastMeterWord, fastWord(0x02, 9));
}

// Whatever the order of puts and reads, a reader that skips the words it copied still holds the
// words of every message it took, every flag raised in between folded in: the buffers swap and
// fold, so a stamp may never stand for other words than the reader's.
TEST_F(BridgeMDSTest, AReaderThatSkipsWhatItCopiedMissesNoWord)
{
    constexpr uint32_t CALM = 0x0100;
    constexpr uint32_t FLAG = 0x0101;  // a flag raised in one message and gone in the next
    struct Step {
        char what;         // 'p': put a pair with the word; 'r': read, expecting the word; 'x': read
                           // without copying the indicator words
        uint32_t word;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a changed word", {{'p', CALM}, {'r', CALM}, {'p', FLAG}, {'r', FLAG}, {'p', CALM}, {'r', CALM}}},
        {"a flag raised and gone before the read",
         {{'p', CALM}, {'r', CALM}, {'p', FLAG}, {'p', CALM}, {'r', FLAG}, {'p', CALM}, {'r', CALM}}},
        {"a flag folded into words offered as the ones copied",
         {{'p', CALM}, {'r', CALM}, {'p', CALM}, {'p', FLAG}, {'r', FLAG}}},
        {"a flag folded into words offered as the ones copied, then a swap",
         {{'p', CALM}, {'r', CALM}, {'p', CALM}, {'p', FLAG}, {'p', CALM}, {'r', FLAG}, {'p', CALM}, {'r', CALM}}},
        {"words taken without their copy for a while",
         {{'p', CALM}, {'r', CALM}, {'p', FLAG}, {'x', CALM}, {'p', FLAG}, {'x', CALM}, {'p', FLAG}, {'r', FLAG}}},
        {"words changed while the last take left their copy out",
         {{'p', CALM}, {'r', CALM}, {'p', CALM}, {'x', CALM}, {'p', FLAG}, {'r', FLAG}}},
        {"words taken without their copy, then the ones copied before",
         {{'p', FLAG}, {'r', FLAG}, {'p', CALM}, {'x', FLAG}, {'p', CALM}, {'p', FLAG}, {'r', FLAG}, {'p', CALM},
          {'r', CALM}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TestProcessor bridge;
        bridge.bindDevice(3, 1, 2);
        CBridgeMDS mds(&bridge);
        std::vector<Value> records(2);
        const std::vector<Value*> out{&records[0], &records[1]};
        uint32_t fastSeq = 0, indicatorSeq = 0, changed = 0;
        IMeterDataSupplier::CCopiedStamps stamps;
        uint32_t sequence = 0;
        for (size_t k = 0; k < c.steps.size(); ++k) {
            SCOPED_TRACE(k);
            const Step& step = c.steps[k];
            if (step.what == 'p') {
                ++sequence;
                const CFastMeterDataMsg fastMsg = fastMeterMsg(sequence, bridge.topologyKey, {{1, 1}});
                mds.putIndicatorData(indicatorMsg(sequence, bridge.topologyKey,
                                                  {{static_cast<uint16_t>(step.word), static_cast<uint16_t>(step.word)}}),
                                     &fastMsg);
                continue;
            }
            EXPECT_NE(mds.takeChangesStamped(bridge.version, fastSeq, indicatorSeq, out, changed, true, step.what == 'r',
                                             stamps),
                      IMeterDataSupplier::CHANGE_NONE);
            EXPECT_EQ(records[0].indicatorWord, step.word);
            EXPECT_EQ(records[1].indicatorWord, step.word);
        }
    }
}

// A bridge of many channels: an indicator word changed at any one of them is copied, whether the
// meters stand or move (with moving meters, the fast meter part differs from the first entry on).
TEST(BridgeMDSStampTest, AWordChangedAnywhereInALargeBridgeIsCopied)
{
    constexpr uint32_t DEVICES = 20;
    constexpr size_t CHANNELS = 2 * DEVICES;
    TestProcessor bridge;
    for (uint32_t d = 1; d <= DEVICES; ++d)
        bridge.bindDevice(3, d, 2);
    CBridgeMDS mds(&bridge);
    std::vector<Value> records(CHANNELS);
    std::vector<Value*> out;
    for (Value& record : records)
        out.push_back(&record);
    uint32_t fastSeq = 0, indicatorSeq = 0, changed = 0, sequence = 0;
    IMeterDataSupplier::CCopiedStamps stamps;
    const auto put = [&](uint16_t level, size_t raised) {
        DeviceWords fast(DEVICES, std::vector<uint16_t>(2, fastWord(0, level)));
        DeviceWords indicator(DEVICES, std::vector<uint16_t>(2, 0x0100));
        if (raised < CHANNELS)
            indicator[raised / 2][raised % 2] = 0x0101;
        ++sequence;
        const CFastMeterDataMsg fastMsg = fastMeterMsg(sequence, bridge.topologyKey, fast);
        mds.putIndicatorData(indicatorMsg(sequence, bridge.topologyKey, indicator), &fastMsg);
        ASSERT_NE(mds.takeChangesStamped(bridge.version, fastSeq, indicatorSeq, out, changed, true, true, stamps),
                  IMeterDataSupplier::CHANGE_NONE);
    };
    for (const bool moving : {false, true}) {
        for (const size_t raised : {size_t{0}, size_t{15}, size_t{16}, size_t{31}, size_t{32}, CHANNELS - 1}) {
            SCOPED_TRACE(testing::Message() << (moving ? "meters moving, " : "meters standing, ") << raised);
            put(moving ? uint16_t(sequence % 31) : 0, CHANNELS);
            put(moving ? uint16_t(sequence % 31) : 0, raised);
            for (size_t c = 0; c < CHANNELS; ++c)
                ASSERT_EQ(records[c].indicatorWord, c == raised ? 0x0101u : 0x0100u) << c;
        }
    }
}

// Words laid out for another topology or registry version are other words, even where they read
// the same: a reader still holding the stamp of the old layout copies them.
TEST_F(BridgeMDSTest, ANewLayoutIsCopiedWhateverItsWords)
{
    putPair(1, FAST_A, IND_A);
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    values[0].indicatorWord = 0xDEAD;

    processor.version = 2;  // the same devices bound again
    putPair(2, FAST_A, IND_A);
    fetchList();
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[0].indicatorWord, IND_A[0][0]);

    values[0].indicatorWord = 0xDEAD;
    supplier.reset();
    putPair(3, FAST_A, IND_A);
    ASSERT_EQ(readStamped(), IMeterDataSupplier::CHANGE_BOTH);
    EXPECT_EQ(values[0].indicatorWord, IND_A[0][0]);
}

// The receiving thread puts pairs while the reader refreshes: every take is one consistent
// buffer (all entries of a message carry the same word, so a torn read would show two), levels
// never fall while they rise from message to message, and the last message is seen in the end.
TEST(BridgeMDSThreadTest, OneWriterAndOneReader)
{
    constexpr uint32_t MESSAGES = 3000;
    TestProcessor processor;
    for (uint32_t d = 1; d <= 8; ++d)
        processor.bindDevice(2, d, 4);
    CBridgeMDS supplier(&processor);
    auto wordOf = [](uint32_t sequence) {
        return fastWord(1u << (sequence % 5), std::min<uint32_t>(31, sequence * 32 / MESSAGES));
    };

    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (uint32_t s = 1; s <= MESSAGES; ++s) {
            const uint16_t word = wordOf(s);
            const DeviceWords words(8, std::vector<uint16_t>(4, word));
            const CFastMeterDataMsg fast = fastMeterMsg(s, processor.topologyKey, words);
            supplier.putIndicatorData(indicatorMsg(s, processor.topologyKey, words), &fast);
        }
        done = true;
    });

    std::vector<Value> values(32);
    std::vector<Value*> outputs;
    for (Value& value : values)
        outputs.push_back(&value);
    uint32_t fastSequence = 0, indicatorSequence = 0, lastLevel = 0, takes = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool finished = false;
    for (int round = 0; round < 10'000'000 && !finished && std::chrono::steady_clock::now() < deadline; ++round) {
        finished = done.load();  // one more read after the writer ended
        const int result = supplier.getChangeState(processor.version, fastSequence, indicatorSequence, outputs);
        ASSERT_NE(result, IMeterDataSupplier::CHANGE_STALE_LIST);
        if (result != IMeterDataSupplier::CHANGE_BOTH && result != IMeterDataSupplier::CHANGE_FAST)
            continue;
        ++takes;
        for (const Value& value : values) {
            ASSERT_EQ(value.fastMeterWord, values[0].fastMeterWord);
            ASSERT_EQ(value.indicatorWord, values[0].indicatorWord);
        }
        EXPECT_GE(levelOf(values[0].fastMeterWord), lastLevel);
        lastLevel = levelOf(values[0].fastMeterWord);
    }
    writer.join();
    ASSERT_TRUE(finished) << "the reader ran out of time";
    EXPECT_EQ(fastSequence, MESSAGES);
    EXPECT_EQ(indicatorSequence, MESSAGES);
    EXPECT_EQ(lastLevel, 31u);
    EXPECT_GT(takes, 0u);
}

} // namespace
