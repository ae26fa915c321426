// The command generator and the command module base: process-wide order numbers, the module's
// prepare / take / reply cycle with its idle event, oldest-first selection among issuers, and the
// generator's routing, state and synchronous command over its modules.
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/OrderNumber.h"
#include "support/FakeIssuers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <thread>
#include <vector>

namespace {

using cmdtest::CFakeModule;
using cmdtest::CFixedIssuer;
using cmdtest::Log;

// Refuses every send, for tests that need an ISendSync to pass in. In the synchronous test one
// fake module still ends online with this sender, so the outcomes checked there do not come from a
// real exchange.
class CNoSender : public ISendSync {
public:
    bool sendSync(IComMsg&) override { return false; }
};

// Polls with a zero timeout, so a check that expects an unsignalled event gets false at once
// instead of blocking the test.
bool isSignalled(CGenericEvent& event)
{
    return event.wait(0) == SEM_OK;
}

TEST(OrderNumber, RisesAcrossInstancesAndNeverRepeatsAcrossThreads)
{
    COrderNumber a;
    COrderNumber b;
    // Zero must never be handed out, because hasMessage() uses it to say that there is no message.
    const uint32_t first = a.nextOrderNumber();
    EXPECT_NE(first, 0u);
    EXPECT_GT(b.nextOrderNumber(), first) << "instances share one counter";

    constexpr int kThreads = 4;
    constexpr int kPerThread = 2000;
    // Sized before the threads start: each thread appends only to its own element and the outer
    // vector never reallocates, so no lock is needed.
    std::vector<std::vector<uint32_t>> taken(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&taken, t] {
            COrderNumber own;
            for (int i = 0; i < kPerThread; ++i)
                taken[t].push_back(own.nextOrderNumber());
        });
    // Joining first makes the unlocked reads of the collected numbers below free of races.
    for (std::thread& thread : threads)
        thread.join();

    std::set<uint32_t> all;
    for (const auto& numbers : taken) {
        // is_sorted also accepts equal neighbours, so a repeated number is caught only by the set
        // size below.
        EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end())) << "each thread sees rising numbers";
        all.insert(numbers.begin(), numbers.end());
    }
    // 4 threads times 2000 numbers must leave 8000 distinct entries; one duplicate, within a
    // thread or between two, makes the set smaller.
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(all.count(0), 0u);
}

TEST(CmdGenModule, PrepareTakeReplyCycle)
{
    Log log;
    CFakeModule module("m", log);
    EXPECT_EQ(module.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_TRUE(isSignalled(module.getIdleEvent()));

    EXPECT_EQ(module.hasMessage(), 0u) << "model in step: nothing to prepare";
    EXPECT_EQ(module.peekMessage(), nullptr);

    module.wants = true;
    const uint32_t number = module.hasMessage();
    ASSERT_NE(number, 0u);
    EXPECT_EQ(module.hasMessage(), number) << "the same number until the message is taken";
    EXPECT_EQ(module.peekMessage(), &module.message);
    EXPECT_EQ(module.hasMessage(), number) << "peeking takes nothing";

    // Taking is the step that makes the module busy and clears its idle event; both last until
    // handleReply().
    EXPECT_EQ(module.takeMessage(), &module.message);
    EXPECT_TRUE(module.isBusy());
    EXPECT_FALSE(isSignalled(module.getIdleEvent()));
    EXPECT_EQ(module.hasMessage(), 0u) << "busy: no message although the model differs";
    EXPECT_EQ(module.peekMessage(), nullptr);
    EXPECT_EQ(module.takeMessage(), nullptr);

    // The argument tells whether the command failed, so false is the good outcome here.
    EXPECT_TRUE(module.handleReply(false));
    EXPECT_FALSE(module.isBusy());
    EXPECT_TRUE(isSignalled(module.getIdleEvent()));
    const uint32_t next = module.hasMessage();
    EXPECT_GT(next, number) << "the model still differs: prepared again, with a newer number";

    // Cleared before the reset, since a module that still wants to send would prepare a fresh
    // message and hide whether the old one was dropped.
    module.wants = false;
    module.forceState(ICmdGenModule::STATE_ONLINE);
    module.reset();
    EXPECT_EQ(module.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_EQ(module.hasMessage(), 0u) << "reset drops the prepared message";
}

TEST(MsgIssuerVec, SelectsByOrderNumberAboveThreshold)
{
    // The threshold is exclusive and the smallest number above it wins: with 7, 3, 5 and threshold
    // 3, both 7 and 5 qualify and 5 is chosen, at index 2. In the last row 0x80000001 would be
    // negative if compared as signed and would lose to the threshold.
    const struct
    {
        const char* name;
        std::vector<uint32_t> numbers;
        uint32_t threshold;
        int32_t index;  // -1: none selected
    } cases[] = {
        {"oldest first", {7, 3, 5}, 0, 1},
        {"next above 3", {7, 3, 5}, 3, 2},
        {"next above 5", {7, 3, 5}, 5, 0},
        {"nothing above 7", {7, 3, 5}, 7, -1},
        {"issuers without messages are passed over", {0, 4, 0}, 0, 1},
        {"no messages at all", {0, 0}, 0, -1},
        {"empty list", {}, 0, -1},
        {"a tie goes to the first in list order", {9, 4, 4}, 0, 1},
        {"numbers compare unsigned", {0x80000001u, 0x7FFFFFFFu}, 0x7FFFFFFFu, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the issuers while the list holds plain pointers to them. Each is a separate heap
        // object, so its address stays valid when this vector grows.
        std::vector<std::unique_ptr<CFixedIssuer>> issuers;
        CMsgIssuerVec list;
        for (uint32_t number : c.numbers) {
            issuers.push_back(std::make_unique<CFixedIssuer>(number));
            list.push_back(issuers.back().get());
        }
        // A value that is no valid index, so a successful call that fails to set it is noticed.
        int32_t index = -7;
        uint32_t number = 0;
        IMsgIssuer* issuer = nullptr;
        const bool found = list.selectIssuer(c.threshold, index, number, issuer);
        // Must stop the test on a mismatch: going on with an expected index of -1 would read
        // outside the list.
        ASSERT_EQ(found, c.index >= 0);
        if (found) {
            EXPECT_EQ(index, c.index);
            EXPECT_EQ(issuer, list[c.index]);
            EXPECT_EQ(number, c.numbers[static_cast<size_t>(c.index)]);
        }
        // Takes no threshold, so the row with threshold 3 still expects 3 here, not 5.
        const uint32_t oldest = list.getOldestOrderNumber();
        uint32_t expectedOldest = 0;
        for (uint32_t n : c.numbers)
            if (n != 0 && (expectedOldest == 0 || n < expectedOldest))
                expectedOldest = n;
        EXPECT_EQ(oldest, expectedOldest);
    }
}

class CmdGeneratorFixture : public testing::Test {
protected:
    CmdGeneratorFixture()
    {
        for (CFakeModule* module : {&power, &mute, &solo})
            generator.addModule(*module);
    }

    // Members are initialised in declaration order, so the log has to precede the modules that
    // receive it.
    Log log;
    CFakeModule power{"power", log};
    CFakeModule mute{"mute", log};
    CFakeModule solo{"solo", log};
    CCmdGenerator generator;
};

TEST_F(CmdGeneratorFixture, PreparesTheOldestModuleMessageAndRoutesItsReply)
{
    EXPECT_EQ(generator.hasMessage(), 0u);

    solo.wants = true;
    // Asking solo directly gives it the lower number although it was added last, so the selection
    // below cannot be explained by list order.
    const uint32_t soloNumber = solo.hasMessage();
    mute.wants = true;
    ASSERT_GT(mute.hasMessage(), soloNumber);

    EXPECT_EQ(generator.hasMessage(), soloNumber) << "solo prepared first, so it goes first";
    EXPECT_EQ(generator.peekMessage(), &solo.message);
    EXPECT_EQ(generator.takeMessage(), &solo.message);
    EXPECT_TRUE(generator.isBusy());
    EXPECT_TRUE(solo.isBusy()) << "the module's message is in flight too";
    EXPECT_FALSE(mute.isBusy());
    EXPECT_EQ(generator.hasMessage(), 0u) << "one message of the generator at a time";

    solo.wants = false;
    // The result says that a reply was expected and delivered, not that the command succeeded: it
    // is true even for this failure.
    EXPECT_TRUE(generator.handleReply(true));
    EXPECT_EQ(log, Log{"solo failed"});
    EXPECT_FALSE(generator.isBusy());
    EXPECT_FALSE(solo.isBusy());

    EXPECT_EQ(generator.takeMessage(), &mute.message) << "then the next oldest";
    EXPECT_TRUE(generator.handleReply(false));
    EXPECT_EQ(log.back(), "mute replied");
}

TEST_F(CmdGeneratorFixture, ReplyWithoutTakenMessageIsRefused)
{
    mute.wants = true;
    ASSERT_NE(generator.hasMessage(), 0u);
    EXPECT_FALSE(generator.handleReply(false)) << "prepared but not taken";
    EXPECT_TRUE(log.empty());
    EXPECT_NE(generator.hasMessage(), 0u) << "the prepared message is still there";

    // Without modules there is likewise nothing awaiting a reply.
    CCmdGenerator empty;
    EXPECT_FALSE(empty.handleReply(false));
}

TEST_F(CmdGeneratorFixture, StateIsCommonOrMixed)
{
    // The last row has equal outer states and a different middle one, so comparing only the first
    // and last module would wrongly report a common state.
    const struct
    {
        int32_t power, mute, solo, expected;
    } cases[] = {
        {1, 1, 1, ICmdGenModule::STATE_IDLE},
        {2, 2, 2, ICmdGenModule::STATE_ONLINE},
        {2, 2, 3, ICmdGenModule::STATE_MIXED},
        {3, 1, 3, ICmdGenModule::STATE_MIXED},
    };
    for (const auto& c : cases) {
        power.forceState(c.power);
        mute.forceState(c.mute);
        solo.forceState(c.solo);
        EXPECT_EQ(generator.getState(), c.expected) << c.power << c.mute << c.solo;
    }
}

TEST_F(CmdGeneratorFixture, ResetReachesEveryModuleAndDropsThePreparedMessage)
{
    power.forceState(ICmdGenModule::STATE_ONLINE_SYNC);
    mute.wants = true;
    ASSERT_NE(generator.hasMessage(), 0u);
    generator.reset();
    // Modules are reset in the order in which they were added.
    EXPECT_EQ(log, (Log{"power reset", "mute reset", "solo reset"}));
    EXPECT_EQ(generator.getState(), ICmdGenModule::STATE_IDLE);

    // Cleared only after the reset, so a nonzero number below could come only from the message
    // prepared before it.
    mute.wants = false;
    EXPECT_EQ(generator.hasMessage(), 0u) << "nothing stale is left prepared";
    EXPECT_EQ(mute.hasMessage(), 0u);
}

TEST(CmdGenerator, SynchronousCommandRunsEveryModuleEvenAfterAFailure)
{
    Log log;
    CFakeModule first("a", log);
    // The false makes this module's run fail; the others keep the default and succeed.
    CFakeModule second("b", log, false);
    CFakeModule third("c", log);
    CFakeModule fourth("d", log);
    CCmdGenerator generator;
    for (CFakeModule* module : {&first, &second, &third, &fourth})
        generator.addModule(*module);

    CNoSender sender;
    // One failure among four makes the whole result false, though the modules after it still run.
    EXPECT_FALSE(generator.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(log, (Log{"a run 1", "b run 1", "c run 1", "d run 1"}));
    EXPECT_EQ(third.getState(), ICmdGenModule::STATE_ONLINE);
    EXPECT_EQ(generator.getState(), ICmdGenModule::STATE_MIXED);

    CCmdGenerator empty;
    // With no module to fail the command succeeds, yet the state stays idle rather than the
    // requested online, because it is derived from the modules.
    EXPECT_TRUE(empty.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(empty.getState(), ICmdGenModule::STATE_IDLE);
}

} // namespace
