#pragma once
// The DIP-switch settings last read from an amplifier, behind a lock, with the bridged flag of
// each channel pair mirrored into the channels' physical-bridged property (I_BRIDGE_PHYS).
// Known once switch bytes have been taken; changed from every take until the owner clears it.
// Every take counts as a new generation of the set, so that what is derived from it (the
// comparison with the configured set, on every meter record) is recomputed only then.
//
// The channel properties are written after the lock is released, so their notifications never
// run under it.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "VorUzu/DIPSwitchControllerPlatform.h"
#include "core/GenericMutex.h"
#include "core/STLVector.h"

class IDevice;

template <class TSwitches>
class CPhysicalDIPSwitchesCtrl {
public:
    static constexpr std::size_t SWITCH_BYTES = DIPSwitchPlatform<TSwitches>::SWITCH_BYTES;

    // The set is built for the device's channel count and model type code; the device outlives
    // the controller.
    CPhysicalDIPSwitchesCtrl(IDevice& device, unsigned channelCount, int devType);
    virtual ~CPhysicalDIPSwitchesCtrl() = default;
    CPhysicalDIPSwitchesCtrl(const CPhysicalDIPSwitchesCtrl&) = delete;
    CPhysicalDIPSwitchesCtrl& operator=(const CPhysicalDIPSwitchesCtrl&) = delete;

    virtual bool isKnown();
    virtual bool isChanged();

    // Takes the switch bytes read from the amplifier; false, and nothing changed, when their
    // count is not the platform's.
    bool update(const CSTLVector<unsigned char>& bytes);
    // Clears the changed flag; known stays.
    void clearChanged();
    TSwitches getDIPSwitches();
    // Starts at 1; a set copied after reading it is that generation or a later one.
    uint64_t getGeneration() const { return m_nGeneration.load(std::memory_order_acquire); }
    // A count that is raised with every generation and every clearing of the changed flag as
    // well, after the change: the device keeps one for both of its sets where its decoding
    // reads it anyway. Set before the controller is shared; null raises none.
    void raiseAlso(std::atomic<uint64_t>* count) { m_pAlsoRaised = count; }

private:
    // Under m_mutex, after the change.
    void raiseShared();

    // The flags and the generation are written under m_mutex, like the set, and read without
    // it: the decoding asks for them whenever the device's count of switch changes moved.
    CGenericMutex m_mutex;
    std::atomic<bool> m_bKnown{false};
    std::atomic<bool> m_bChanged{false};
    std::atomic<uint64_t> m_nGeneration{1};
    TSwitches m_switches;
    IDevice& m_device;
    std::atomic<uint64_t>* m_pAlsoRaised = nullptr;
};

extern template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP38>;
extern template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP34>;
extern template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP1>;

using CPhysicalDIPSwitchesP38Ctrl = CPhysicalDIPSwitchesCtrl<CDIPSwitchesP38>;
using CPhysicalDIPSwitchesP34Ctrl = CPhysicalDIPSwitchesCtrl<CDIPSwitchesP34>;
using CPhysicalDIPSwitchesP1Ctrl = CPhysicalDIPSwitchesCtrl<CDIPSwitchesP1>;
