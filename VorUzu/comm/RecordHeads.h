#pragma once
// The heads of received records: each record's first 32 bits travel big-endian and are kept in
// host order, the rest of the record as it came. The records of a meter message are copied out
// of the datagram and their heads turned in the same pass, four records (of up to 16 bytes) at a
// time where the processor has SSSE3: about 4.3 instructions a record, where the copy and then a
// turn of each head took 6.5 a record besides the copy.
#include <cstddef>
#include <cstdint>

namespace recordheads {

// Copies count records of stride bytes (at least 4) from from to to, each head turned to host
// order. from and to are the same block or blocks that do not overlap.
void copyInHostOrder(const uint8_t* from, uint8_t* to, size_t count, size_t stride);

// The two versions that copyInHostOrder chooses between, for tests.
void copyPortable(const uint8_t* from, uint8_t* to, size_t count, size_t stride);
bool hasVectorVersion();
void copyVector(const uint8_t* from, uint8_t* to, size_t count, size_t stride);

} // namespace recordheads
