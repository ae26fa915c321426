#pragma once
// A network service for tests of the poll engine: a fixed tree of bridges, devices, channels
// and groups, and a record of the meter-data calls. Thread-safe where the poll thread calls.
#include <atomic>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "VorUzu/model/ISubSysServices.h"
#include "core/STLVector.h"
#include "tests/VorUzu/model/support/IdleServices.h"

namespace doctest {

class FakeMeterNetwork : public nettest::CIdleServices {
public:
    // bridge -> devices -> channels
    std::map<uint32_t, std::map<uint32_t, std::vector<uint32_t>>> tree;
    std::vector<uint32_t> groups;

    std::vector<std::pair<uint32_t, int>> meterModes;
    std::vector<std::thread::id> meterModeThreads;
    std::vector<uint32_t> createdChannels;
    std::vector<uint32_t> createdGroups;
    std::vector<uint32_t> deletedSets;
    std::vector<uint32_t> resetSets;
    // The groups of the set in use, as made and changed since.
    std::vector<uint32_t> setGroups;
    // The words each set was told its readers read, in order.
    std::vector<std::pair<uint32_t, uint32_t>> wordsRead;
    // Runs on the asking thread while a bridge is asked its meter-data mode.
    std::function<void(const PA&)> whileAskingMode;
    int clears = 0;
    std::atomic<int> refreshes{0};
    uint32_t nextSetNumber = 7;


    bool getBridges(AddressList& list, const PA&) override
    {
        list.resize(0);
        for (const auto& bridge : tree) list.push_back(PA(bridge.first));
        return true;
    }
    bool getDevices(AddressList& list, const PA& bridge) override
    {
        list.resize(0);
        for (const auto& device : tree[bridge.raw]) list.push_back(PA(device.first));
        return true;
    }
    bool getChannels(AddressList& list, const PA& device) override
    {
        list.resize(0);
        for (auto& bridge : tree) {
            const auto found = bridge.second.find(device.raw);
            if (found == bridge.second.end()) continue;
            for (uint32_t channel : found->second) list.push_back(PA(channel));
        }
        return true;
    }
    bool getGroups(AddressList& list) override
    {
        list.resize(0);
        for (uint32_t group : groups) list.push_back(PA(group));
        return true;
    }
    bool setMeterDataMode(const PA& bridge, int mode) override
    {
        meterModes.emplace_back(bridge.raw, mode);
        meterModeThreads.push_back(std::this_thread::get_id());
        if (whileAskingMode) whileAskingMode(bridge);
        return true;
    }
    void clearMeterSets() override { ++clears; }
    void createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                        const CSTLVector<PA>& groupAddresses) override
    {
        for (int32_t i = 0; i < addresses.size(); ++i) createdChannels.push_back(addresses[i].raw);
        for (int32_t i = 0; i < groupAddresses.size(); ++i) createdGroups.push_back(groupAddresses[i].raw);
        setGroups.assign(createdGroups.end() - groupAddresses.size(), createdGroups.end());
        handle.setNumber = nextSetNumber;
    }
    bool appendMeterSetGroups(IMeterDataService::CSetHandle&, const CSTLVector<PA>& groupAddresses) override
    {
        for (int32_t i = 0; i < groupAddresses.size(); ++i) setGroups.push_back(groupAddresses[i].raw);
        return true;
    }
    bool removeMeterSetGroups(IMeterDataService::CSetHandle&, const CSTLVector<PA>& groupAddresses) override
    {
        for (int32_t i = 0; i < groupAddresses.size(); ++i) std::erase(setGroups, groupAddresses[i].raw);
        return true;
    }
    bool setMeterSetWordsRead(uint32_t setNumber, uint32_t words) override
    {
        wordsRead.emplace_back(setNumber, words);
        return true;
    }
    bool refreshMeterSet(uint32_t) override
    {
        ++refreshes;
        return false;  // a busy network: subscribers are served all the same
    }
    bool resetMeterSet(uint32_t setNumber) override
    {
        resetSets.push_back(setNumber);
        return true;
    }
    bool deleteMeterSet(uint32_t setNumber) override
    {
        deletedSets.push_back(setNumber);
        return true;
    }
};

} // namespace doctest
