#pragma once
// What the benchmarks of a poll cycle share: bridges that put records into their meter-data
// suppliers as their connections would (without sockets), a network service that gives the
// poll engine the configuration's lists and the meter-data service, and a pause that lets the
// poll engine's own thread run one cycle at a time and reports that cycle's CPU time.
#include <condition_variable>
#include <cstdint>
#include <mutex>

#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/model/ISubSysServices.h"
#include "benchmarks/VorUzu/comm/support/BenchProcessor.h"
#include "benchmarks/core/support/CpuTime.h"
#include "core/STLVector.h"
#include "document/PollEngine.h"
#include "tests/VorUzu/model/support/IdleServices.h"

namespace pollfeed {

// One bridge of `devices` amplifiers of `channels` channels: its supplier and a few variants
// of its records, so that values change from cycle to cycle. In the indicator record of
// variant v every device carries bytes v, 0xF0, 0x50 at 4 to 6; in the fast meter record
// bytes that differ by device and variant. Decode writes the channels' words from them.
template <class Decode>
struct FedBridge {
    static constexpr uint32_t VARIANTS = 4;
    benchsupport::BenchProcessor<Decode> processor;
    CBridgeMDS mds{&processor};
    CIndicatorDataMsg indicator[VARIANTS];
    CFastMeterDataMsg fast[VARIANTS];

    FedBridge(uint32_t number, uint32_t devices, uint32_t channels)
        : processor(number, devices, channels, 0x5000 + number)
    {
        for (uint32_t v = 0; v < VARIANTS; ++v) {
            for (CMeterRecordsMsg* m :
                 {static_cast<CMeterRecordsMsg*>(&indicator[v]), static_cast<CMeterRecordsMsg*>(&fast[v])}) {
                m->setSeqNr(v + 1);
                m->setTopologyKey(0x5000 + number);
                m->getRecords().resize(static_cast<int32_t>(devices));
            }
            for (uint32_t d = 0; d < devices; ++d) {
                uint8_t* f = fast[v].getRecords().getRecord(static_cast<int32_t>(d));
                f[4] = uint8_t(d + v), f[5] = uint8_t(d * 3 + v), f[6] = uint8_t(d * 7 + v);
                uint8_t* i = indicator[v].getRecords().getRecord(static_cast<int32_t>(d));
                i[4] = uint8_t(v), i[5] = 0xF0, i[6] = 0x50;
            }
        }
    }
    void send(uint32_t cycle) { mds.putIndicatorData(indicator[cycle % VARIANTS], &fast[cycle % VARIANTS]); }
};

// The network service as the poll engine uses it: bridges 1 to `bridges`, each of `devices`
// devices of `channels` channels, the groups given (none until given), and the meter-data
// service.
class FedNetwork : public nettest::CIdleServices {
public:
    FedNetwork(CMeterDataService& service, uint32_t bridges, uint32_t devices, uint32_t channels)
        : m_service(service), m_bridges(bridges), m_devices(devices), m_channels(channels)
    {
    }

    IMeterDataService* getMeterDataService() override { return &m_service; }

    bool getBridges(AddressList& list, const PA&) override
    {
        list.resize(0);
        for (uint32_t b = 1; b <= m_bridges; ++b) list.push_back(makeBridgeAddr(b));
        return true;
    }
    bool getDevices(AddressList& list, const PA& bridge) override
    {
        list.resize(0);
        for (uint32_t d = 1; d <= m_devices; ++d) list.push_back(withDevice(bridge, d));
        return true;
    }
    bool getChannels(AddressList& list, const PA& device) override
    {
        list.resize(0);
        for (uint32_t c = 1; c <= m_channels; ++c) list.push_back(withChannel(device, c));
        return true;
    }
    bool getGroups(AddressList& list) override
    {
        list = m_groups;
        return true;
    }
    // The groups' summaries come from their concentrators, registered with the service.
    void setGroups(const CSTLVector<PA>& groups) { m_groups.assign(groups); }
    bool setMeterDataMode(const PA&, int) override { return true; }
    void createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                        const CSTLVector<PA>& groups) override
    {
        m_service.createSet(handle, addresses, groups);
    }
    bool refreshMeterSet(uint32_t setNumber) override { return m_service.refreshSet(setNumber); }
    bool setMeterSetWordsRead(uint32_t setNumber, uint32_t words) override
    {
        return m_service.setWordsRead(setNumber, words);
    }
    bool resetMeterSet(uint32_t setNumber) override { return m_service.resetSet(setNumber); }
    bool deleteMeterSet(uint32_t setNumber) override { return m_service.deleteSet(setNumber); }

private:
    CMeterDataService& m_service;
    uint32_t m_bridges;
    uint32_t m_devices;
    uint32_t m_channels;
    CSTLVector<PA> m_groups;
};

// Runs one poll cycle per go: the poll thread's CPU time of each cycle is taken when it pauses.
class CyclePause : public CPollEngine::IPause {
public:
    void pause(uint32_t) override
    {
        const double now = benchsupport::threadSeconds();
        std::unique_lock<std::mutex> lock(m_mutex);
        m_lastCycleSeconds = now - m_pauseEnd;
        ++m_cycles;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_bGo || m_bWoken; });
        m_bGo = false;
        m_bWoken = false;
        lock.unlock();
        m_pauseEnd = benchsupport::threadSeconds();
    }
    void wake() override
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
        m_changed.notify_all();
    }
    // Waits for the first cycle's pause.
    void awaitCycles(uint64_t count)
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [&] { return m_cycles >= count; });
    }
    // Lets one cycle run and returns its CPU time on the poll thread.
    double runCycle()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        const uint64_t target = m_cycles + 1;
        m_bGo = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return m_cycles >= target; });
        return m_lastCycleSeconds;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    uint64_t m_cycles = 0;
    bool m_bGo = false;
    bool m_bWoken = false;
    double m_pauseEnd = 0;  // the poll thread's own
    double m_lastCycleSeconds = 0;
};

} // namespace pollfeed
