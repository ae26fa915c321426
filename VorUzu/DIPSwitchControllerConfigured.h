#pragma once
// The DIP-switch settings of an amplifier as the configuration holds them, behind a lock, with
// the bridged flag of each channel pair mirrored into the channels' configured-bridged
// property (I_BRIDGE). Both directions are kept in step: a new switch set writes the property
// of every channel, and a user who ticks one channel's property sets its pair in the switches.
//
// Every change of the set (a new set, a pair's bridged flag, a load) counts as a new generation,
// so that what is derived from it (the comparison with the physical set, on every meter record)
// is recomputed only then.
//
// Channel and root properties are written after the lock is released: their notifications come
// back into onPropertyChanged, which takes the lock again.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "VorUzu/DIPSwitchControllerPlatform.h"
#include "VorUzu/model/IUcaChangeNotify.h"
#include "core/GenericMutex.h"

class IDevice;
class INode;
class IRoot;

template <class TSwitches>
class CConfiguredDIPSwitchesCtrl : public IUcaChangeNotify {
public:
    // The set is built for the device's channel count and model type code; root and device
    // outlive the controller.
    CConfiguredDIPSwitchesCtrl(IRoot* root, IDevice& device, unsigned channelCount, int devType);
    // Unsubscribes when subscribed.
    ~CConfiguredDIPSwitchesCtrl() override;
    CConfiguredDIPSwitchesCtrl(const CConfiguredDIPSwitchesCtrl&) = delete;
    CConfiguredDIPSwitchesCtrl& operator=(const CConfiguredDIPSwitchesCtrl&) = delete;

    // Listens to the bridged flags (I_BRIDGE) of the device's paired channels and to nothing
    // else, in the tree-wide order of listeners: the device must be registered, as its address
    // names the channels. False when it is not, or when already subscribed. The device
    // subscribes on registration and unsubscribes when it leaves the tree, so that a network of
    // thousands of amplifiers does not call every controller on every change.
    bool subscribe();
    void unsubscribe();

    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;
    void onNodeAdded(const tagPROP_ADDR_BF&) override {}
    void onNodeRemoved(const tagPROP_ADDR_BF&) override {}

    // The switch set's own part of the configuration file.
    void load(INode& node);
    void save(INode& node);

    // A set that differs from the held one is stored; then every channel's I_BRIDGE follows it
    // and the configuration counts as changed. An equal set changes nothing.
    void setDIPSwitches(const TSwitches& switches);
    TSwitches getDIPSwitches();
    // Starts at 1; a set copied after reading it is that generation or a later one.
    uint64_t getGeneration() const { return m_nGeneration.load(std::memory_order_acquire); }
    // A count that is raised with every generation as well, after the set changed: the device
    // keeps one for both of its sets where its decoding reads it anyway. Set before the
    // controller is shared; null raises none.
    void raiseAlso(std::atomic<uint64_t>* count) { m_pAlsoRaised = count; }

private:
    // Under m_mutex, after the set changed.
    void raiseGeneration();

    CGenericMutex m_mutex;
    std::atomic<uint64_t> m_nGeneration{1};  // raised under m_mutex
    TSwitches m_switches;  // under m_mutex
    IRoot* m_pRoot;
    IDevice& m_device;
    bool m_bSubscribed = false;
    std::atomic<uint64_t>* m_pAlsoRaised = nullptr;
};

extern template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP38>;
extern template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP34>;
extern template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP1>;

using CConfiguredDIPSwitchesP38Ctrl = CConfiguredDIPSwitchesCtrl<CDIPSwitchesP38>;
using CConfiguredDIPSwitchesP34Ctrl = CConfiguredDIPSwitchesCtrl<CDIPSwitchesP34>;
using CConfiguredDIPSwitchesP1Ctrl = CConfiguredDIPSwitchesCtrl<CDIPSwitchesP1>;
