#include "VorUzu/comm/ACNPacket.h"

#include "VorUzu/comm/ByteOrder.h"
#include "VorUzu/comm/PacketChecksum.h"
#include "core/Trace.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr uint8_t kFlagsWritten = 0xBF;
constexpr uint8_t kFlagVector = 0x10;
constexpr uint8_t kFlagType = 0x20;
constexpr uint8_t kFlagData = 0x80;

// Length forms: L up to 255 in one byte; up to 65435 (not 65535) as 0x00 and 16 bits; else 0x01
// and 32 bits.
constexpr size_t kMaxShortLength = 255;
constexpr size_t kMaxMediumLength = 65435;
constexpr uint8_t kMediumMarker = 0x00;
constexpr uint8_t kLongMarker = 0x01;

// PDUs whose length leaves this many bytes or fewer after the length field are never written and
// are refused on reading.
constexpr size_t kMinBytesAfterLengthField = 3;

// The longest PDU the walk compares with the PDU before it instead of reading its fields: two
// 4-byte words cover it.
constexpr size_t kMaxComparedPdu = 8;
static_assert(1 + 1 + kMinBytesAfterLengthField >= 4, "the shortest PDU read holds a 4-byte word");

// Whether the PDU of the given length at b, a length from the shortest PDU read to
// kMaxComparedPdu, is byte for byte the one at a.
inline bool sameShortPdu(const uint8_t* a, const uint8_t* b, size_t length)
{
    // The first and the last 4 bytes, overlapping where the length is under 8.
    return byteorder::loadLe32(a) == byteorder::loadLe32(b)
        && byteorder::loadLe32(a + length - 4) == byteorder::loadLe32(b + length - 4);
}

constexpr size_t kNoBlock = SIZE_MAX;

} // namespace

CACNPacket::CACNPacket()
{
    m_bytes.reserve(kMaxDatagram);
}

void CACNPacket::forget(bool hasChecksum)
{
    m_pRead = nullptr;
    m_nRead = 0;
    m_pduCount = kNotCounted;
    m_walk = SWalkPosition();
    m_collected.clear();
    m_hasChecksum = hasChecksum;
    m_checksumState = EChecksum::UNKNOWN;
}

bool CACNPacket::build(uint16_t vector, uint16_t type, const uint8_t* data, size_t length)
{
    forget(false);
    m_bytes.clear();
    m_pduCount = 0;
    return addPdu(vector, type, data, length);
}

bool CACNPacket::addPdu(uint16_t vector, uint16_t type, const uint8_t* data, size_t length)
{
    if (data == nullptr && length > 0)
        return false;
    if (length > UINT32_MAX - 10)
        return false;
    ownBytes();

    if (m_hasChecksum && m_bytes.size() >= kChecksumSize)
        m_bytes.resize(m_bytes.size() - kChecksumSize);
    m_walk = SWalkPosition();
    m_collected.clear();
    m_hasChecksum = false;
    const size_t start = m_bytes.size();

    uint8_t header[10];
    size_t headerSize;
    header[0] = kFlagsWritten;
    if (length + 6 <= kMaxShortLength) {
        headerSize = 6;
        header[1] = static_cast<uint8_t>(length + headerSize);
    } else if (length + 8 > kMaxMediumLength) {
        headerSize = 10;
        header[1] = kLongMarker;
        byteorder::storeLe32(header + 2, static_cast<uint32_t>(length + headerSize));
    } else {
        headerSize = 8;
        header[1] = kMediumMarker;
        byteorder::storeLe16(header + 2, static_cast<uint16_t>(length + headerSize));
    }
    byteorder::storeLe16(header + headerSize - 4, vector);
    byteorder::storeLe16(header + headerSize - 2, type);

    const size_t pduLength = headerSize + length;
    m_bytes.resize(start + pduLength + (pduLength & 1), 0);
    std::memcpy(m_bytes.data() + start, header, headerSize);
    if (length > 0)
        std::memcpy(m_bytes.data() + start + headerSize, data, length);
    if (m_pduCount >= 0)
        ++m_pduCount;
    appendChecksum(computeChecksum());
    return true;
}

bool CACNPacket::setBytes(const uint8_t* bytes, size_t length, bool withChecksum)
{
    forget(false);
    if (length > kMaxDatagram || (bytes == nullptr && length > 0)) {
        m_bytes.clear();
        return false;
    }
    // Resized, not cleared first: every byte is overwritten, and nothing is zero-filled in vain.
    m_bytes.resize(length);
    if (!withChecksum || length < kChecksumSize) {
        if (length > 0)
            std::memcpy(m_bytes.data(), bytes, length);
        m_hasChecksum = withChecksum;
        return withChecksum ? verifyChecksum() : true;
    }
    // The datagram is summed while it is copied.
    const size_t content = length - kChecksumSize;
    const uint32_t computed = packetchecksum::compute(bytes, content, m_bytes.data());
    std::memcpy(m_bytes.data() + content, bytes + content, kChecksumSize);
    m_hasChecksum = true;
    m_checksumState = computed == getStoredChecksum() ? EChecksum::GOOD : EChecksum::BAD;
    if (m_checksumState == EChecksum::BAD)
        trace("\nCRC1: 0x%08lX, CRC2: 0x%08lX", static_cast<unsigned long>(getStoredChecksum()),
              static_cast<unsigned long>(computed));
    return m_checksumState == EChecksum::GOOD;
}

bool CACNPacket::readBytes(const uint8_t* bytes, size_t length)
{
    forget(true);
    if (length > kMaxDatagram || bytes == nullptr) {
        m_bytes.clear();
        m_hasChecksum = false;
        return false;
    }
    m_pRead = bytes;
    m_nRead = length;
    return verifyChecksum();
}

size_t CACNPacket::contentLength() const
{
    const size_t size = getSize();
    if (!m_hasChecksum)
        return size;
    return size >= kChecksumSize ? size - kChecksumSize : 0;
}

uint32_t CACNPacket::computeChecksum() const
{
    return packetchecksum::compute(getBytes(), contentLength());
}

bool CACNPacket::verifyChecksum() const
{
    if (!m_hasChecksum || getSize() < kChecksumSize)
        return false;
    // Every PDU read verifies: the result is kept until the bytes change.
    if (m_checksumState == EChecksum::UNKNOWN) {
        const uint32_t stored = getStoredChecksum();
        const uint32_t computed = computeChecksum();
        if (stored != computed)
            trace("\nCRC1: 0x%08lX, CRC2: 0x%08lX", static_cast<unsigned long>(stored),
                  static_cast<unsigned long>(computed));
        m_checksumState = stored == computed ? EChecksum::GOOD : EChecksum::BAD;
    }
    return m_checksumState == EChecksum::GOOD;
}

void CACNPacket::ownBytes()
{
    if (m_pRead == nullptr)
        return;
    m_bytes.assign(m_pRead, m_pRead + m_nRead);
    m_pRead = nullptr;
    m_nRead = 0;
}

void CACNPacket::appendChecksum(uint32_t value)
{
    ownBytes();
    const size_t at = m_bytes.size();
    m_bytes.resize(at + kChecksumSize);
    byteorder::storeBe32(m_bytes.data() + at, value);
    m_hasChecksum = true;
    m_checksumState = EChecksum::UNKNOWN;
}

uint32_t CACNPacket::getStoredChecksum() const
{
    if (getSize() < kChecksumSize)
        return 0;
    return byteorder::loadBe32(getBytes() + getSize() - kChecksumSize);
}

inline bool CACNPacket::readPduHeader(const uint8_t* p, size_t content, size_t offset, SPduHeader& out)
{
    if (offset + 2 > content)
        return false;
    out.flags = p[offset];
    size_t lengthField;
    if (p[offset + 1] == kMediumMarker) {
        lengthField = 3;
        if (offset + 1 + lengthField > content)
            return false;
        out.length = byteorder::loadLe16(p + offset + 2);
    } else if (p[offset + 1] == kLongMarker) {
        lengthField = 5;
        if (offset + 1 + lengthField > content)
            return false;
        out.length = byteorder::loadLe32(p + offset + 2);
    } else {
        lengthField = 1;
        out.length = p[offset + 1];
    }
    out.fields = offset + 1 + lengthField;
    out.headerSize = 1 + lengthField + ((out.flags & kFlagVector) ? 2 : 0) + ((out.flags & kFlagType) ? 2 : 0);
    // A length that does not cover the PDU's own header would overlap it (and a length of 0
    // would never advance the walk).
    if (out.length < out.headerSize || out.length < 1 + lengthField + kMinBytesAfterLengthField)
        return false;
    // The unit itself must lie within the content; only a final pad byte may be missing.
    if (out.length > content - offset)
        return false;
    out.next = offset + out.length + (out.length & 1);
    return true;
}

inline void CACNPacket::readFields(const uint8_t* p, size_t offset, const SPduHeader& pdu, SReading& reading)
{
    size_t field = pdu.fields;
    if (pdu.flags & kFlagVector) {
        reading.vector = byteorder::loadLe16(p + field);
        field += 2;
    }
    if (pdu.flags & kFlagType)
        reading.type = byteorder::loadLe16(p + field);
    if (pdu.flags & kFlagData) {
        reading.hasData = true;
        reading.data = SBlock{offset + pdu.headerSize, pdu.length - pdu.headerSize};
    }
}

int32_t CACNPacket::walk(bool collect, uint16_t vector, uint16_t type)
{
    const uint8_t* p = getBytes();
    const size_t content = contentLength();
    int32_t count = 0;
    SReading reading;         // of the PDU read last
    size_t noted = kNoBlock;  // where the block noted last starts
    SPduHeader pdu;
    for (size_t offset = 0; offset < content; offset = pdu.next) {
        if (!readPduHeader(p, content, offset, pdu)) {
            m_collected.clear();
            return kMalformed;
        }
        ++count;
        if (collect) {
            readFields(p, offset, pdu, reading);
            // Data that PDUs after the one carrying them inherit are the same block again.
            if (reading.vector == vector && reading.type == type && reading.data.size > 0
                && reading.data.offset != noted) {
                m_collected.push_back(reading.data);
                noted = reading.data.offset;
            }
        }
        // Copies of a short PDU without data of its own, byte for byte, read as it does and are
        // as long: they are stepped over by comparing them with it. Read one by one, each length
        // would have to be loaded before the next PDU could be found, a chain of dependent loads
        // that is the whole cost of a datagram of a thousand such copies.
        if (!(pdu.flags & kFlagData) && pdu.length <= kMaxComparedPdu) {
            const size_t stride = pdu.next - offset;
            while (pdu.next + pdu.length <= content && sameShortPdu(p + offset, p + pdu.next, pdu.length)) {
                pdu.next += stride;
                ++count;
            }
        }
    }
    return count;
}

int32_t CACNPacket::getPduCount()
{
    if (m_pduCount == kNotCounted)
        m_pduCount = walk(false);
    return m_pduCount == kMalformed ? 0 : m_pduCount;
}

int32_t CACNPacket::collectData(uint16_t vector, uint16_t type)
{
    m_collected.clear();
    if (!verifyChecksum())
        return 0;
    m_pduCount = walk(true, vector, type);
    return static_cast<int32_t>(m_collected.size());
}

bool CACNPacket::getCollectedData(int32_t index, const uint8_t*& data, size_t& size) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_collected.size())
        return false;
    data = getBytes() + m_collected[static_cast<size_t>(index)].offset;
    size = m_collected[static_cast<size_t>(index)].size;
    return true;
}

bool CACNPacket::getPdu(int32_t index, uint16_t& vector, uint16_t& type, std::vector<uint8_t>& data)
{
    const uint8_t* bytes = nullptr;
    size_t size = 0;
    if (!getPdu(index, vector, type, bytes, size))
        return false;
    data.assign(bytes, bytes + size);
    return true;
}

bool CACNPacket::getPdu(int32_t index, uint16_t& vector, uint16_t& type, const uint8_t*& data, size_t& size)
{
    if (!verifyChecksum() || index < 0 || index >= getPduCount())
        return false;
    // Going back starts the walk afresh; going forward goes on from where the last read stopped.
    if (index <= m_walk.index)
        m_walk = SWalkPosition();
    const uint8_t* p = getBytes();
    const size_t content = contentLength();
    SPduHeader pdu;
    while (m_walk.index < index) {
        if (!readPduHeader(p, content, m_walk.next, pdu)) {
            m_walk = SWalkPosition();
            return false;
        }
        readFields(p, m_walk.next, pdu, m_walk.reading);
        m_walk.next = pdu.next;
        ++m_walk.index;
    }
    const SReading& reading = m_walk.reading;
    vector = reading.vector;
    type = reading.type;
    data = reading.hasData ? p + reading.data.offset : nullptr;
    size = reading.hasData ? reading.data.size : 0;
    return true;
}
