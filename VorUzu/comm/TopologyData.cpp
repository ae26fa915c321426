/*
 * Turns a topology reply into a list of entries and answers questions about them by index. parse
 * rebuilds the whole list, and the getters share entry for the bounds check. Nothing here locks,
 * so parse must not run while another thread reads the same object.
 */
#include "VorUzu/comm/TopologyData.h"

#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/IString.h"

namespace {

// Offsets in a topology record.
constexpr int32_t kByte4 = 4;
constexpr int32_t kStateByte = 5;
constexpr int32_t kPresenceByte1 = 6;
constexpr int32_t kPresenceByte2 = 7;
constexpr int32_t kIdentityOffset = 8;
constexpr int32_t kIdentityBytes = 20;
// 8 + 20 = 28: the identity ends exactly where the record does.
static_assert(kIdentityOffset + kIdentityBytes == CTopologyMsg::RECORD_SIZE);

} // namespace

const CTopologyData::SEntry* CTopologyData::entry(int32_t i) const
{
    return i >= 0 && i < getCount() ? &m_entries[static_cast<size_t>(i)] : nullptr;
}

CUniqueID CTopologyData::getDeviceUID(int32_t i) const
{
    const SEntry* e = entry(i);
    return e ? e->uid : CUniqueID();
}

int32_t CTopologyData::getDeviceTypeCode(int32_t i) const
{
    const SEntry* e = entry(i);
    return e ? e->identity.getDevType() : 0;
}

bool CTopologyData::getVersionText(int32_t i, IString& text) const
{
    const SEntry* e = entry(i);
    if (!e)
        return false;
    int major = 0;
    int minor = 0;
    e->identity.getVersion(major, minor);
    text.format("%d.%d", major, minor);
    return true;
}

int32_t CTopologyData::getRecordByte4(int32_t i) const
{
    const SEntry* e = entry(i);
    return e ? e->recordByte4 : 0;
}

bool CTopologyData::getSerialText(int32_t i, IString& text) const
{
    const SEntry* e = entry(i);
    if (!e)
        return false;
    // Pads with zeros to eight digits: 1234 gives 00001234.
    text.format("%08d", static_cast<int>(e->identity.getSerialNumber()));
    return true;
}

bool CTopologyData::isEmptyEntry(int32_t i) const
{
    const SEntry* e = entry(i);
    return !e || e->empty;
}

int32_t CTopologyData::countByState(int32_t v) const
{
    // The two states are counted the other way round from their byte values.
    const int32_t wanted = v == 0 ? 1 : v == 1 ? 0 : v;
    // State bytes 0, 5 and 1 give 2 for v = 0 and 1 for v = 1; any other v matches nothing and
    // gives 0. Empty positions count too.
    int32_t count = 0;
    for (const SEntry& e : m_entries)
        if ((e.state ? 1 : 0) == wanted)
            ++count;
    return count;
}

void CTopologyData::clear()
{
    m_nValueA = 0;
    m_nValueB = 1;
    m_entries.clear();
}

void CTopologyData::parse(const CTopologyMsg& message)
{
    m_nValueA = message.getTopologyId();
    m_nValueB = message.getValueB() ? 1 : 0;
    const CMsgRecords& records = message.getRecords();
    ISubSysServices* services = getSubSysServices();
    CUniqueIDFactory* uids = services ? services->getUniqueIDFactory() : nullptr;

    // Starts each entry from its defaults, so nothing of the previous topology survives in a
    // position skipped below.
    m_entries.assign(static_cast<size_t>(records.getCount()), SEntry());
    for (int32_t i = 0; i < records.getCount(); ++i) {
        const uint8_t* record = records.getRecord(i);
        SEntry& e = m_entries[static_cast<size_t>(i)];
        e.empty = record[kPresenceByte2] == 0 || record[kPresenceByte1] == 0;
        e.recordByte4 = record[kByte4];
        e.state = record[kStateByte] != 0;
        CDeviceInfoF4 identity;
        // A record skipped here keeps its position, byte 4 and state, with a null identity. When
        // only the identity check fails or there is no factory, empty stays false, so isEmptyEntry
        // does not reveal it.
        if (e.empty || !uids || !identity.setRaw(record + kIdentityOffset, kIdentityBytes))
            continue;
        e.identity = identity;
        e.uid = uids->getDeviceUID(e.identity);
    }
}
