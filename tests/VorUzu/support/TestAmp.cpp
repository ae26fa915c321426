/*
 * Turns binding, online and status events into the amplifier's connection state and its decoded
 * channel words. Binding stores an identity and leaves the device offline, going online fetches
 * the serial number that the command modules address, and a synchronisation then runs those
 * modules through the parent bridge's executer. Status clusters enter at onStatusData, which
 * decodes levels before the indicator record. The two decoders share per-channel state: levels
 * feed the limiter history that the short-circuit test reads, and the indicator record leaves the
 * fault and warning flags that the next level decode reports.
 */
#include "tests/VorUzu/support/TestAmp.h"

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/PropAddr.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"

namespace e2etest {

namespace {

bool isP34(int32_t type)
{
    switch (type) {
    case DEVICE_TYPE_NS::E_P34_M30_8:
    case DEVICE_TYPE_NS::E_P34_M14_8:
    case DEVICE_TYPE_NS::E_P34_M14_4:
    case DEVICE_TYPE_NS::E_P34_M7_4:
        return true;
    default:
        return false;
    }
}

// The switch window in memory type 3, per command dialect.
constexpr uint8_t kSwitchMemoryType = 3;
// Both arrays are indexed by the channel module's selector, so the selector must stay 0 or 1 and
// the two must keep the same order.
constexpr uint16_t kSwitchAddress[] = {20, 16};
constexpr uint8_t kSwitchBytes[] = {3, 6};
// Where the mute byte lies.
constexpr uint16_t kMuteAddress = 0;
constexpr uint8_t kMuteBytes = 1;

// The channels a four-channel record describes.
constexpr size_t kRecordChannels = 4;

// The words the amplifier's records decode to.
using Ind = CChannelIndicatorWord;
using St = CChannelStatusWord;

// Record bytes.
constexpr size_t LEVEL_BYTE = 4;   // L0..L2 of the fast meter record
constexpr size_t STATUS_BYTE = 4;  // D0..D2 of the indicator record
constexpr size_t POWER_P = 11;
constexpr size_t POWER_Q = 12;
// These three flags share D2 with the temperature codes of channels C and D, which take its bits 0
// to 3.
constexpr uint8_t D2_SHORT_ENABLE = 0x20;
constexpr uint8_t D2_AVERAGE_LIMITER_OFF = 0x10;
constexpr uint8_t D2_POWERED = 0x40;

bool bit(uint32_t value, uint32_t n)
{
    return ((value >> n) & 1u) != 0;
}

} // namespace

// The selector is declared before the modules because their initialisers, and the two switch
// tables, already read it.
CTestAmp::CTestAmp(const CDeviceTypeInfo& type, int number)
    : CUCDevice(type, number),
      m_nType(type.m_devType),
      m_nSelector(isP34(type.m_devType) ? CCmdModuleChannels::SELECTOR_P34 : CCmdModuleChannels::SELECTOR_P1),
      m_power(*this, m_nNumber),
      m_mute(*this, m_nSelector, static_cast<int32_t>(getChannelCount()), m_nNumber, kMuteAddress, kMuteBytes),
      m_solo(*this, m_nSelector, static_cast<int32_t>(getChannelCount()), m_nNumber),
      m_switches(this, m_nNumber, kSwitchMemoryType, kSwitchAddress[m_nSelector], kSwitchBytes[m_nSelector], false)
{
    // The list type is spelled out because the four pointers have different types and would not
    // deduce to one. The order here is the order in which the generator gets its modules.
    for (ICmdGenModule* module : std::initializer_list<ICmdGenModule*>{&m_power, &m_mute, &m_solo, &m_switches})
        m_generator.addModule(*module);
    // Sizes the per-channel vectors. They start empty, and the decoders stop at the history's
    // size, so without this no channel would be decoded.
    resetHistories();
}

CTestAmp::~CTestAmp() = default;

// Also drops the serial number, so a reset device cannot synchronise until setOnline(true) has
// looked it up again.
void CTestAmp::resetHistories()
{
    const size_t channels = getChannelCount();
    m_fault.assign(channels, false);
    m_warning.assign(channels, false);
    m_history.assign(channels, 0);
    m_nNumber = 0;
}

void CTestAmp::propertyChanged(int index)
{
    // Offline or unbound: every module back to idle, nothing prepared stays.
    if (index == I_CONN_STATE && CUCDevice::connState().getValue() <= 1)
        m_generator.reset();
    CUCDevice::propertyChanged(index);
}

// The serial number is the gate: it is 0 until setOnline(true), so an offline or unbound device
// fails before the executer is touched.
bool CTestAmp::synchronize(bool download, bool flag)
{
    auto* bridge = dynamic_cast<IBridge*>(getParent());
    CCmdExecuter* executer = bridge ? bridge->getCmdExecuter() : nullptr;
    if (m_nNumber == 0 || !executer)
        return false;
    const int32_t mode = flag ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_ONLINE;
    const int32_t direction = download ? ICmdGenModule::DIRECTION_DOWNLOAD : ICmdGenModule::DIRECTION_UPLOAD;
    const bool done = m_generator.execute(*executer, direction, mode);
    // Noted whether or not the run succeeded, and before the state changes.
    executer->issuerWork().note();
    if (done) {
        CUCDevice::connState().setValue(mode, true);
        return true;
    }
    // A failed run brings state 3 back to 2, but a device that went offline during the run must
    // not be raised to online again.
    if (isOnline())
        CUCDevice::connState().setValue(ICmdGenModule::STATE_ONLINE, true);
    return false;
}

bool CTestAmp::requestSwitchRead()
{
    auto* bridge = dynamic_cast<IBridge*>(getParent());
    CCmdExecuter* executer = bridge ? bridge->getCmdExecuter() : nullptr;
    // The bridge's step is told only when the reader accepted the request; a refusal leaves
    // nothing to collect.
    if (!executer || !m_switches.requestRead())
        return false;
    executer->issuerWork().note();
    return true;
}

bool CTestAmp::bind(const CUniqueID& identity)
{
    if (!acceptsIdentity(identity) || isBound())
        return false;
    getCfgInfoBlock().setIdentity(identity);
    // Must follow setIdentity, since setOnline does nothing for an unbound device. The result is
    // state 1 with cleared histories.
    setOnline(false);
    return true;
}

// Cannot go through setOnline(false), which returns early once the identity is empty, so the reset
// and state 0 are done directly.
void CTestAmp::unbind()
{
    getCfgInfoBlock().setIdentity(CUniqueID());
    resetHistories();
    CUCDevice::connState().setValue(0, true);
}

void CTestAmp::setOnline(bool online)
{
    if (!isBound())
        return;
    if (!online) {
        resetHistories();
        CUCDevice::connState().setValue(1, true);
        return;
    }
    // The number is filled in before state 2 is set, so whatever reacts to the state change can
    // already read it.
    CDeviceUIDValue identity;
    if (getSubSysServices()->getUniqueIDFactory()->findDeviceUIDValue(identity, getCfgInfoBlock().getDevInfo().m_uniqueID))
        m_nNumber = identity.getSerialNumber();
    CUCDevice::connState().setValue(2, true);
}

bool CTestAmp::clearIdentity()
{
    if (isBound())
        return false;
    getCfgInfoBlock().setIdentity(CUniqueID());
    return true;
}

// The value is read only after the lookup succeeded, so the order of the three conditions matters.
// An identity of another device type is refused even when the factory knows it.
bool CTestAmp::acceptsIdentity(const CUniqueID& identity)
{
    CDeviceUIDValue value;
    return !identity.isEmpty() && getSubSysServices()->getUniqueIDFactory()->findDeviceUIDValue(value, identity) &&
           value.getDevType() == m_nType;
}

bool CTestAmp::isOnline()
{
    return state() >= 2 && state() <= 4;
}

bool CTestAmp::isBound()
{
    return !getCfgInfoBlock().getDevInfo().m_uniqueID.isEmpty();
}

void CTestAmp::onMemoryRead(int32_t, bool failed)
{
    SSwitchRead read;
    CSHIP::CBytes bytes;
    // A read that completed but yields no data counts as failed too, and its byte list stays
    // empty.
    read.failed = failed || !m_switches.getReadData(bytes);
    if (!read.failed)
        read.bytes.assign(bytes.begin(), bytes.end());
    m_switchReads.push_back(read);
}

void CTestAmp::onStatusData(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState&)
{
    if (m_nSelector != CCmdModuleChannels::SELECTOR_P1)
        return;
    // Levels come first so that the short-circuit test sees a history that includes this cluster's
    // sample. The level word in turn carries the fault and warning flags of the previous indicator
    // record.
    if (cluster.isNewFast())
        decodeLevels(cluster);
    if (cluster.isNewIndicator())
        decodeDeviceStatus(cluster);
}

void CTestAmp::decodeLevels(CMDProcSet::CMDCluster& cluster)
{
    const uint8_t* record = cluster.getFastMeterRecord();
    // One 6-bit group per channel: the limiter-off flag, then the 5-bit level.
    const uint32_t packed = record[LEVEL_BYTE] | (record[LEVEL_BYTE + 1] << 8) | (record[LEVEL_BYTE + 2] << 16);
    const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
    for (size_t c = 0; c < entries.size() && c < kRecordChannels && c < m_history.size(); ++c) {
        const bool limiter = !bit(packed, static_cast<uint32_t>(6 * c));
        const uint32_t level = (packed >> (6 * c + 1)) & 0x1F;
        // The cast drops the oldest sample, so the byte reaches 0xFF only after eight qualifying
        // samples in a row, and one other sample restarts the count.
        m_history[c] = static_cast<uint8_t>((m_history[c] << 1) | (limiter && level < 2 ? 1 : 0));
        entries[c].fastMeterWord = (m_fault[c] ? Ind::FAULT : 0) | (m_warning[c] || limiter ? Ind::WARNING : 0) |
                                   (limiter ? Ind::LIMITER : 0) | (level << Ind::LEVEL_SHIFT);
    }
}

void CTestAmp::decodeDeviceStatus(CMDProcSet::CMDCluster& cluster)
{
    const uint8_t* record = cluster.getIndicatorRecord();
    const uint32_t d0 = record[STATUS_BYTE];
    const uint32_t d1 = record[STATUS_BYTE + 1];
    const uint32_t d2 = record[STATUS_BYTE + 2];
    const bool p = record[POWER_P] != 0;
    const bool q = record[POWER_Q] != 0;
    const bool powered = (d2 & D2_POWERED) != 0;
    const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
    for (size_t c = 0; c < entries.size() && c < kRecordChannels && c < m_history.size(); ++c) {
        const auto n = static_cast<uint32_t>(c);
        // Temperature codes: A and B in D1, C and D in D2, two bits each.
        const uint32_t temperature = n < 2 ? (d1 >> (2 * n)) & 3 : (d2 >> (2 * (n - 2))) & 3;
        uint32_t word = 0;
        // The VHF and DC bits are good-state bits: a 0 reports the fault, so an all-zero record
        // shows both on each decoded channel.
        word |= bit(d1, 4 + n) ? 0 : St::VHF_FAULT;
        word |= bit(d0, n) ? 0 : St::DC_FAULT;
        // Code 3 is the fault; codes 1 and 2 go into the warning level further down. With the low
        // four bits of D1 at 1101, channel A has code 1, a warning, and channel B has code 3, a
        // fault without a level.
        word |= temperature == 3 ? St::TEMP_FAULT : 0;
        word |= !powered && p && !q ? St::POWER_FAULT : 0;
        word |= m_history[c] == 0xFF && (d2 & D2_SHORT_ENABLE) != 0 ? St::SHORT_CIRCUIT : 0;
        word |= powered && !p && !q ? St::POWER_WARNING : 0;
        word |= (d2 & D2_AVERAGE_LIMITER_OFF) != 0 ? 0 : St::AVERAGE_LIMITER;
        word |= temperature < 3 ? temperature << St::TEMP_LEVEL_SHIFT : 0;
        word |= bit(d0, 4 + n) ? St::HIGH_Z : 0;
        word |= powered ? St::POWERED : 0;
        entries[c].indicatorWord = word;
        // Kept for decodeLevels, which has no fault information in its own record.
        m_fault[c] = (word & St::FAULTS) != 0;
        m_warning[c] = (word & St::WARNINGS) != 0;
    }
}

} // namespace e2etest
