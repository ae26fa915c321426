/*
 * Holds the configured switches of an amplifier and carries changes between them and the channels.
 * A new set enters through setDIPSwitches, which stores it under m_mutex, releases the lock and
 * then writes I_BRIDGE on the channels. A flag changed on a channel arrives in onPropertyChanged,
 * which puts it into the set. Loading fills the set from a node and writes no channel property.
 * Each path that changes the set raises the generation before it gives up the lock.
 */
#include "VorUzu/DIPSwitchControllerConfigured.h"

#include <algorithm>
#include <mutex>
#include <optional>

#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"

namespace {

// Bits 31-17: the bridge and device part of an address.
constexpr uint32_t kBridgeAndDeviceBits = tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK;

} // namespace

template <class TSwitches>
CConfiguredDIPSwitchesCtrl<TSwitches>::CConfiguredDIPSwitchesCtrl(IRoot* root, IDevice& device,
                                                                  unsigned channelCount, int devType)
    : m_switches(channelCount, devType), m_pRoot(root), m_device(device)
{
}

template <class TSwitches>
CConfiguredDIPSwitchesCtrl<TSwitches>::~CConfiguredDIPSwitchesCtrl()
{
    unsubscribe();
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::raiseGeneration()
{
    // The release order pairs with the acquire in getGeneration; the shared count comes second, so
    // whoever sees it moved also finds the new generation.
    m_nGeneration.fetch_add(1, std::memory_order_release);
    if (m_pAlsoRaised)
        m_pAlsoRaised->fetch_add(1, std::memory_order_release);
}

template <class TSwitches>
bool CConfiguredDIPSwitchesCtrl<TSwitches>::subscribe()
{
    const tagPROP_ADDR_BF device = m_device.getNodeAddr();
    if (!m_pRoot || m_bSubscribed || device == PA_NONE)
        return false;
    // A device with fewer channels than the platform pairs listens only to those it has: 2
    // channels on a platform with 4 paired ones give 2 subscriptions.
    const unsigned paired = std::min(m_switches.getChannelCount(), DIPSwitchPlatform<TSwitches>::PAIRED_CHANNELS);
    // The call stands left of the ||, as the other way round the first success would skip the
    // remaining channels. One success is enough to count as subscribed.
    for (unsigned channel = 1; channel <= paired; ++channel)
        m_bSubscribed = m_pRoot->subscribe(this, PA_ROOT, makePA(withChannel(device, channel), I_BRIDGE)) || m_bSubscribed;
    return m_bSubscribed;
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::unsubscribe()
{
    if (m_bSubscribed && m_pRoot)
        m_pRoot->unsubscribe(this, PA_ROOT);
    m_bSubscribed = false;
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t)
{
    if (address.propIndex() != I_BRIDGE || !m_pRoot)
        return;
    const tagPROP_ADDR_BF device = m_device.getNodeAddr();
    if (device == PA_NONE || (address.raw & kBridgeAndDeviceBits) != (device.raw & kBridgeAndDeviceBits))
        return;
    const unsigned channel = address.channel();
    if (channel < 1 || channel > DIPSwitchPlatform<TSwitches>::PAIRED_CHANNELS)
        return;
    // The notification carries only the address, so the flag is read from the channel's node,
    // before the lock is taken.
    IUcaContainer* node = m_pRoot->findNode(address.nodeAddr());
    bool bridged = false;
    if (!node || !node->getProperty(I_BRIDGE, bridged))
        return;
    // Both halves lead to the odd channel: 3 stays 3, and 4 becomes 4 - 1 = 3.
    const unsigned firstOfPair = channel - (channel - 1) % 2;
    std::lock_guard<CGenericMutex> guard(m_mutex);
    m_switches.setBridged(bridged, firstOfPair);
    raiseGeneration();
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::load(INode& node)
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    m_switches.load(node);
    raiseGeneration();
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::save(INode& node)
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    m_switches.save(node);
}

template <class TSwitches>
void CConfiguredDIPSwitchesCtrl<TSwitches>::setDIPSwitches(const TSwitches& switches)
{
    // The stored set (it keeps its own channel count), or none when nothing changed.
    const std::optional<TSwitches> stored = [&]() -> std::optional<TSwitches> {
        // Comparing, storing and copying share one lock, so the copy written to the channels below
        // is the set stored here.
        std::lock_guard<CGenericMutex> guard(m_mutex);
        if (m_switches == switches)
            return std::nullopt;
        m_switches = switches;
        raiseGeneration();
        return m_switches;
    }();
    if (!stored)
        return;
    // Written without the lock: the notifications come back into onPropertyChanged.
    const TSwitches& held = *stored;
    CSTLVector<IChannel*> channels;
    m_device.getChannels(channels);
    for (unsigned n = 1; n <= held.getChannelCount(); ++n) {
        // The device may list fewer channels than the set holds, or null entries; those are
        // skipped.
        if (n <= static_cast<unsigned>(channels.size()) && channels[static_cast<int32_t>(n - 1)])
            channels[static_cast<int32_t>(n - 1)]->setProperty(I_BRIDGE, held.getBridged(n));
    }
    if (m_pRoot)
        m_pRoot->setProperty(I_CFG_CHANGED, true);
}

template <class TSwitches>
TSwitches CConfiguredDIPSwitchesCtrl<TSwitches>::getDIPSwitches()
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    return m_switches;
}

// The member bodies are visible only here, so another platform needs a line here and an extern one
// in the header.
template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP38>;
template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP34>;
template class CConfiguredDIPSwitchesCtrl<CDIPSwitchesP1>;
