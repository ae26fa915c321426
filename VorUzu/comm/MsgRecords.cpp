/*
 * Holds equal-sized records back to back in one byte buffer, each starting with a 4-byte head kept
 * in host order. Storing writes a count and then record by record; loading checks the count
 * against the bytes left and converts the whole block in one pass. Index checks sit in getRecord,
 * on which the head accessors rely.
 */
#include "VorUzu/comm/MsgRecords.h"

#include "VorUzu/comm/EthMemArchive.h"
#include "VorUzu/comm/RecordHeads.h"
#include "core/MemFileEmulator.h"
#include "core/Prefetch.h"

#include <cstring>

namespace {
constexpr uint32_t kHeadSize = 4;
}

// A record is at least as large as its head, so head copies stay inside it and the body size below
// cannot wrap.
CMsgRecords::CMsgRecords(uint32_t recordSize)
    : m_nRecordSize(recordSize < kHeadSize ? kHeadSize : recordSize)
{
}

void CMsgRecords::resize(int32_t count)
{
    // Records already held keep their bytes and added ones are zero; a negative count empties the
    // buffer.
    m_bytes.resize(count > 0 ? static_cast<size_t>(count) * m_nRecordSize : 0, 0);
}

const uint8_t* CMsgRecords::getRecord(int32_t index) const
{
    if (index < 0 || index >= getCount())
        return nullptr;
    return m_bytes.data() + static_cast<size_t>(index) * m_nRecordSize;
}

uint8_t* CMsgRecords::getRecord(int32_t index)
{
    return const_cast<uint8_t*>(static_cast<const CMsgRecords*>(this)->getRecord(index));
}

uint32_t CMsgRecords::getHead(int32_t index) const
{
    // An index out of range reads as 0, the same as a head of 0.
    const uint8_t* record = getRecord(index);
    uint32_t value = 0;
    if (record != nullptr)
        std::memcpy(&value, record, kHeadSize);
    return value;
}

bool CMsgRecords::swap(CMsgRecords& other)
{
    if (other.m_nRecordSize != m_nRecordSize)
        return false;
    m_bytes.swap(other.m_bytes);
    return true;
}

bool CMsgRecords::setHead(int32_t index, uint32_t value)
{
    uint8_t* record = getRecord(index);
    if (record == nullptr)
        return false;
    std::memcpy(record, &value, kHeadSize);
    return true;
}

bool CMsgRecords::serialize(bool storing, CEthMemArchive& archive)
{
    if (storing) {
        const int32_t count = getCount();
        if ((archive << static_cast<uint32_t>(count)) != IArchive::AR_OK)
            return false;
        for (int32_t i = 0; i < count; ++i) {
            // Only the head goes through the archive's integer operator; the rest is written as
            // raw bytes, 8 of them for a 12-byte record.
            if ((archive << getHead(i)) != IArchive::AR_OK
                || archive.write(getRecord(i) + kHeadSize, 1, m_nRecordSize - kHeadSize) != IArchive::AR_OK)
                return false;
        }
        return true;
    }

    uint32_t count = 0;
    if ((archive >> count) != IArchive::AR_OK)
        return false;
    // The product needs 64 bits: 0x40000000 records of 4 bytes would wrap to 0 in 32. Testing it
    // before the resize keeps an oversized count from allocating anything.
    const uint64_t total = static_cast<uint64_t>(count) * m_nRecordSize;
    if (total > archive.getRemaining())
        return false;
    m_bytes.resize(static_cast<size_t>(total));
    if (total == 0)
        return true;
    // The records are copied out of the archive's block with their heads turned from its
    // big-endian order to the host's in the same pass.
    CMemFileEmulator* block = archive.getBlock();
    if (block == nullptr || archive.getMode() != IArchive::MODE_LOADING)
        return false;
    // Taken before the skip, which moves the cursor past the records.
    const uint8_t* source = block->getCursor();
    if (!block->skip(total))
        return false;
    recordheads::copyInHostOrder(source, m_bytes.data(), count, m_nRecordSize);
    return true;
}

void CMsgRecords::prefetchForDecode() const
{
    prefetchBytes<PrefetchFor::writing>(std::as_bytes(std::span(m_bytes)));
}
