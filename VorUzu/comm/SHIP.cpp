/*
 * Builds request frames into m_request and takes apart whatever bytes stand in m_reply. Memory
 * requests are put together as data bytes and framed by joinFrame, while command frames are
 * written directly and carry no check byte. On the reply side getMemoryData asks getStatus first
 * and goes on to parseReply only when the status is 0. The builders replace the whole request and
 * leave it alone when they fail.
 */
#include "VorUzu/comm/SHIP.h"

#include "VorUzu/comm/ArchiveTransfer.h"

#include <cstring>

namespace {

constexpr uint8_t kCommandFrame = 0x80;
constexpr uint8_t kFormMask = 0xC0;
constexpr uint8_t kDataFrame = 0x00;
constexpr uint8_t kLengthMask = 0x1F;
constexpr uint8_t kCommandLetter = 'L';
// The letter 'L' is 0x4C, and 0x4C & 0xE0 = 0x40, so it falls into the status class.
constexpr uint8_t kClassMask = 0xE0;
constexpr uint8_t kStatusClass = 0x40;
constexpr uint8_t kOtherClass = 0x20;
constexpr uint8_t kStatusCode = 'V';
constexpr uint8_t kMemoryRequest = 0x20;
constexpr int32_t kMaxDigits = 6;
constexpr size_t kMaxShortFrame = 31;
constexpr size_t kMaxLongN = 255;
// A memory reply echoes the 4 request bytes in front of the data and ends with a check byte.
constexpr int32_t kMemoryEcho = 4;

void setBytes(CSHIP::CBytes& out, const uint8_t* bytes, size_t count)
{
    out.resize(static_cast<int32_t>(count));
    if (count > 0)
        std::memcpy(out.data(), bytes, count);
}

} // namespace

bool CSHIP::serialize(IArchive& archive)
{
    return m_request.serialize(archive) && m_reply.serialize(archive) && transfer(archive, m_nTarget);
}

// Two digits share a parameter byte, an odd one taking a byte of its own: 3 digits give following
// = 2 + 2 = 4, a first byte of 0x84 and 5 bytes in all. Six digits use the whole frame array, so
// the upper limit also keeps the copy inside it.
bool CSHIP::buildCommand(uint8_t code, int32_t digits, uint8_t p1, uint8_t p2, uint8_t p3)
{
    if (digits < 0 || digits > kMaxDigits)
        return false;
    const int32_t following = 2 + (digits + 1) / 2;
    const uint8_t frame[] = {static_cast<uint8_t>(kCommandFrame | following), kCommandLetter, code, p1, p2, p3};
    setBytes(m_request, frame, static_cast<size_t>(following) + 1);
    return true;
}

// Type 1, address 0x1234 and count 16 give the data 21 12 34 10 (hex), framed as 05 21 12 34 10
// 33. Only the low four bits of type are kept.
bool CSHIP::buildMemoryRequest(uint8_t type, uint16_t address, uint8_t count)
{
    CBytes request;
    const uint8_t bytes[] = {static_cast<uint8_t>(kMemoryRequest | (type & 0x0F)), static_cast<uint8_t>(address >> 8),
                             static_cast<uint8_t>(address), count};
    setBytes(request, bytes, sizeof bytes);
    return joinFrame(request, CBytes());
}

bool CSHIP::joinFrame(const CBytes& first, const CBytes& second)
{
    const size_t a = static_cast<size_t>(first.size());
    const size_t b = static_cast<size_t>(second.size());
    const size_t n = a + b + 1;
    // Up to 29 data bytes fit the short form: n = 30 and a frame of 31 bytes. With 30 the long
    // form takes over, n = 31 in a frame of 33. As n is at least 1, a first byte of 0 can only
    // mean the long form.
    const bool shortForm = n + 1 <= kMaxShortFrame;
    if (!shortForm && n > kMaxLongN)
        return false;
    const size_t start = shortForm ? 1 : 2;
    // The request is resized before the parts are read, so neither part may be m_request itself.
    m_request.resize(static_cast<int32_t>(start + n));
    uint8_t* frame = m_request.data();
    if (shortForm) {
        frame[0] = static_cast<uint8_t>(n);
    } else {
        frame[0] = 0;
        frame[1] = static_cast<uint8_t>(n);
    }
    if (a > 0)
        std::memcpy(frame + start, first.data(), a);
    if (b > 0)
        std::memcpy(frame + start + a, second.data(), b);
    // checksum takes the index of the last byte, not a count; without data that is -1 and the
    // check byte is 0.
    frame[start + a + b] = checksum(frame + start, static_cast<int32_t>(a + b) - 1);
    return true;
}

// The bytes 1 and 2 give s1 = 1, s2 = 1 and then s1 = 3, s2 = 4, so the result is 4.
uint8_t CSHIP::checksum(const uint8_t* bytes, int32_t last)
{
    uint32_t s1 = 0;
    uint32_t s2 = 0;
    for (int32_t i = 0; i <= last; ++i) {
        s1 = (s1 + bytes[i]) % 255;
        s2 = (s2 + s1) % 255;
    }
    return static_cast<uint8_t>(s2);
}

bool CSHIP::parseReply(int32_t& kind, CBytes& payload) const
{
    const size_t size = static_cast<size_t>(m_reply.size());
    if (size == 0)
        return false;
    const uint8_t* reply = m_reply.data();
    const uint8_t b0 = reply[0];
    size_t start;
    size_t count;
    if ((b0 & kFormMask) == kDataFrame) {
        kind = REPLY_DATA;
        count = b0 & kLengthMask;
        start = 1;
        if (count == 0) {
            if (size < 2)
                return false;
            count = reply[1];
            start = 2;
        }
    } else if ((b0 & kFormMask) == kCommandFrame) {
        if (size < 2 || (b0 & kLengthMask) == 0)
            return false;
        const uint8_t b1 = reply[1];
        if ((b1 & kClassMask) == kStatusClass)
            kind = REPLY_COMMAND_STATUS;
        else if ((b1 & kClassMask) == kOtherClass)
            kind = REPLY_COMMAND_OTHER;
        else
            return false;
        // The length counts the byte after byte 0, which is not payload: 0x83 announces 3 bytes
        // and leaves 2, starting at byte 2.
        count = static_cast<size_t>(b0 & kLengthMask) - 1;
        start = 2;
    } else {
        return false;
    }
    // Bytes beyond the announced length are ignored. On failure payload is untouched, though kind
    // may already be set.
    if (start + count > size)
        return false;
    setBytes(payload, reply + start, count);
    return true;
}

bool CSHIP::getStatus(int32_t& status) const
{
    const int32_t size = m_reply.size();
    const uint8_t* reply = m_reply.data();
    if (size == 0) {
        status = STATUS_NO_REPLY;
        return false;
    }
    const bool statusFrame = size >= 3 && (reply[0] & kFormMask) == kCommandFrame
        && (reply[1] & kClassMask) == kStatusClass && reply[2] == kStatusCode;
    if (!statusFrame) {
        status = 0;
        return true;
    }
    if (size < 4) {
        status = STATUS_NO_REPLY;
        return false;
    }
    status = reply[3];
    return true;
}

int32_t CSHIP::getMemoryData(int32_t& status, CBytes& bytes) const
{
    // The result can be ignored because a missing status arrives as STATUS_NO_REPLY, which is not
    // 0 and ends the call below.
    getStatus(status);
    if (status != 0)
        return MEMORY_DEVICE_STATUS;
    int32_t kind = 0;
    CBytes payload;
    if (!parseReply(kind, payload))
        return MEMORY_UNREADABLE;
    if (kind != REPLY_DATA || payload.size() == 0 || (payload[0] & 0xF0) != kMemoryRequest)
        return MEMORY_NOT_DATA;
    if (payload.size() < kMemoryEcho + 1)
        return MEMORY_UNREADABLE;
    // A payload of 21 bytes yields 21 - 4 - 1 = 16 data bytes; the smallest accepted one, 5 bytes,
    // yields none.
    setBytes(bytes, payload.data() + kMemoryEcho, static_cast<size_t>(payload.size() - kMemoryEcho - 1));
    return MEMORY_OK;
}
