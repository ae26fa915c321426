/*
 * Carries a platform's two DIP-switch sets, configured and read from the amplifier, through
 * construction, detail-page access, decoding and the configuration file. Bytes read from the
 * amplifier enter through takeSwitchBytes, which updates the physical set and, for the first set
 * after an upload, the configured one too. Live records take another path: lendStatusState places
 * the decoding state in the hub's bytes, decodeLent works on it there, and returnStatusState
 * copies it back. The decoders call back into the device for the switch state, which
 * currentComparison condenses into channel bits.
 */
#include "VorUzu/DevicePlatform.h"

#include "VorUzu/DeviceP1.h"
#include "VorUzu/DeviceP34.h"
#include "VorUzu/DeviceP38.h"
#include "VorUzu/ServiceLock.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "core/Prefetch.h"

#include <new>

template <class TPlatform>
CDevicePlatform<TPlatform>::CDevicePlatform(const CGenDevTypeInfo& type, int deviceNumber)
    : CDeviceCommon(TPlatform::PARAMETERS, type, deviceNumber),
      m_returned{this, CAmpStatusDecoder(TPlatform::layout(), getChannelCount()), {}}
{
    const unsigned channels = getChannelCount();
    auto makeConfigured = [&] {
        m_configured.emplace(getRoot(), *this, channels, type.m_devType);
    };
    auto makePhysical = [&] {
        m_physical.emplace(*this, channels, type.m_devType);
    };
    // Both branches build the same two controllers; only the order differs, and the destructor has
    // to undo it in reverse.
    if (TPlatform::PHYSICAL_FIRST) {
        makePhysical();
        makeConfigured();
    } else {
        makeConfigured();
        makePhysical();
    }
    m_configured->raiseAlso(&switchChanges());
    m_physical->raiseAlso(&switchChanges());
    // Needs both controllers in place: within this constructor the call runs this class's
    // override, which reaches into m_physical.
    resetHistories();
}

template <class TPlatform>
CDevicePlatform<TPlatform>::~CDevicePlatform()
{
    // The controller built last goes first. Left to the members' own destruction, m_physical would
    // always go first, which is wrong when it was also built first. The last reset below then
    // finds m_configured already empty and does nothing.
    if (TPlatform::PHYSICAL_FIRST)
        m_configured.reset();
    m_physical.reset();
    m_configured.reset();
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::onRegistered(const tagPROP_ADDR_BF& address)
{
    m_configured->subscribe();
    CDeviceCommon::onRegistered(address);
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::onUnregistering(const tagPROP_ADDR_BF& address)
{
    // The reverse of onRegistered: the base leaves first, while the configured controller is still
    // subscribed.
    CDeviceCommon::onUnregistering(address);
    m_configured->unsubscribe();
}

// ---- the detail pages' face

template <class TPlatform>
bool CDevicePlatform<TPlatform>::hasPhysicalDIPSwitches()
{
    CServiceTreeLock lock;
    // Follows the changed mark, not isKnown, so after resetHistories a set read earlier no longer
    // counts as present.
    return m_physical->isChanged();
}

template <class TPlatform>
typename CDevicePlatform<TPlatform>::Switches CDevicePlatform<TPlatform>::getPhysicalDIPSwitches()
{
    CServiceTreeLock lock;
    // Returned by value, so the caller's set stays as it was once the lock is released.
    return m_physical->getDIPSwitches();
}

template <class TPlatform>
typename CDevicePlatform<TPlatform>::Switches CDevicePlatform<TPlatform>::getConfiguredDIPSwitches()
{
    CServiceTreeLock lock;
    return m_configured->getDIPSwitches();
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::setConfiguredDIPSwitches(const Switches& switches)
{
    CServiceTreeLock lock;
    m_configured->setDIPSwitches(switches);
}

template <class TPlatform>
typename CDevicePlatform<TPlatform>::Match CDevicePlatform<TPlatform>::getDIPSwitchMatch()
{
    CServiceTreeLock lock;
    // Compares afresh instead of using m_comparison, which belongs to the hub's calls and is not
    // guarded by the tree lock.
    return matchOf(m_configured->getDIPSwitches(), m_physical->getDIPSwitches());
}

template <class TPlatform>
typename CDevicePlatform<TPlatform>::Match CDevicePlatform<TPlatform>::matchOf(const Switches& configured,
                                                                            const Switches& physical) const
{
    Match match(physical.getChannelCount());
    match.compare(configured, physical);
    return match;
}

// ---- the device base's platform part

template <class TPlatform>
bool CDevicePlatform<TPlatform>::takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration)
{
    // Must be read before update, which can itself make the set known; read afterwards, the first
    // set could not be told from a later one.
    const bool knownBefore = m_physical->isKnown();
    if (!m_physical->update(bytes))
        return false;
    // Only the first switches ever read after an upload become the configuration.
    if (intoConfiguration && !knownBefore && m_physical->isKnown()) {
        // A copy, so a platform's adjustment reaches the configuration only and the physical set
        // keeps what the amplifier reported.
        Switches adopted = m_physical->getDIPSwitches();
        TPlatform::adoptPhysical(adopted);
        m_configured->setDIPSwitches(adopted);
    }
    return true;
}

template <class TPlatform>
bool CDevicePlatform<TPlatform>::isPhysicallyBridged(int channel)
{
    // Channels count from 1. Zero and negative numbers answer false here, before the conversion to
    // unsigned would turn -1 into a huge channel number.
    return channel > 0 && m_physical->getDIPSwitches().getBridged(static_cast<unsigned>(channel));
}

template <class TPlatform>
bool CDevicePlatform<TPlatform>::isConfiguredBridged(int channel)
{
    return channel > 0 && m_configured->getDIPSwitches().getBridged(static_cast<unsigned>(channel));
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::resetHistories()
{
    CDeviceCommon::resetHistories();
    m_physical->clearChanged();
}

template <class TPlatform>
typename CDevicePlatform<TPlatform>::SDecoding& CDevicePlatform<TPlatform>::decodingIn(CBindingHub::SStatusState& state)
{
    // Valid only after lendStatusState has constructed an SDecoding in these bytes; launder makes
    // the object created there reachable through the byte buffer.
    return *std::launder(reinterpret_cast<SDecoding*>(state.bytes));
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::lendStatusState(CBindingHub::SStatusState& state)
{
    // A device is laid out when it comes online or is bound while online: what it decoded before
    // is stale, only the short-circuit samples carry over.
    SDecoding& lent = *new (state.bytes) SDecoding(m_returned);
    // Only the lent copy is reset; m_returned stays untouched until the hub hands a state back.
    lent.decoder.reset();
    for (CAmpStatusDecoder::ChannelFlags& flags : lent.flags)
        flags.reset();
    state.decode = &decodeLent;
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::decodeLent(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state)
{
    decodeNew(*decodingIn(state).device, cluster, state);
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::returnStatusState(const CBindingHub::SStatusState& state)
{
    // Takes the whole state back, samples included, so the next lendStatusState starts from them.
    m_returned = *std::launder(reinterpret_cast<const SDecoding*>(state.bytes));
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::decodeChannelStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state)
{
    SDecoding& decoding = decodingIn(state);
    // decodeNew runs this part before the device part, so the flags used here were left by an
    // earlier record, or are all clear just after lending. The count is loaded before decoding
    // starts: a change arriving meanwhile leaves a newer count, which the next record notices.
    decoding.decoder.decodeChannels(cluster, *this, decoding.channelFlags(),
                                    switchChanges().load(std::memory_order_acquire));
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::decodeDeviceStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state)
{
    SDecoding& decoding = decodingIn(state);
    decoding.decoder.decodeDevice(cluster, *this, {m_bSwitchReadDue, m_bSwitchBitSeen}, decoding.channelFlags(),
                                  switchChanges().load(std::memory_order_acquire));
}

// ---- the switch state as the decoders see it

template <class TPlatform>
bool CDevicePlatform<TPlatform>::isKnown()
{
    return m_physical->isKnown();
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::clearChanged()
{
    m_physical->clearChanged();
}

template <class TPlatform>
bool CDevicePlatform<TPlatform>::isChanged()
{
    return m_physical->isChanged();
}

template <class TPlatform>
bool CDevicePlatform<TPlatform>::requestRead()
{
    const bool requested = switchReader().requestRead();
    // Comes after the request, so that the bridge's step, once told, finds the read already
    // waiting.
    noteIssuerWork();
    return requested;
}

template <class TPlatform>
IAmpSwitchWindow::ChannelBits CDevicePlatform<TPlatform>::getPhysicalBridged()
{
    return currentComparison().bridged;
}

template <class TPlatform>
IAmpSwitchWindow::SDifferences CDevicePlatform<TPlatform>::compare()
{
    return currentComparison().differences;
}

// The reference points at m_comparison, which the next rebuild overwrites, so callers copy out the
// part they need.
template <class TPlatform>
const typename CDevicePlatform<TPlatform>::SSwitchComparison& CDevicePlatform<TPlatform>::currentComparison()
{
    // The generations are read before the sets: a set changed in between is newer than the
    // generation kept, so the next record makes the comparison again.
    const uint64_t configuredGeneration = m_configured->getGeneration();
    const uint64_t physicalGeneration = m_physical->getGeneration();
    // The kept generations start at 0 and the sets' at 1, so the first call never takes this way
    // out.
    if (configuredGeneration == m_comparison.configuredGeneration && physicalGeneration == m_comparison.physicalGeneration)
        return m_comparison;
    // Copied once, so the bridged bits and the match below describe the same physical set even if
    // new bytes arrive meanwhile.
    const Switches physical = m_physical->getDIPSwitches();
    const Match match = matchOf(m_configured->getDIPSwitches(), physical);
    SSwitchComparison made{configuredGeneration, physicalGeneration, 0, {}};
    // Channel n takes bit n - 1, so channels 1 and 3 bridged give 1 + 4 = 5. The bound of 32 keeps
    // the shift at 31 or less.
    for (unsigned n = 1; n <= getChannelCount() && n <= 32; ++n) {
        const ChannelBits bit = ChannelBits{1} << (n - 1);
        if (physical.getBridged(n))
            made.bridged |= bit;
        if (match.hasMajorDifference(n))
            made.differences.major |= bit;
        if (match.hasMinorDifference(n))
            made.differences.minor |= bit;
    }
    m_comparison = made;
    return m_comparison;
}

// ---- the configuration file

template <class TPlatform>
void CDevicePlatform<TPlatform>::prefetch() const
{
    prefetchObject(this);
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::save(INode& node)
{
    // The element's values come before its first child, in the order of the file: a document
    // that writes its text as it goes then never inserts them into a start tag written before.
    saveValues(node);
    INode* dips = node.addNode(KEY_DEV_DIPS);
    if (!dips)
        throw HARVEX::CUnexpectedException("Unexpected exception:", TPlatform::SOURCE_FILE, __LINE__, __TIMESTAMP__);
    m_configured->save(*dips);
    // Channels follow the switches, so "dips" stays ahead of them in the element.
    saveChannels(node);
}

template <class TPlatform>
void CDevicePlatform<TPlatform>::load(INode& node)
{
    // Looked up before anything is loaded, so an element without "dips" throws while the
    // configured switches and the channels are still as they were.
    INode* dips = node.findNode(KEY_DEV_DIPS);
    if (!dips)
        throw HARVEX::CUnexpectedException("Unexpected exception:", TPlatform::SOURCE_FILE, __LINE__, __TIMESTAMP__);
    m_configured->load(*dips);
    CDeviceCommon::load(node);
}

// The member bodies are visible only here and the platform headers declare these instantiations
// extern, so a further platform needs its own line or its device class will not link.
template class CDevicePlatform<SPlatformP38>;
template class CDevicePlatform<SPlatformP34>;
template class CDevicePlatform<SPlatformP1>;
