#include "document/PollEngine.h"

#include <chrono>
#include <climits>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/MeterDataService.h"
#include "core/Trace.h"
#include "document/AppState.h"
#include "document/IPollSubscriber.h"
#include "tests/VorUzu/comm/support/MeterFixtures.h"
#include "tests/VorUzu/model/support/IdleServices.h"
#include "tests/document/support/FakeMeterNetwork.h"

namespace {

using doctest::FakeMeterNetwork;

// Holds the poll thread in every pause until the test lets it go on, and records the pauses.
class GatedPause : public CPollEngine::IPause {
public:
    void pause(uint32_t ms) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_pauses.push_back(ms);
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bWoken || m_released > 0; });
        if (m_released > 0) --m_released;
        m_bWoken = false;
    }
    void wake() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
        m_changed.notify_all();
    }
    // Waits (bounded) until the thread has paused count times in all; the pauses so far.
    std::vector<uint32_t> awaitPauses(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_pauses.size() >= count; });
        return m_pauses;
    }
    // Waits (bounded) until a stop wakes the thread; true when it did.
    bool awaitWake()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [this] { return m_bWoken; });
    }
    void release()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_released;
        m_changed.notify_all();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::vector<uint32_t> m_pauses;
    int m_released = 0;
    bool m_bWoken = false;
};

// Records the calls of every subscriber in one journal and lets the test clock run during
// the cycle, as slow subscribers would.
class JournalSubscriber : public IPollSubscriber {
public:
    JournalSubscriber(std::string name, std::vector<std::string>& journal, platform::TestClock& clock,
                      bool readsSummaries = true, uint32_t wordsRead = IMeterDataService::READS_ALL_WORDS)
        : m_name(std::move(name)), m_journal(journal), m_clock(clock), m_readsSummaries(readsSummaries),
          m_wordsRead(wordsRead)
    {
    }
    std::atomic<uint32_t> cycleCost{0};
    uint32_t seenSet = 0;

    void onPollData(IMeterDataService::CSetHandle* set) override
    {
        seenSet = set->setNumber;
        m_journal.push_back(m_name + " data");
        m_clock.advance(cycleCost);
    }
    void onPollCycle() override { m_journal.push_back(m_name + " cycle"); }
    bool readsGroupSummaries() const override { return m_readsSummaries; }
    uint32_t wordsRead() const override { return m_wordsRead; }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
    platform::TestClock& m_clock;
    bool m_readsSummaries;
    uint32_t m_wordsRead;
};

class PollEngineTest : public ::testing::Test {
protected:
    PollEngineTest()
    {
        network.tree[0x04000000u] = {{0x04020000u, {0x04020400u, 0x04020800u}}, {0x04040000u, {0x04040400u}}};
        network.tree[0x08000000u] = {{0x08020000u, {0x08020400u}}};
        network.groups = {0x00020400u};
        online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
        engine.attach(online);
    }

    // One start and stop with these subscribers alone.
    void startAndStopWith(const std::vector<JournalSubscriber*>& subscribers)
    {
        ASSERT_TRUE(engine.clearSubscribers());
        for (JournalSubscriber* subscriber : subscribers) ASSERT_TRUE(engine.subscribe(subscriber));
        ASSERT_TRUE(engine.start());
        engine.stop();
    }

    FakeMeterNetwork network;
    platform::TestClock clock{0xFFFFFFF0u};  // the cycles run across the counter's wrap
    GatedPause pause;
    CAppState online;
    CPollEngine engine{network, clock, &pause};
};

TEST(PollEnginePeriod, PeriodsByRate)
{
    const struct {
        unsigned rate;
        uint32_t period;
    } cases[] = {{25, 38}, {14, 66}, {15, 62}, {0, 66}, {1, 66}, {50, 19}, {100, 9},
                 {101, 9}, {124, 8}, {499, 2}, {999, 1}, {1000, 0}, {UINT_MAX - 1, 0}, {UINT_MAX, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        EXPECT_EQ(CPollEngine::periodFor(c.rate), c.period);
    }
}

TEST(PollEngineOffline, StartsNothingWhileOffline)
{
    FakeMeterNetwork network;
    network.groups = {0x00020400u};
    CAppState offline;
    CPollEngine engine(network);
    engine.attach(offline);
    EXPECT_TRUE(engine.start());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(network.createdGroups.empty());
}

TEST(PollEngineOffline, EmptyConfigurationDoesNotStart)
{
    FakeMeterNetwork network;
    CAppState online;
    online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
    CPollEngine engine(network);
    engine.attach(online);
    EXPECT_FALSE(engine.start());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_EQ(network.clears, 0);
}

TEST_F(PollEngineTest, StartBuildsTheSetFromEveryChannelAndGroup)
{
    std::vector<std::string> journal;
    JournalSubscriber groupView("group view", journal, clock);
    ASSERT_TRUE(engine.subscribe(&groupView));
    engine.setRate(0);
    ASSERT_TRUE(engine.start());
    EXPECT_TRUE(engine.isRunning());
    EXPECT_EQ(network.clears, 1);
    // setRate sends 0 unchanged; the poll thread, before its first cycle, sends the slowest
    // real rate 1 instead, so that a bridge slow to answer never holds up start's caller.
    pause.awaitPauses(1);
    const std::vector<std::pair<uint32_t, int>> modes = {
        {0x04000000u, 0}, {0x08000000u, 0}, {0x04000000u, 1}, {0x08000000u, 1}};
    EXPECT_EQ(network.meterModes, modes);
    const std::thread::id caller = std::this_thread::get_id();
    ASSERT_EQ(network.meterModeThreads.size(), 4u);
    EXPECT_EQ(network.meterModeThreads[1], caller);
    EXPECT_NE(network.meterModeThreads[2], caller);
    EXPECT_EQ(network.meterModeThreads[3], network.meterModeThreads[2]);
    EXPECT_EQ(network.createdChannels,
              (std::vector<uint32_t>{0x04020400u, 0x04020800u, 0x04040400u, 0x08020400u}));
    EXPECT_EQ(network.createdGroups, std::vector<uint32_t>{0x00020400u});

    EXPECT_FALSE(engine.start());
    std::vector<std::string> unused;
    JournalSubscriber late("late", unused, clock);
    {
        // A change of the list while polling runs is refused, and each refusal is a traced fault
        // (its caller forgot to stop polling first), never a silent false.
        std::vector<std::string> faults;
        const auto testHook = setFaultHook([&faults](const char* line) { faults.emplace_back(line); });
        EXPECT_FALSE(engine.subscribe(&late));
        EXPECT_FALSE(engine.unsubscribe(&late));
        EXPECT_FALSE(engine.clearSubscribers());
        setFaultHook(testHook);
        ASSERT_EQ(faults.size(), 3u);
        EXPECT_NE(faults[0].find("subscribe refused"), std::string::npos) << faults[0];
        EXPECT_NE(faults[1].find("unsubscribe refused"), std::string::npos) << faults[1];
        EXPECT_NE(faults[2].find("clearSubscribers refused"), std::string::npos) << faults[2];
    }

    EXPECT_TRUE(engine.stop());
    EXPECT_FALSE(engine.isRunning());
    EXPECT_TRUE(engine.stop());
    EXPECT_TRUE(network.deletedSets.empty()) << "the set outlives a stop";
    EXPECT_EQ(network.resetSets, std::vector<uint32_t>{7}) << "emptied by the stop that ended the polling";
}

TEST_F(PollEngineTest, GroupsAreInTheSetOnlyWhileASubscriberReadsTheirSummaries)
{
    // Each group's summary is a walk over its members' records every cycle: views that show no
    // group have none made, and a view that shows them brings them back. The channels' records,
    // thousands where the groups are dozens, stay through these changes.
    std::vector<std::string> journal;
    JournalSubscriber channels("channel list", journal, clock, false);
    JournalSubscriber groups("group overview", journal, clock, true);
    const struct {
        const char* views;
        std::vector<JournalSubscriber*> subscribers;
        std::vector<uint32_t> groups;
    } cases[] = {
        {"a view without groups", {&channels}, {}},
        {"the group overview beside it", {&channels, &groups}, {0x00020400u}},
        {"no view at all", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.views);
        startAndStopWith(c.subscribers);
        EXPECT_EQ(network.setGroups, c.groups);
        EXPECT_EQ(network.createdChannels, (std::vector<uint32_t>{0x04020400u, 0x04020800u, 0x04040400u, 0x08020400u}))
            << "the channels are polled in every view, from the records made at first";
        EXPECT_EQ(network.clears, 1);
    }
}

TEST_F(PollEngineTest, TheSetIsToldTheWordsItsSubscribersRead)
{
    // Copying the words is nearly all of a refresh: a view that reads few has the others left
    // out, the set kept from the view before as much as a new one, and a single subscriber that
    // reads more brings them back.
    constexpr uint32_t INDICATOR = IMeterDataService::READS_INDICATOR_WORDS;
    constexpr uint32_t FAST = IMeterDataService::READS_FAST_METER_WORDS;
    std::vector<std::string> journal;
    JournalSubscriber list("channel list", journal, clock, false, 0);
    JournalSubscriber devices("device list", journal, clock, false, INDICATOR);
    JournalSubscriber meters("meter page", journal, clock, false, FAST);
    const struct {
        const char* views;
        std::vector<JournalSubscriber*> subscribers;
        uint32_t words;
    } cases[] = {
        {"a view reading none", {&list}, 0},
        {"one reading the indicator words beside it", {&list, &devices}, INDICATOR},
        {"and one reading the fast meter words", {&list, &devices, &meters}, INDICATOR | FAST},
        {"the first view alone again", {&list}, 0},
        {"no subscriber", {}, 0},
        {"the fast meter words alone", {&meters}, FAST},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.views);
        startAndStopWith(c.subscribers);
        ASSERT_FALSE(network.wordsRead.empty());
        EXPECT_EQ(network.wordsRead.back(), std::make_pair(network.nextSetNumber, c.words));
        EXPECT_EQ(network.clears, 1) << "the set is kept";
    }
}

TEST_F(PollEngineTest, AStartTakesUpTheSetOfTheLastWhileItGathersTheSameAddresses)
{
    struct Change {
        const char* what;
        std::function<void(FakeMeterNetwork&)> apply;
        bool newSet;
    };
    const Change changes[] = {
        {"nothing changed", [](FakeMeterNetwork&) {}, false},
        {"a channel added", [](FakeMeterNetwork& n) { n.tree[0x08000000u][0x08020000u].push_back(0x08020800u); }, true},
        {"the same again", [](FakeMeterNetwork&) {}, false},
        {"a group added", [](FakeMeterNetwork& n) { n.groups.push_back(0x00020800u); }, false},
        {"a group removed", [](FakeMeterNetwork& n) { n.groups.erase(n.groups.begin()); }, false},
        {"a channel moved to another device", [](FakeMeterNetwork& n) {
             n.tree[0x04000000u][0x04040000u].push_back(0x04040800u);
             n.tree[0x08000000u][0x08020000u].pop_back();
         }, true},
    };
    std::vector<std::string> journal;
    JournalSubscriber view("view", journal, clock);
    ASSERT_TRUE(engine.subscribe(&view));
    ASSERT_TRUE(engine.start());
    size_t pauses = 1;
    pause.awaitPauses(pauses);
    engine.stop();
    uint32_t servedSet = network.nextSetNumber;
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        const int clearsBefore = network.clears;
        const size_t createdBefore = network.createdChannels.size();
        ++network.nextSetNumber;
        change.apply(network);
        ASSERT_TRUE(engine.start());
        pause.awaitPauses(++pauses);
        engine.stop();
        if (change.newSet) servedSet = network.nextSetNumber;
        EXPECT_EQ(network.clears, clearsBefore + (change.newSet ? 1 : 0));
        EXPECT_EQ(network.createdChannels.size() > createdBefore, change.newSet);
        EXPECT_EQ(view.seenSet, servedSet) << "the subscriber is served the set in use";
        EXPECT_EQ(network.setGroups, network.groups);
    }
    EXPECT_TRUE(network.deletedSets.empty());
}

TEST_F(PollEngineTest, EveryoneGetsTheDataBeforeAnyCycleEnds)
{
    std::vector<std::string> journal;
    JournalSubscriber first("first", journal, clock);
    JournalSubscriber second("second", journal, clock);
    ASSERT_TRUE(engine.subscribe(&first));
    ASSERT_TRUE(engine.subscribe(&second));
    ASSERT_TRUE(engine.subscribe(&first));  // no duplicate
    ASSERT_TRUE(engine.start());
    pause.awaitPauses(1);
    engine.stop();
    EXPECT_EQ(journal, (std::vector<std::string>{"first data", "second data", "first cycle", "second cycle"}));
    EXPECT_EQ(first.seenSet, 7u);
    EXPECT_GE(network.refreshes.load(), 1);
}

TEST_F(PollEngineTest, PauseIsThePeriodLessTheCycleAndTakesUpNewRates)
{
    std::vector<std::string> journal;
    JournalSubscriber slow("slow", journal, clock);
    ASSERT_TRUE(engine.subscribe(&slow));
    slow.cycleCost = 10;
    ASSERT_TRUE(engine.start());
    pause.awaitPauses(1);
    slow.cycleCost = 50;  // longer than the period: no pause at all
    pause.release();
    pause.awaitPauses(2);
    slow.cycleCost = 0;
    engine.setRate(50);
    pause.release();
    const std::vector<uint32_t> pauses = pause.awaitPauses(3);
    engine.stop();
    EXPECT_EQ(pauses, (std::vector<uint32_t>{28, 0, 19}));
}

TEST_F(PollEngineTest, SetRatePassesEveryRateUnchanged)
{
    for (unsigned rate : {0u, 25u, 100u, 101u, 1000u}) {
        SCOPED_TRACE(rate);
        network.meterModes.clear();
        engine.setRate(rate);
        EXPECT_EQ(engine.getRate(), rate);
        const int mode = static_cast<int>(rate);
        EXPECT_EQ(network.meterModes, (std::vector<std::pair<uint32_t, int>>{{0x04000000u, mode}, {0x08000000u, mode}}));
    }
}

TEST_F(PollEngineTest, AStopWhileTheBridgesAreAskedTheRateEndsTheAskingAfterTheBridgeBeingAsked)
{
    // Every bridge's answer takes a round trip: a stop (each view switch online begins with one)
    // waits for the answer in flight only, not for the bridges still to be asked.
    network.tree[0x0C000000u] = {{0x0C020000u, {0x0C020400u}}};
    std::promise<void> asking;
    std::atomic<bool> asked{false};
    network.whileAskingMode = [&](const tagPROP_ADDR_BF&) {
        if (!asked.exchange(true)) asking.set_value();
        pause.awaitWake();
    };
    ASSERT_TRUE(engine.start());
    ASSERT_EQ(asking.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_TRUE(engine.stop());
    EXPECT_EQ(network.meterModes, (std::vector<std::pair<uint32_t, int>>{{0x04000000u, 25}}));
    EXPECT_TRUE(pause.awaitPauses(0).empty()) << "no cycle after the stop";
}


// The poll engine over the drivers' meter-data service, its bridge's buffer fed with hand-made
// records: a bridge of two amplifiers of two channels, which goes offline as the bridge node
// does (its buffer emptied, its topology forgotten) and may come back.
class PollEngineMeterDataTest : public ::testing::Test {
protected:
    // The network service as the poll engine reaches the meter-data service through it.
    class MeterNetwork : public nettest::CIdleServices {
    public:
        explicit MeterNetwork(CMeterDataService& service) : m_service(service) {}
        IMeterDataService* getMeterDataService() override { return &m_service; }
        bool getBridges(AddressList& list, const PA&) override
        {
            list.resize(0);
            list.push_back(makeBridgeAddr(kBridge));
            return true;
        }
        bool getDevices(AddressList& list, const PA& bridge) override
        {
            list.resize(0);
            for (uint32_t d = 1; d <= kDevices; ++d) list.push_back(withDevice(bridge, d));
            return true;
        }
        bool getChannels(AddressList& list, const PA& device) override
        {
            list.resize(0);
            for (uint32_t c = 1; c <= kChannels; ++c) list.push_back(withChannel(device, c));
            return true;
        }
        bool setMeterDataMode(const PA&, int) override { return true; }
        void clearMeterSets() override
        {
            for (uint32_t set : m_sets) m_service.deleteSet(set);
            m_sets.clear();
        }
        void createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                            const CSTLVector<PA>& groups) override
        {
            m_service.createSet(handle, addresses, groups);
            m_sets.push_back(handle.setNumber);
        }
        bool refreshMeterSet(uint32_t set) override { return m_service.refreshSet(set); }
        bool setMeterSetWordsRead(uint32_t set, uint32_t words) override { return m_service.setWordsRead(set, words); }
        bool resetMeterSet(uint32_t set) override { return m_service.resetSet(set); }

    private:
        CMeterDataService& m_service;
        std::vector<uint32_t> m_sets;
    };

    // Reads every record's words each cycle, as the device list reads its rows' indicator words.
    class WordsSubscriber : public IPollSubscriber {
    public:
        using Words = std::vector<std::pair<uint32_t, uint32_t>>;  // fast meter, indicator
        void onPollData(IMeterDataService::CSetHandle* set) override
        {
            std::lock_guard<std::mutex> hold(m_lock);
            Words& cycle = m_cycles.emplace_back();
            for (const IMeterDataService::CMDValue* value : *set->values)
                cycle.emplace_back(value->fastMeterWord, value->indicatorWord);
        }
        void onPollCycle() override {}
        // The words of each cycle since the last call, record by record.
        std::vector<Words> takeCycles()
        {
            std::lock_guard<std::mutex> hold(m_lock);
            return std::exchange(m_cycles, {});
        }

    private:
        std::mutex m_lock;
        std::vector<Words> m_cycles;
    };

    static constexpr uint32_t kBridge = 3;
    static constexpr uint32_t kDevices = 2;
    static constexpr uint32_t kChannels = 2;

    PollEngineMeterDataTest()
    {
        bindTopology();
        EXPECT_TRUE(mds.connectService(&service));
        online.setMode(CAppState::CMode(CAppState::CMode::ONLINE));
        engine.attach(online);
        engine.subscribe(&subscriber);
    }
    ~PollEngineMeterDataTest() override
    {
        engine.stop();
        mds.disconnectService();
    }

    void bindTopology()
    {
        processor.devices.clear();
        for (uint32_t d = 1; d <= kDevices; ++d) processor.bindDevice(kBridge, d, kChannels);
        ++processor.version;
    }
    // Every channel of the bridge with the same words.
    void send(uint16_t fast, uint16_t indicator)
    {
        const metertest::DeviceWords fastWords(kDevices, std::vector<uint16_t>(kChannels, fast));
        const metertest::DeviceWords indicatorWords(kDevices, std::vector<uint16_t>(kChannels, indicator));
        ++sequence;
        const CFastMeterDataMsg fastMsg = metertest::fastMeterMsg(sequence, processor.topologyKey, fastWords);
        mds.putIndicatorData(metertest::indicatorMsg(sequence, processor.topologyKey, indicatorWords), &fastMsg);
    }
    // The bridge node going offline: its buffer emptied, the topology its devices were bound at
    // forgotten.
    void bridgeOffline()
    {
        mds.reset();
        processor.devices.clear();
        ++processor.version;
    }
    // A start, two cycles (the first after a new topology only remaps the bridge's records) and
    // the stop; the words each cycle handed out.
    std::vector<WordsSubscriber::Words> pollTwice()
    {
        EXPECT_TRUE(engine.start());
        pause.awaitPauses(++m_pauses);
        pause.release();
        pause.awaitPauses(++m_pauses);
        engine.stop();
        return subscriber.takeCycles();
    }

    CMeterDataService service;
    metertest::TestProcessor processor;
    CBridgeMDS mds{&processor};
    uint32_t sequence = 0;
    MeterNetwork network{service};
    platform::TestClock clock{0};
    GatedPause pause;
    CAppState online;
    WordsSubscriber subscriber;
    CPollEngine engine{network, clock, &pause};

private:
    size_t m_pauses = 0;
};

TEST_F(PollEngineMeterDataTest, NoWordOfBeforeAStopIsHandedOutAfterItsBridgeLeftOrCameBackSilent)
{
    using I = CChannelIndicatorWord;
    const WordsSubscriber::Words fault(kDevices * kChannels, {metertest::fastWord(I::FAULT, 20), 0x0085});
    const WordsSubscriber::Words healthy(kDevices * kChannels, {metertest::fastWord(0, 7), 0x0001});
    const struct {
        const char* what;
        bool comesBack;
    } cases[] = {
        {"the bridge back, its fault cleared, nothing sent yet", true},
        {"the bridge gone (or another show at the same addresses)", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        send(uint16_t(fault[0].first), uint16_t(fault[0].second));
        ASSERT_EQ(pollTwice().back(), fault) << "the fault shown";

        bridgeOffline();
        if (c.comesBack)
            bindTopology();
        const WordsSubscriber::Words nothing(kDevices * kChannels, {0, 0});
        for (const WordsSubscriber::Words& cycle : pollTwice())
            EXPECT_EQ(cycle, nothing);

        // What the bridge sends afterwards is handed out as ever.
        if (!c.comesBack)
            bindTopology();
        send(uint16_t(healthy[0].first), uint16_t(healthy[0].second));
        EXPECT_EQ(pollTwice().back(), healthy);
    }
}

TEST_F(PollEngineTest, StopEndsAPause)
{
    ASSERT_TRUE(engine.start());
    pause.awaitPauses(1);
    EXPECT_TRUE(engine.stop());  // the gate stays closed: only the wake lets the thread go
    EXPECT_FALSE(engine.isRunning());
    // Stopped, the subscriber list may change again and a new start polls again.
    std::vector<std::string> journal;
    JournalSubscriber again("again", journal, clock);
    EXPECT_TRUE(engine.subscribe(&again));
    ASSERT_TRUE(engine.start());
    pause.awaitPauses(2);
    engine.stop();
    EXPECT_FALSE(journal.empty());
}

} // namespace
