#pragma once
// One UDP datagram of the bridge protocol: a run of protocol data units (PDUs), each padded to an
// even length, followed by a 4-byte checksum over everything before it.
//
// PDU: flags (0x10 vector follows, 0x20 type follows, 0x80 data follow), length L in one of three
// forms, vector and type as little-endian 16-bit values, data, and one 0 pad byte when L is odd.
// A PDU without vector, type or data inherits them from the PDUs before it.
//
// Received bytes are untrusted: a datagram over kMaxDatagram bytes, a wrong checksum or a PDU whose
// length does not cover its own header or runs past the content rejects the whole packet.
#include <cstddef>
#include <cstdint>
#include <vector>

class CACNPacket
{
public:
    // The largest datagram the listener reads, and the room every packet reserves once.
    static constexpr size_t kMaxDatagram = 8192;
    static constexpr size_t kChecksumSize = 4;

    CACNPacket();

    // Starts the packet afresh with one PDU.
    bool build(uint16_t vector, uint16_t type, const uint8_t* data, size_t length);
    // Appends one PDU and moves the checksum behind it.
    bool addPdu(uint16_t vector, uint16_t type, const uint8_t* data, size_t length);
    // Takes a received datagram. With a checksum the result is whether it verifies; a datagram
    // over kMaxDatagram bytes is refused and leaves the packet empty.
    bool setBytes(const uint8_t* bytes, size_t length, bool withChecksum);
    // Takes a received datagram, checksum included, where it lies: nothing is copied, and the
    // caller's bytes must stay unchanged while the packet is read. The result is whether the
    // checksum verifies; a datagram over kMaxDatagram bytes is refused and leaves the packet empty.
    bool readBytes(const uint8_t* bytes, size_t length);

    // Number of PDUs; 0 for a packet whose PDU walk is malformed.
    int32_t getPduCount();
    // Vector, type and data of the PDU at index (from 0); false on a wrong checksum, a malformed
    // walk or an index outside the PDUs. The data are copied into the caller's vector.
    bool getPdu(int32_t index, uint16_t& vector, uint16_t& type, std::vector<uint8_t>& data);
    // The same, with the data left where the packet's bytes are (valid until they change, in the
    // caller's datagram after readBytes; none: nullptr and 0). Reading the PDUs in increasing
    // order walks the packet once: each read goes on from the PDU read before, so a datagram of
    // many small PDUs costs no more than its length.
    bool getPdu(int32_t index, uint16_t& vector, uint16_t& type, const uint8_t*& data, size_t& size);

    uint32_t computeChecksum() const;
    bool verifyChecksum() const;
    void appendChecksum(uint32_t value);
    uint32_t getStoredChecksum() const;

    // The bytes to send (or those read in place), checksum included.
    const uint8_t* getBytes() const { return m_pRead != nullptr ? m_pRead : m_bytes.data(); }
    size_t getSize() const { return m_pRead != nullptr ? m_nRead : m_bytes.size(); }

private:
    struct SPduHeader
    {
        uint8_t flags = 0;
        size_t fields = 0;     // where the vector and type fields start, after the length field
        size_t headerSize = 0; // flags, length field, and the vector and type fields present
        size_t length = 0;     // L: the PDU without its pad byte
        size_t next = 0;       // where the next PDU starts
    };

    size_t contentLength() const;
    bool readPduHeader(size_t offset, SPduHeader& out) const;
    // Walks every PDU once: the count, or -2 when the walk is malformed.
    int32_t walk() const;

    // Where the last read PDU left the walk, with what the PDUs up to it passed on.
    struct SWalkPosition
    {
        int32_t index = -1;   // the PDU read last; -1 before the first
        size_t next = 0;      // where the PDU after it starts
        uint16_t vector = 0;
        uint16_t type = 0;
        bool hasData = false;
        size_t dataOffset = 0;
        size_t dataSize = 0;
    };

    static constexpr int32_t kNotCounted = -1;
    static constexpr int32_t kMalformed = -2;

    enum class EChecksum { UNKNOWN, GOOD, BAD };

    // Starts every read afresh: walk, count and checksum unknown.
    void forget(bool hasChecksum);
    // A datagram read in place becomes the packet's own before it is changed.
    void ownBytes();

    std::vector<uint8_t> m_bytes;
    // The datagram readBytes took, in the caller's memory; null while the packet holds its own.
    const uint8_t* m_pRead = nullptr;
    size_t m_nRead = 0;
    int32_t m_pduCount = kNotCounted;
    bool m_hasChecksum = false;
    SWalkPosition m_walk;
    mutable EChecksum m_checksumState = EChecksum::UNKNOWN;
};
