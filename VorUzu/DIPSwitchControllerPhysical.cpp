/*
 * Takes the switch bytes read from an amplifier, decodes them into the held set and passes the
 * bridged flags on to the channels. In update the set, the generation and both flags change under
 * one lock, and the channels are written from a copy once it is released. The flags can be asked
 * for without the lock.
 */
#include "VorUzu/DIPSwitchControllerPhysical.h"

#include <mutex>

#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/PropAddr.h"

template <class TSwitches>
CPhysicalDIPSwitchesCtrl<TSwitches>::CPhysicalDIPSwitchesCtrl(IDevice& device, unsigned channelCount, int devType)
    : m_switches(channelCount, devType), m_device(device)
{
}

template <class TSwitches>
void CPhysicalDIPSwitchesCtrl<TSwitches>::raiseShared()
{
    if (m_pAlsoRaised)
        m_pAlsoRaised->fetch_add(1, std::memory_order_release);
}

template <class TSwitches>
bool CPhysicalDIPSwitchesCtrl<TSwitches>::isKnown()
{
    return m_bKnown.load(std::memory_order_acquire);
}

template <class TSwitches>
bool CPhysicalDIPSwitchesCtrl<TSwitches>::isChanged()
{
    return m_bChanged.load(std::memory_order_acquire);
}

template <class TSwitches>
bool CPhysicalDIPSwitchesCtrl<TSwitches>::update(const CSTLVector<unsigned char>& bytes)
{
    // The decoder gets a bare pointer without a length, so the count must be checked first.
    if (static_cast<std::size_t>(bytes.size()) != SWITCH_BYTES)
        return false;
    const TSwitches decoded = [&] {
        std::lock_guard<CGenericMutex> guard(m_mutex);
        m_switches.decodeSwitchBytes(bytes.data());
        m_nGeneration.fetch_add(1, std::memory_order_release);
        m_bKnown = true;
        m_bChanged = true;
        // Raised last, so that a reader who sees this count moved finds the set, generation and
        // flags already updated.
        raiseShared();
        return m_switches;
    }();
    CSTLVector<IChannel*> channels;
    m_device.getChannels(channels);
    // Channels count from 1, the list from 0: entry 0 gets the flag of channel 1.
    for (int32_t i = 0; i < channels.size(); ++i) {
        if (channels[i])
            channels[i]->setProperty(I_BRIDGE_PHYS, decoded.getBridged(static_cast<unsigned>(i + 1)));
    }
    return true;
}

template <class TSwitches>
void CPhysicalDIPSwitchesCtrl<TSwitches>::clearChanged()
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    m_bChanged = false;
    // The set is unchanged, so its own generation stays; only the shared count tells of the
    // cleared flag.
    raiseShared();
}

template <class TSwitches>
TSwitches CPhysicalDIPSwitchesCtrl<TSwitches>::getDIPSwitches()
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    return m_switches;
}

template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP38>;
template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP34>;
template class CPhysicalDIPSwitchesCtrl<CDIPSwitchesP1>;
