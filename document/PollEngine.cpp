#include "document/PollEngine.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "VorUzu/model/ISubSysServices.h"
#include "core/STLVector.h"
#include "core/Trace.h"
#include "document/AppState.h"
#include "document/IPollSubscriber.h"

CPollEngine::CPollEngine(ISubSysServices& network, platform::IClock& clock, IPause* pause)
    : m_network(network), m_clock(clock), m_pause(pause ? *pause : m_ownPause)
{
}

CPollEngine::~CPollEngine()
{
    stop();
}

void CPollEngine::attach(const CAppState& state)
{
    m_pState = &state;
}

uint32_t CPollEngine::periodFor(unsigned rate)
{
    return static_cast<uint32_t>(std::min<uint64_t>(LONGEST_PERIOD_MS, 1000u / (uint64_t{rate} + 1u)));
}

bool CPollEngine::isOffline() const
{
    return m_pState == nullptr || m_pState->getMode().getValue() != CAppState::CMode::ONLINE;
}

bool CPollEngine::start()
{
    if (isOffline()) return true;
    std::lock_guard<CGenericMutex> guard(*this);
    if (m_bHeld) return true;
    if (m_hThread != INVALID_THREAD_HANDLE) return false;
    const bool prepared = prepare();
    m_bKeepRunning = prepared;
    if (!prepared) return false;
    m_bRunning = true;
    m_hThread = startThread(&CPollEngine::threadMain, 0, this, THREAD_LEVEL_NORMAL, "Poll");
    if (m_hThread == INVALID_THREAD_HANDLE) {
        m_bRunning = false;
        m_bKeepRunning = false;
        return false;
    }
    return true;
}

bool CPollEngine::stop()
{
    std::lock_guard<CGenericMutex> guard(*this);
    if (m_hThread == INVALID_THREAD_HANDLE) return true;
    m_bKeepRunning = false;
    m_pause.wake();
    joinThread(m_hThread);
    m_hThread = INVALID_THREAD_HANDLE;
    m_bRunning = false;
    // The set is kept for the next start, but nothing it holds outlives the stop: the words of
    // a bridge gone meanwhile (offline, or another show at the same addresses) would be handed
    // out for good, and those of one back online as its present data until it first sends.
    if (m_bHasSet)
        m_network.resetMeterSet(m_set.setNumber);
    return true;
}

void CPollEngine::hold(bool held)
{
    std::lock_guard<CGenericMutex> guard(*this);
    m_bHeld = held;
    if (held)
        stop();
}

bool CPollEngine::listMayChange(const char* change) const
{
    if (m_hThread == INVALID_THREAD_HANDLE) return true;
    traceFault("poll engine: %s refused while polling runs", change);
    return false;
}

bool CPollEngine::subscribe(IPollSubscriber* subscriber)
{
    std::lock_guard<CGenericMutex> guard(*this);
    if (!listMayChange("subscribe")) return false;
    if (std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) == m_subscribers.end())
        m_subscribers.push_back(subscriber);
    return true;
}

bool CPollEngine::unsubscribe(IPollSubscriber* subscriber)
{
    std::lock_guard<CGenericMutex> guard(*this);
    if (!listMayChange("unsubscribe")) return false;
    const auto found = std::find(m_subscribers.begin(), m_subscribers.end(), subscriber);
    if (found != m_subscribers.end()) m_subscribers.erase(found);
    return true;
}

bool CPollEngine::isSubscribed(const IPollSubscriber* subscriber)
{
    std::lock_guard<CGenericMutex> guard(*this);
    return std::find(m_subscribers.begin(), m_subscribers.end(), subscriber) != m_subscribers.end();
}

bool CPollEngine::clearSubscribers()
{
    std::lock_guard<CGenericMutex> guard(*this);
    if (!listMayChange("clearSubscribers")) return false;
    m_subscribers.clear();
    return true;
}

void CPollEngine::setRate(unsigned rate)
{
    std::lock_guard<std::mutex> telling(m_tellingRate);
    m_rate = rate;
    CSTLVector<tagPROP_ADDR_BF> bridges;
    m_network.getBridges(bridges, PA_ROOT);
    for (int32_t i = 0; i < bridges.size(); ++i)
        m_network.setMeterDataMode(bridges[i], static_cast<int>(rate));
}

unsigned CPollEngine::getRate()
{
    return m_rate;
}

bool CPollEngine::prepare()
{
    CSTLVector<tagPROP_ADDR_BF> groups;
    CSTLVector<tagPROP_ADDR_BF> channels;
    CSTLVector<tagPROP_ADDR_BF>& bridges = m_bridgesToTell;
    CSTLVector<tagPROP_ADDR_BF> devices;
    CSTLVector<tagPROP_ADDR_BF> deviceChannels;
    // The lists are gathered under one hold of the tree lock: each listing takes it again
    // without waiting, where thousands of separate takings would each queue behind the
    // service's threads while the network runs.
    std::unique_lock<ISubSysServices> tree(m_network);
    // A group's summary is a walk over its members every cycle: the groups are gathered only
    // while a subscriber reads their summaries. Without them, bridges without devices leave
    // nothing to poll, and start says so as for an empty configuration.
    if (std::any_of(m_subscribers.begin(), m_subscribers.end(),
                    [](const IPollSubscriber* subscriber) { return subscriber->readsGroupSummaries(); }))
        m_network.getGroups(groups);
    m_network.getBridges(bridges, PA_ROOT);
    for (int32_t b = 0; b < bridges.size(); ++b) {
        devices.resize(0);
        m_network.getDevices(devices, bridges[b]);
        for (int32_t d = 0; d < devices.size(); ++d) {
            deviceChannels.resize(0);
            m_network.getChannels(deviceChannels, devices[d]);
            for (int32_t c = 0; c < deviceChannels.size(); ++c) channels.push_back(deviceChannels[c]);
        }
    }
    tree.unlock();
    if (channels.size() == 0 && groups.size() == 0) return false;
    if (!m_bHasSet || !channels.isEqual(m_setChannels) || !(groups.isEqual(m_setGroups) || regroupSet(groups))) {
        m_network.clearMeterSets();
        m_network.createMeterSet(m_set, channels, groups);
        m_setChannels.assign(channels);
        m_setGroups.assign(groups);
        m_bHasSet = true;
    }
    // Copying the words is nearly all of a refresh: the set copies only those some subscriber
    // reads. A kept set may come from a view whose subscribers read other words.
    uint32_t words = 0;
    for (const IPollSubscriber* subscriber : m_subscribers) words |= subscriber->wordsRead();
    m_network.setMeterSetWordsRead(m_set.setNumber, words);
    return true;
}

bool CPollEngine::regroupSet(const CSTLVector<tagPROP_ADDR_BF>& groups)
{
    if (m_setGroups.size() != 0 && !m_network.removeMeterSetGroups(m_set, m_setGroups)) return false;
    m_setGroups.resize(0);
    if (groups.size() != 0 && !m_network.appendMeterSetGroups(m_set, groups)) return false;
    m_setGroups.assign(groups);
    return true;
}

unsigned CPollEngine::threadMain(void* self)
{
    static_cast<CPollEngine*>(self)->pollLoop();
    return 0;
}

void CPollEngine::tellBridgesTheRate()
{
    std::lock_guard<std::mutex> telling(m_tellingRate);
    // A bridge told rate 0 would send nothing at all; it gets the slowest rate instead.
    const int mode = std::max(1, static_cast<int>(m_rate.load()));
    for (int32_t b = 0; b < m_bridgesToTell.size() && m_bKeepRunning; ++b)
        m_network.setMeterDataMode(m_bridgesToTell[b], mode);
}

void CPollEngine::pollLoop()
{
    // Told here and not by start, whose caller would wait for every bridge's answer.
    tellBridgesTheRate();
    unsigned cycleRate = m_rate;
    uint32_t period = periodFor(cycleRate);
    while (m_bKeepRunning) {
        if (m_rate != cycleRate) {
            cycleRate = m_rate;
            period = periodFor(cycleRate);
        }
        const uint32_t cycleStart = m_clock.tickCount();
        // Subscribers are served also when the refresh found the network busy: they show
        // the last data they had.
        m_network.refreshMeterSet(m_set.setNumber);
        for (IPollSubscriber* subscriber : m_subscribers) {
            if (!m_bKeepRunning) break;
            subscriber->onPollData(&m_set);
        }
        for (IPollSubscriber* subscriber : m_subscribers) {
            if (!m_bKeepRunning) break;
            subscriber->onPollCycle();
            std::this_thread::yield();
        }
        if (!m_bKeepRunning) break;
        const uint32_t elapsed = platform::ticksSince(cycleStart, m_clock.tickCount());
        m_pause.pause(period - std::min(period, elapsed));
    }
}

void CPollEngine::CConditionPause::pause(uint32_t ms)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_woken.wait_for(lock, std::chrono::milliseconds(ms), [this] { return m_bWoken; });
    m_bWoken = false;
}

void CPollEngine::CConditionPause::wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
    }
    m_woken.notify_all();
}
