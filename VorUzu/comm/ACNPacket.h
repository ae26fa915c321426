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

    // The data that the PDUs of one vector and type read, their own or inherited, as the blocks
    // a receiver acts on: each block once however many PDUs read it, in the order the PDUs first
    // read it; empty data count as none. A datagram of a message followed by a thousand PDUs
    // inheriting it carries one block, and costs what one message costs. The whole packet is
    // walked first: none when its checksum is wrong or any PDU is malformed. The number of blocks.
    int32_t collectData(uint16_t vector, uint16_t type);
    // A block of the last collectData (index from 0), where the packet's bytes are (valid as the
    // data of getPdu are); false outside the blocks.
    bool getCollectedData(int32_t index, const uint8_t*& data, size_t& size) const;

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

    // A block of data within the packet's bytes.
    struct SBlock
    {
        size_t offset = 0;
        size_t size = 0;
    };

    // What a PDU reads as: its own vector, type and data, or those of the PDUs before it.
    struct SReading
    {
        uint16_t vector = 0;
        uint16_t type = 0;
        bool hasData = false;
        SBlock data;
    };

    size_t contentLength() const;
    // The header of the PDU at offset; false when the PDU does not lie within the content.
    // Inlined where the PDUs are walked, whose cost they are.
    [[gnu::always_inline]] static inline bool readPduHeader(const uint8_t* p, size_t content, size_t offset,
                                                            SPduHeader& out);
    // Takes the fields the PDU at offset carries into what the PDUs up to it read.
    [[gnu::always_inline]] static inline void readFields(const uint8_t* p, size_t offset, const SPduHeader& pdu,
                                                         SReading& reading);
    // Walks every PDU once: the count, or kMalformed. With collect, the blocks of data that PDUs
    // of the vector and type read are noted in m_collected (none when malformed).
    int32_t walk(bool collect, uint16_t vector = 0, uint16_t type = 0);

    // Where the last read PDU left the walk, with what the PDUs up to it passed on.
    struct SWalkPosition
    {
        int32_t index = -1; // the PDU read last; -1 before the first
        size_t next = 0;    // where the PDU after it starts
        SReading reading;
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
    // The blocks of the last collectData, kept with their room.
    std::vector<SBlock> m_collected;
    mutable EChecksum m_checksumState = EChecksum::UNKNOWN;
};
