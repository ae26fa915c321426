/*
 * Runs the semaphore, critical section, event and thread functions against real threads and checks
 * their return codes, counts and timing. TestThread starts a body through startThread and brings
 * its unsigned result back through joinThread, so what is observed on another thread reaches the
 * test as an exit code. Timed waits count units of ten milliseconds, with 0 as a poll; several
 * waits on other threads are bounded so that a lost wake-up gives a wrong result rather than a
 * hang. State that a body captures by reference is declared before its thread, because reverse
 * destruction then joins the thread while that state still exists.
 */
#include "core/GenericEvent.h"
#include "core/GenericMutex.h"
#include "core/GenericSemaphore.h"
#include "core/Threads.h"
#include "core/Trace.h"
#include "tests/core/support/Eventually.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// A body run on a thread started through startThread; joined at the latest on destruction.
class TestThread {
public:
    explicit TestThread(std::function<unsigned()> body, uint32_t level = THREAD_LEVEL_NORMAL,
                        uint32_t stackSize = 0)
        : m_body(std::move(body)),
          m_handle(startThread(&TestThread::entry, stackSize, this, level, "VolmaraTestThread"))
    {
    }
    ~TestThread()
    {
        // The join comes before the members are destroyed, so a body still running keeps a valid
        // m_body. After join() the handle is invalid and nothing is joined twice.
        if (m_handle != INVALID_THREAD_HANDLE)
            joinThread(m_handle);
    }
    // The running thread holds the address of this object, so it must stay where it was built;
    // lists of threads therefore hold unique_ptr.
    TestThread(const TestThread&) = delete;
    TestThread& operator=(const TestThread&) = delete;

    ThreadHandle handle() const { return m_handle; }
    unsigned join()
    {
        // Starts as a value no body here returns, so a join that delivers no code is not mistaken
        // for a result of 0.
        unsigned exitCode = ~0u;
        EXPECT_TRUE(joinThread(m_handle, &exitCode));
        m_handle = INVALID_THREAD_HANDLE;
        return exitCode;
    }

private:
    // The argument must be the TestThread itself, as passed by the constructor; the body's return
    // value becomes the thread's exit code.
    static unsigned entry(void* self) { return static_cast<TestThread*>(self)->m_body(); }

    // Must stay declared before m_handle: members are initialised in this order, and initialising
    // m_handle starts the thread that calls m_body.
    std::function<unsigned()> m_body;
    ThreadHandle m_handle;
};

// The calling thread's own nice value (Linux keeps it per thread).
int ownNice()
{
    return getpriority(PRIO_PROCESS, 0);
}

using testsupport::eventually;

// Counts left in a semaphore, taken by polling (a fault that loses or invents counts shows here).
int takeAll(SemaphoreHandle* holder)
{
    int taken = 0;
    // The bound lets at most SEMAPHORE_MAX_COUNT + 1 takes through, so a semaphore that invents
    // counts yields a number above the maximum instead of an endless loop.
    while (taken <= SEMAPHORE_MAX_COUNT && waitSemaphoreTimed(holder, 0) == SEM_OK)
        ++taken;
    return taken;
}

// Collects trace lines for one test.
class TraceLineCapture {
public:
    TraceLineCapture()
    {
        // The sink keeps a pointer to this object, so the capture must not be moved or copied
        // while it is installed.
        setTraceSink([this](const char* line) { m_lines.emplace_back(line); });
    }
    // Replaces the sink with an empty one before m_lines is destroyed, so that no later trace line
    // is appended to a dead vector.
    ~TraceLineCapture() { setTraceSink({}); }
    const std::vector<std::string>& lines() const { return m_lines; }

private:
    std::vector<std::string> m_lines;
};

// ---- Semaphores ----------------------------------------------------------------------------

TEST(SemaphoreTest, PollTakesACountOnlyWhenOneIsThere)
{
    CGenericSemaphore empty;
    ASSERT_EQ(createSemaphore(empty.handle(), 0, "empty"), SEM_OK);
    EXPECT_EQ(waitSemaphoreTimed(empty.handle(), 0), SEM_TIMEOUT);

    CGenericSemaphore one;
    ASSERT_EQ(createSemaphore(one.handle(), 1, "one"), SEM_OK);
    EXPECT_EQ(waitSemaphoreTimed(one.handle(), 0), SEM_OK);
    EXPECT_EQ(waitSemaphoreTimed(one.handle(), 0), SEM_TIMEOUT);
}

TEST(SemaphoreTest, DrainTakesEveryCountAndEndsWithTimeOut)
{
    for (int32_t initial : {0, 3, SEMAPHORE_MAX_COUNT}) {
        SCOPED_TRACE(initial);
        CGenericSemaphore semaphore;
        ASSERT_EQ(createSemaphore(semaphore.handle(), initial, "drain"), SEM_OK);
        // A complete drain reports SEM_TIMEOUT, the answer of a poll that finds no count, so here
        // the timeout is the success case.
        EXPECT_EQ(drainSemaphore(semaphore.handle()), SEM_TIMEOUT);
        EXPECT_EQ(takeAll(semaphore.handle()), 0);
    }
}

TEST(SemaphoreTest, ReleaseBeyondTheMaximumFailsAndKeepsTheCount)
{
    CGenericSemaphore semaphore;
    ASSERT_EQ(createSemaphore(semaphore.handle(), 1, "max"), SEM_OK);
    // The semaphore starts with one count, so the loop starts at 1 and makes SEMAPHORE_MAX_COUNT -
    // 1 releases, which fills it exactly.
    for (int release = 1; release < SEMAPHORE_MAX_COUNT; ++release)
        ASSERT_EQ(signalSempaphore(semaphore.handle()), SEM_OK) << "release " << release;

    // Installed only after the semaphore is full, so the one line expected below can come only
    // from the refused release.
    TraceLineCapture trace;
    EXPECT_EQ(signalSempaphore(semaphore.handle()), SEM_ERR_RELEASE);
    ASSERT_EQ(trace.lines().size(), 1u);
    const std::string& line = trace.lines()[0];
    // rfind with position 0 matches only at the start, so this is a prefix test; the line begins
    // with a newline. The error number between the two fragments is left open.
    EXPECT_EQ(line.rfind("\nsignalSempaphore()->Error(", 0), 0u) << line;
    EXPECT_NE(line.find("), could not release semaphore "), std::string::npos) << line;

    EXPECT_EQ(takeAll(semaphore.handle()), SEMAPHORE_MAX_COUNT);
}

TEST(SemaphoreTest, EmptyHolderIsRefusedByEveryOperation)
{
    struct Case {
        const char* operation;
        // One signature for all operations; the lambdas bind the wait length, so that a poll (0)
        // and a real timed wait (1) are both covered.
        std::function<uint32_t(SemaphoreHandle*)> call;
        uint32_t expected;
    };
    const Case cases[] = {
        {"close", closeSemaphore, SEM_ERR_WAIT},
        {"drain", drainSemaphore, SEM_ERR_WAIT},
        {"wait", waitSemaphore, SEM_ERR_WAIT},  // a failed wait is not a count taken
        {"poll", [](SemaphoreHandle* h) { return waitSemaphoreTimed(h, 0); }, SEM_ERR_WAIT},
        {"timed", [](SemaphoreHandle* h) { return waitSemaphoreTimed(h, 1); }, SEM_ERR_WAIT},
        {"signal", signalSempaphore, SEM_ERR_RELEASE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        SemaphoreHandle empty = nullptr;
        // Two kinds of empty are tried: a holder that contains no semaphore, and no holder at all.
        // Both must give the same code.
        EXPECT_EQ(c.call(&empty), c.expected);
        EXPECT_EQ(c.call(nullptr), c.expected);
        EXPECT_EQ(empty, nullptr);
    }
}

TEST(SemaphoreTest, CloseEmptiesTheHolderSoASecondCloseFindsNothing)
{
    // Held on the heap so that the test can run the destructor at a chosen point, after the holder
    // has been closed.
    auto owner = std::make_unique<CGenericSemaphore>();
    ASSERT_EQ(createSemaphore(owner->handle(), 1, "closed"), SEM_OK);
    EXPECT_EQ(closeSemaphore(owner->handle()), SEM_OK);
    EXPECT_EQ(*owner->handle(), nullptr);
    EXPECT_EQ(closeSemaphore(owner->handle()), SEM_ERR_WAIT);
    // This wait has no time limit, so it must be refused at once; blocking here would hang the
    // test.
    EXPECT_EQ(waitSemaphore(owner->handle()), SEM_ERR_WAIT);
    owner.reset();  // the destructor must not close the semaphore again
}

TEST(SemaphoreTest, CreateRefusesBadCountsAndAnOccupiedHolder)
{
    // The values just outside the accepted range, whose ends 0 and SEMAPHORE_MAX_COUNT the drain
    // test creates successfully.
    for (int32_t initial : {-1, SEMAPHORE_MAX_COUNT + 1}) {
        SCOPED_TRACE(initial);
        SemaphoreHandle holder = nullptr;
        EXPECT_EQ(createSemaphore(&holder, initial, "bad"), SEM_ERR_CREATE);
        EXPECT_EQ(holder, nullptr);
    }
    EXPECT_EQ(createSemaphore(nullptr, 1, "no holder"), SEM_ERR_CREATE);

    CGenericSemaphore semaphore;
    ASSERT_EQ(createSemaphore(semaphore.handle(), 2, "first"), SEM_OK);
    // The second create asks for 0 counts. An unchanged handle together with 2 counts left shows
    // that neither the semaphore nor its count was replaced.
    const SemaphoreHandle first = *semaphore.handle();
    EXPECT_EQ(createSemaphore(semaphore.handle(), 0, "second"), SEM_ERR_CREATE);
    EXPECT_EQ(*semaphore.handle(), first);
    EXPECT_EQ(takeAll(semaphore.handle()), 2);
}

TEST(SemaphoreTest, TimedWaitRunsOutAfterItsUnitsOfTenMilliseconds)
{
    CGenericSemaphore semaphore;
    ASSERT_EQ(createSemaphore(semaphore.handle(), 0, "timed"), SEM_OK);
    const auto start = steady_clock::now();
    EXPECT_EQ(waitSemaphoreTimed(semaphore.handle(), 2), SEM_TIMEOUT);
    // Two units make 20 ms. Only the lower limit is checked, because a busy machine may wake the
    // thread later.
    EXPECT_GE(steady_clock::now() - start, milliseconds(20));
}

TEST(SemaphoreTest, SignalFromAnotherThreadCutsASleepShort)
{
    // The interruptible sleep: the sleeper drains, then waits long; a signal ends the wait.
    for (bool unlimited : {false, true}) {
        SCOPED_TRACE(unlimited ? "waitSemaphore" : "waitSemaphoreTimed");
        CGenericSemaphore semaphore;
        ASSERT_EQ(createSemaphore(semaphore.handle(), 1, "sleep"), SEM_OK);
        // Removes the initial count; otherwise the sleeper would take it and return without
        // sleeping.
        ASSERT_EQ(drainSemaphore(semaphore.handle()), SEM_TIMEOUT);
        std::atomic<bool> sleeping{false};
        TestThread sleeper([&] {
            // Set just before the wait, so the signal may arrive before the thread actually
            // blocks. That is harmless: the released count stays in the semaphore and the wait
            // takes it.
            sleeping = true;
            return unlimited ? waitSemaphore(semaphore.handle())
                             : waitSemaphoreTimed(semaphore.handle(), 6000);  // a minute
        });
        ASSERT_NE(sleeper.handle(), INVALID_THREAD_HANDLE);
        ASSERT_TRUE(eventually([&] { return sleeping.load(); }));
        const auto start = steady_clock::now();
        EXPECT_EQ(signalSempaphore(semaphore.handle()), SEM_OK);
        EXPECT_EQ(sleeper.join(), SEM_OK);
        // Half the timed sleep: a wait that the signal did not end would run it out.
        EXPECT_LT(steady_clock::now() - start, std::chrono::seconds(30));
    }
}

TEST(SemaphoreTest, ConcurrentReleasesAndTakesLoseNoCount)
{
    constexpr int kThreads = 4;
    constexpr int kPerThread = 200;  // all releases together stay below the maximum
    CGenericSemaphore semaphore;
    ASSERT_EQ(createSemaphore(semaphore.handle(), 0, "shared"), SEM_OK);

    // Takers start first, on an empty semaphore, so that releases can meet threads already
    // waiting. 4 takers of 200 match 4 releasers of 200, 800 counts each way.
    std::vector<std::unique_ptr<TestThread>> takers;
    for (int t = 0; t < kThreads; ++t)
        takers.push_back(std::make_unique<TestThread>([&] {
            unsigned taken = 0;
            // Each take waits at most 500 units, five seconds, so a lost count lowers this
            // thread's total instead of blocking it forever.
            for (int i = 0; i < kPerThread; ++i)
                taken += waitSemaphoreTimed(semaphore.handle(), 500) == SEM_OK ? 1 : 0;
            return taken;
        }));
    std::vector<std::unique_ptr<TestThread>> releasers;
    for (int t = 0; t < kThreads; ++t)
        releasers.push_back(std::make_unique<TestThread>([&] {
            unsigned released = 0;
            for (int i = 0; i < kPerThread; ++i)
                released += signalSempaphore(semaphore.handle()) == SEM_OK ? 1 : 0;
            return released;
        }));
    for (auto& releaser : releasers)
        EXPECT_EQ(releaser->join(), unsigned{kPerThread});
    for (auto& taker : takers)
        EXPECT_EQ(taker->join(), unsigned{kPerThread});
    // With both sides complete, a count left over here would be one that nobody released.
    EXPECT_EQ(takeAll(semaphore.handle()), 0);
}

// ---- Critical sections ---------------------------------------------------------------------

// True when another thread could enter the section at this moment (it leaves again at once).
bool otherThreadCanEnter(CGenericMutex& mutex)
{
    // The attempt needs a thread of its own: the section lets its owner enter again, so a try from
    // the calling thread would succeed even while that thread holds it.
    TestThread other([&mutex]() -> unsigned {
        if (!tryEnterCritSection(mutex.critSection()))
            return 0;
        EXPECT_EQ(leaveCritSection(mutex.critSection()), 0u);
        return 1;
    });
    // Joining first means the helper has already left the section when the caller gets its answer.
    return other.join() == 1;
}

TEST(CritSectionTest, OwnerEntersAgainAndOthersWaitUntilItLeftAsOften)
{
    CGenericMutex mutex;
    EXPECT_TRUE(otherThreadCanEnter(mutex));

    // The owner's depth goes 1, 2 with the try, 1 after the first leave and 0 after the second;
    // only at 0 may another thread enter.
    enterCritSection(mutex.critSection());
    EXPECT_TRUE(tryEnterCritSection(mutex.critSection()));  // the owner, a second level
    EXPECT_FALSE(otherThreadCanEnter(mutex));
    EXPECT_EQ(leaveCritSection(mutex.critSection()), 0u);
    EXPECT_FALSE(otherThreadCanEnter(mutex));  // one level still held
    EXPECT_EQ(leaveCritSection(mutex.critSection()), 0u);
    EXPECT_TRUE(otherThreadCanEnter(mutex));
}

TEST(CritSectionTest, ExcludesOtherThreadsThroughStandardLockGuards)
{
    constexpr int kThreads = 4;
    constexpr int kRounds = 5000;
    CGenericMutex mutex;
    long counter = 0;  // plain on purpose: the section alone keeps it consistent
    std::vector<std::unique_ptr<TestThread>> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.push_back(std::make_unique<TestThread>([&]() -> unsigned {
            for (int i = 0; i < kRounds; ++i) {
                std::lock_guard<CGenericMutex> outer(mutex);
                // Locks the same mutex a second time on purpose, so each round also relies on
                // re-entry and on the section staying closed until both guards are gone.
                std::lock_guard<CGenericMutex> inner(mutex);
                ++counter;
            }
            return 0;
        }));
    // The joins must precede the read of counter, which is safe to read unlocked only once no
    // thread is adding to it. The expected total is 4 * 5000 = 20000.
    for (auto& thread : threads)
        thread->join();
    EXPECT_EQ(counter, long{kThreads} * kRounds);
}

// ---- Events --------------------------------------------------------------------------------

TEST(EventTest, CreatedSetAndStaysSetForEveryWaiter)
{
    CGenericEvent event;
    EXPECT_EQ(event.wait(0), SEM_OK);
    EXPECT_EQ(event.wait(), SEM_OK);
    EXPECT_EQ(event.wait(0), SEM_OK);  // passing does not reset it
}

TEST(EventTest, ResetEventHoldsWaitersUntilSet)
{
    CGenericEvent event;
    // A new event is already set, so without this reset the waits below would pass at once.
    event.reset();
    EXPECT_EQ(event.wait(0), SEM_TIMEOUT);
    const auto start = steady_clock::now();
    EXPECT_EQ(event.wait(2), SEM_TIMEOUT);
    EXPECT_GE(steady_clock::now() - start, milliseconds(20));

    constexpr int kWaiters = 3;
    std::atomic<int> waiting{0};
    std::vector<std::unique_ptr<TestThread>> waiters;
    for (int w = 0; w < kWaiters; ++w)
        waiters.push_back(std::make_unique<TestThread>([&] {
            ++waiting;
            return event.wait(500);  // bounded: a lost wake-up fails instead of hanging
        }));
    // The counter shows that the waiters have started, not that they are blocked. One that reaches
    // wait after set() still passes, because the event stays set.
    EXPECT_TRUE(eventually([&] { return waiting == kWaiters; }));
    event.set();
    for (auto& waiter : waiters)
        EXPECT_EQ(waiter->join(), SEM_OK);
    EXPECT_EQ(event.wait(0), SEM_OK);
}

// ---- Threads -------------------------------------------------------------------------------

TEST(ThreadTest, RunsTheRoutineWithItsArgumentAndHandsBackTheExitCode)
{
    int value = 41;
    const ThreadHandle thread = startThread(
        [](void* argument) -> unsigned { return ++*static_cast<int*>(argument); }, 0, &value,
        THREAD_LEVEL_NORMAL, "exit code");
    ASSERT_NE(thread, INVALID_THREAD_HANDLE);
    // Differs from the expected 42, so the value checked below must have come from joinThread. The
    // routine increments 41 through its argument and returns the result, which checks both
    // directions.
    unsigned exitCode = 0;
    ASSERT_TRUE(joinThread(thread, &exitCode));
    EXPECT_EQ(exitCode, 42u);
    EXPECT_EQ(value, 42);
}

TEST(ThreadTest, EndThreadEndsWithItsCodeAndUnwindsTheStack)
{
    bool unwound = false;
    TestThread thread([&]() -> unsigned {
        // A local object whose destructor sets the flag: the flag becomes true only if endThread
        // unwinds the stack rather than dropping it. It is read after the join.
        struct Mark {
            bool& flag;
            ~Mark() { flag = true; }
        } mark{unwound};
        endThread(7);
    });
    EXPECT_EQ(thread.join(), 7u);
    EXPECT_TRUE(unwound);
}

TEST(ThreadTest, LevelsSetNiceValuesBelowNormalAndOthersLeaveThePriority)
{
    const int base = ownNice();  // the starting thread; its threads inherit this value
    struct Case {
        uint32_t level;
        int expected;
    };
    // Nice values end at 19, the weakest priority, hence the caps: a base of 0 gives 5, 10 and 19,
    // while a base of 12 gives 17, 19 and 19.
    const Case cases[] = {
        {THREAD_LEVEL_NORMAL, base},
        {THREAD_LEVEL_BELOW_NORMAL, std::min(base + 5, 19)},
        {THREAD_LEVEL_LOWEST, std::min(base + 10, 19)},
        {THREAD_LEVEL_IDLE, 19},
        {7, base},  // not a level: the thread still starts, at the priority it inherited
        {1000, base},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        // Nice values can be negative and the exit code is unsigned, so the thread adds 100 and
        // the test subtracts it again: -5 travels as 95.
        TestThread thread([] { return static_cast<unsigned>(ownNice() + 100); }, c.level);
        ASSERT_NE(thread.handle(), INVALID_THREAD_HANDLE);
        EXPECT_EQ(static_cast<int>(thread.join()) - 100, c.expected);
    }
}

TEST(ThreadTest, LevelsAboveNormalRunEvenWhenTheSystemRefusesThem)
{
    const int base = ownNice();
    for (uint32_t level :
         {THREAD_LEVEL_TIME_CRITICAL, THREAD_LEVEL_HIGHEST, THREAD_LEVEL_ABOVE_NORMAL}) {
        SCOPED_TRACE(level);
        TestThread thread([] { return static_cast<unsigned>(ownNice() + 100); }, level);
        ASSERT_NE(thread.handle(), INVALID_THREAD_HANDLE);
        const int nice = static_cast<int>(thread.join()) - 100;
        EXPECT_LE(nice, base);  // raised with privileges, inherited without
    }
}

TEST(ThreadTest, PriorityOfARunningThreadFollowsItsLevel)
{
    CGenericEvent go;
    // Reset before the thread starts, so that it cannot pass the event and read its nice value
    // before the level is changed.
    go.reset();
    TestThread thread([&] {
        go.wait(500);
        return static_cast<unsigned>(ownNice() + 100);
    });
    const int base = ownNice();
    // An unknown level is refused here, although startThread accepts the same number and ignores
    // it.
    EXPECT_FALSE(setThreadPriorityLevel(thread.handle(), 7));
    EXPECT_TRUE(setThreadPriorityLevel(thread.handle(), THREAD_LEVEL_LOWEST));
    // Released only after the level is changed, so the thread reports its new nice value, not the
    // inherited one.
    go.set();
    EXPECT_EQ(static_cast<int>(thread.join()) - 100, std::min(base + 10, 19));
}

TEST(ThreadTest, StackIsAtLeastWhatTheCallerAsksFor)
{
    for (uint32_t asked : {0u, 64u * 1024, 32u * 1024 * 1024}) {
        SCOPED_TRACE(asked);
        TestThread thread([]() -> unsigned {
            pthread_attr_t attributes;
            // Stays 0 when the attributes cannot be read, which then fails the size check instead
            // of passing unnoticed.
            size_t size = 0;
            if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
                pthread_attr_getstacksize(&attributes, &size);
                pthread_attr_destroy(&attributes);
            }
            // Reported in KiB to fit an exit code.
            return static_cast<unsigned>(size / 1024);
        }, THREAD_LEVEL_NORMAL, asked);
        ASSERT_NE(thread.handle(), INVALID_THREAD_HANDLE);
        // At least 64 KiB is expected even when the caller asks for 0: the limits are 64, 64 and
        // 32768 KiB for the three requests.
        EXPECT_GE(thread.join(), std::max(asked / 1024, 64u));
    }
}

TEST(ThreadTest, InvalidHandlesAndSelfJoinAreRefused)
{
    EXPECT_EQ(startThread(nullptr, 0, nullptr, THREAD_LEVEL_NORMAL, "none"),
              INVALID_THREAD_HANDLE);
    EXPECT_FALSE(setThreadPriorityLevel(INVALID_THREAD_HANDLE, THREAD_LEVEL_NORMAL));
    EXPECT_FALSE(joinThread(INVALID_THREAD_HANDLE));

    // A thread that tries to join itself is refused and the handle stays joinable.
    std::atomic<ThreadHandle> self{INVALID_THREAD_HANDLE};
    TestThread thread([&]() -> unsigned {
        // The handle exists only once startThread has returned on the other thread, so the body
        // waits until the test publishes it. Exit code 2 means it never arrived, 1 that the
        // self-join was accepted, 0 that it was refused.
        if (!eventually([&] { return self.load() != INVALID_THREAD_HANDLE; }))
            return 2;
        return joinThread(self.load()) ? 1 : 0;
    });
    self = thread.handle();
    // This join succeeds only if the refused self-join left the handle usable, so it checks both
    // halves at once.
    EXPECT_EQ(thread.join(), 0u);
}

} // namespace
