// The memory read module: requested reads through the asynchronous path with the callback and
// the pending flag, synchronous reads, the upload read of a label, and requests racing the
// executer's side.
#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/MemoryRead.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

using namespace cmdtest;

constexpr uint32_t kReadAmpSerial = 0x010203;
constexpr int32_t kContext = 42;

// The copy lets tests compare received data with plain byte lists, and it stays valid after the
// source vector is gone.
Bytes bytesOf(const CSHIP::CBytes& vector)
{
    return Bytes(vector.begin(), vector.end());
}

// Records every report and fetches the data, as the amplifier node does.
class CRecordingCallback : public IMemoryReadCallback {
public:
    // Each report adds one entry to all three vectors, so entry i of each belongs to the same
    // report and a vector of size one proves a single report. A refused fetch or a null module is
    // recorded as an empty entry, not skipped.
    void onMemoryRead(int32_t context, bool failed) override
    {
        contexts.push_back(context);
        failures.push_back(failed);
        CSHIP::CBytes bytes;
        fetched.push_back(module && module->getReadData(bytes) ? bytesOf(bytes) : Bytes{});
    }

    // Null at first because the module takes the callback's address in its constructor and so has
    // to be built second. The tests fill it in afterwards.
    CMemoryRead* module = nullptr;
    std::vector<int32_t> contexts;
    std::vector<bool> failures;
    std::vector<Bytes> fetched;
};

// Makes the inherited setState callable from the tests, so a module can be put in a state without
// going through execute and a sender.
class CTestMemoryRead : public CMemoryRead {
public:
    using CMemoryRead::CMemoryRead;
    using CMemoryRead::setState;
};

class MemoryRead : public testing::Test {
protected:
    MemoryRead() { callback.module = &dips; }

    // Must stay ahead of dips, which is initialised from number and callback. Tests that assign
    // number later count on the module seeing the new value, where 0 means unbound.
    uint32_t number = kReadAmpSerial;
    CRecordingCallback callback;
    // The switch window of a four-channel amplifier.
    CTestMemoryRead dips{&callback, number, 3, 20, 3, false, kContext};
};

TEST_F(MemoryRead, RequestedReadIsPreparedReportedAndFetched)
{
    dips.setState(ICmdGenModule::STATE_ONLINE);
    EXPECT_EQ(dips.hasMessage(), 0u) << "nothing requested";

    EXPECT_TRUE(dips.requestRead());
    EXPECT_FALSE(dips.requestRead()) << "one read at a time";
    // Asserted, not just expected, because front() below needs a command in the message.
    ASSERT_NE(dips.hasMessage(), 0u);
    const CP1NLDevCmd& prepared = dips.getMessage().getCommands().front();
    // Type 3, address 20, 3 bytes; check byte 0xB7.
    EXPECT_EQ(requestFrame(prepared), (Bytes{0x05, 0x23, 0x00, 0x14, 0x03, 0xB7}));
    EXPECT_EQ(prepared.getFrame().getTarget(), kReadAmpSerial);

    ASSERT_TRUE(answerPrepared(dips, ampAnswer(memoryFrame(3, 20, {0x11, 0x22, 0x33}))));
    EXPECT_EQ(callback.contexts, std::vector<int32_t>{kContext});
    EXPECT_EQ(callback.failures, std::vector<bool>{false});
    EXPECT_EQ(callback.fetched, std::vector<Bytes>{(Bytes{0x11, 0x22, 0x33})});
    EXPECT_EQ(dips.hasMessage(), 0u) << "the read is no longer pending";
    EXPECT_TRUE(dips.requestRead()) << "a new read may be requested";
}

TEST_F(MemoryRead, EndedReadsReportTheirOutcome)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
        // True only when the session itself failed. An amplifier status, an empty answer or one
        // cut short still reports false, so a callback must also check the result of getReadData
        // to know whether data arrived.
        bool failed;
        Bytes fetched;
    } cases[] = {
        {"data", ampAnswer(memoryFrame(3, 20, {1, 2, 3})), false, {1, 2, 3}},
        {"amplifier status", ampAnswer(statusFrame(5)), false, {}},
        {"answer without data", ampAnswer(memoryFrame(3, 20, {})), false, {}},
        {"answer cut short", ampAnswer({0x08, 0x23, 0x00}), false, {}},
        {"session failed", noReply(), true, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own callback and module, so the single-entry vectors expected below
        // cannot hold reports of earlier cases.
        CRecordingCallback seen;
        CTestMemoryRead read(&seen, number, 3, 20, 3, false, kContext);
        seen.module = &read;
        read.setState(ICmdGenModule::STATE_ONLINE_SYNC);
        ASSERT_TRUE(read.requestRead());
        ASSERT_TRUE(answerPrepared(read, c.reply));
        EXPECT_EQ(seen.failures, std::vector<bool>{c.failed});
        EXPECT_EQ(seen.fetched, std::vector<Bytes>{c.fetched});
        EXPECT_FALSE(read.isBusy());
        EXPECT_TRUE(read.requestRead()) << "pending cleared either way";
    }
}

TEST_F(MemoryRead, ReplyAfterGoingIdleKeepsTheReadPending)
{
    dips.setState(ICmdGenModule::STATE_ONLINE);
    ASSERT_TRUE(dips.requestRead());
    // The exchange is played step by step here because reset has to fall between taking the
    // message and handling its reply.
    ASSERT_NE(dips.takeMessage(), nullptr);
    dips.reset();
    ASSERT_TRUE(ampAnswer(memoryFrame(3, 20, {7, 7, 7}))(dips.getMessage()));
    dips.handleReply(false);
    EXPECT_TRUE(callback.failures.empty()) << "no report while idle";
    EXPECT_FALSE(dips.requestRead()) << "still pending";
    EXPECT_EQ(dips.hasMessage(), 0u) << "idle prepares nothing";

    // No second requestRead is needed: the pending flag survived the reset, and going online is
    // enough for hasMessage to offer the read again.
    dips.setState(ICmdGenModule::STATE_ONLINE);
    EXPECT_NE(dips.hasMessage(), 0u) << "back online, the read goes out again";
}

TEST_F(MemoryRead, NothingIsPreparedUnboundOrIdle)
{
    // Granted although the module is idle: a request only marks the read as pending, while state
    // and serial number decide later whether a message is prepared.
    ASSERT_TRUE(dips.requestRead());
    EXPECT_EQ(dips.hasMessage(), 0u) << "idle";
    dips.setState(ICmdGenModule::STATE_ONLINE);
    // Cleared only after going online, so with the read still pending the missing serial number is
    // all that can hold the message back.
    number = 0;
    EXPECT_EQ(dips.hasMessage(), 0u) << "unbound";

    CTestMemoryRead withoutCallback(nullptr, number, 3, 8, 6, false);
    EXPECT_FALSE(withoutCallback.requestRead());
}

TEST_F(MemoryRead, ReadSyncGivesTheDataOfAnAcceptedRead)
{
    const struct
    {
        const char* name;
        uint32_t device;
        CScriptedSender::Reply reply;  // null: nothing may be sent
        bool succeeds;
    } cases[] = {
        {"data", kReadAmpSerial, ampAnswer(memoryFrame(3, 23, {30, 31, 32, 33, 90})), true},
        {"amplifier status", kReadAmpSerial, ampAnswer(statusFrame(1)), false},
        {"not memory data", kReadAmpSerial, ampAnswer({0x83, 0x4C, 0x96, 0x00}), false},
        {"session failed", kReadAmpSerial, noReply(), false},
        {"unbound", 0, nullptr, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        number = c.device;
        // A temperature window: no callback.
        CMemoryRead temperatures(nullptr, number, 3, 23, 5, false);
        CScriptedSender sender;
        if (c.reply)
            sender.then(c.reply);
        CSHIP::CBytes bytes;
        // The module was given no state beforehand, so a synchronous read succeeds without being
        // put online first.
        EXPECT_EQ(temperatures.readSync(sender, bytes), c.succeeds);
        EXPECT_EQ(bytesOf(bytes), c.succeeds ? (Bytes{30, 31, 32, 33, 90}) : Bytes{});
        ASSERT_EQ(sender.sent.size(), c.reply ? 1u : 0u);
        if (c.reply) {
            // The leading 0x05 counts the bytes after it: 0x23 with memory type 3, two address
            // bytes for 23, the size 5 and the check byte.
            EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])), (Bytes{0x05, 0x23, 0x00, 23, 5, 0xBF}));
        }
    }
}

TEST_F(MemoryRead, UploadReadsOnlyWhenAsked)
{
    // The unknown device's label: type 2 at the identity's address, read on upload.
    CTestMemoryRead label(nullptr, number, 2, 0x0140, 6, true);
    CScriptedSender sender;
    sender.then(ampAnswer(memoryFrame(2, 0x0140, {0x02, 'A', 'M', 'P', 0xB1, 0x00})));
    EXPECT_TRUE(label.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(label.getState(), ICmdGenModule::STATE_ONLINE);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])),
              (Bytes{0x05, 0x22, 0x01, 0x40, 0x06, CSHIP::checksum(Bytes{0x22, 0x01, 0x40, 0x06}.data(), 3)}));
    CSHIP::CBytes bytes;
    ASSERT_TRUE(label.getReadData(bytes));
    EXPECT_EQ(bytesOf(bytes), (Bytes{0x02, 'A', 'M', 'P', 0xB1, 0x00}));

    // A refused upload after a good one drops the module from online to idle, and the label read
    // before is no longer handed out.
    sender.then(ampAnswer(statusFrame(9)));
    EXPECT_FALSE(label.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_EQ(label.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_FALSE(label.getReadData(bytes));

    sender.then(noReply());
    EXPECT_FALSE(label.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_TRUE(sender.done());
}

TEST_F(MemoryRead, SynchronousCommandWithoutRead)
{
    const struct
    {
        const char* name;
        uint32_t device;
        int32_t from;
        int32_t direction;
        bool succeeds;
        // Success ends in 3, the state passed to execute. The two failures differ: an unknown
        // direction moves the module from 2 to 1, while an unbound module stays in 2.
        int32_t state;
    } cases[] = {
        {"upload takes the state", kReadAmpSerial, 1, ICmdGenModule::DIRECTION_UPLOAD, true, 3},
        {"download takes the state", kReadAmpSerial, 1, ICmdGenModule::DIRECTION_DOWNLOAD, true, 3},
        {"unknown direction", kReadAmpSerial, 2, 5, false, 1},
        {"unbound keeps the state", 0, 2, ICmdGenModule::DIRECTION_DOWNLOAD, false, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        number = c.device;
        dips.setState(c.from);
        CScriptedSender sender;
        EXPECT_EQ(dips.execute(sender, c.direction, ICmdGenModule::STATE_ONLINE_SYNC), c.succeeds);
        EXPECT_EQ(dips.getState(), c.state);
        EXPECT_TRUE(sender.sent.empty());
    }
}

// The device requests reads on its own thread while the executer's side prepares, takes and
// answers them: every granted request ends in exactly one report.
TEST_F(MemoryRead, RequestsRaceTheExecuterSide)
{
    dips.setState(ICmdGenModule::STATE_ONLINE);
    // With no module set, the callback records the outcome without fetching data.
    callback.module = nullptr;
    constexpr int kRounds = 300;
    std::atomic<int> granted{0};
    std::atomic<bool> stop{false};
    std::thread device([&] {
        // The iteration limits here and in the answering loop let a lost request show up as a
        // wrong count instead of a hang.
        for (int i = 0; i < 100000 && !stop.load(); ++i)
            if (dips.requestRead())
                granted.fetch_add(1);
    });
    int answered = 0;
    for (int i = 0; i < 200000 && answered < kRounds; ++i)
        if (answerPrepared(dips, ampAnswer(memoryFrame(3, 20, {1, 2, 3}))))
            ++answered;
    stop.store(true);
    // Joining first means no new request can appear during the last check. One answer is then
    // enough, since only one read can be pending at a time.
    device.join();
    // A request granted after the last answer is still pending.
    if (dips.hasMessage() != 0 && answerPrepared(dips, ampAnswer(memoryFrame(3, 20, {1, 2, 3}))))
        ++answered;
    // The counts are compared with each other, not with kRounds: 300 answers in the loop plus one
    // leftover request give 301 reports, answers and grants.
    EXPECT_EQ(static_cast<int>(callback.failures.size()), answered);
    EXPECT_EQ(granted.load(), answered);
}

} // namespace
