#pragma once
// The fixed-size records that close the payload of the topology reply, fast meter data and
// indicator data messages: a 32-bit count, then count records. Only the first 32 bits of a record
// are a big-endian number on the wire, held here in host order; the other bytes travel as they
// stand. Records are kept in one block so that a message of several hundred records decodes with
// one copy and without allocating once the block has grown to the largest message.
#include <cstdint>
#include <vector>

class CEthMemArchive;

class CMsgRecords
{
public:
    explicit CMsgRecords(uint32_t recordSize);

    uint32_t getRecordSize() const { return m_nRecordSize; }
    int32_t getCount() const { return static_cast<int32_t>(m_bytes.size() / m_nRecordSize); }
    // New records are zero; a negative count empties.
    void resize(int32_t count);

    // The record's bytes, its first 32 bits as a host-order value; null outside 0 .. count - 1.
    const uint8_t* getRecord(int32_t index) const;
    uint8_t* getRecord(int32_t index);
    // The leading 32-bit value of a record; 0 outside the records.
    uint32_t getHead(int32_t index) const;
    bool setHead(int32_t index, uint32_t value);

    // Storing writes the count and the records; loading reads them, refusing a count that the
    // remaining payload cannot hold before anything is allocated for it.
    bool serialize(bool storing, CEthMemArchive& archive);
    // Exchanges the records (and their blocks) of two lists of the same record size, without
    // copying or allocating; false, nothing exchanged, when the record sizes differ.
    bool swap(CMsgRecords& other);
    // Asks the processor, for writing, for the block a decode of as many records as now would
    // write into; a hint only.
    void prefetchForDecode() const;

private:
    uint32_t m_nRecordSize;
    std::vector<uint8_t> m_bytes;
};
