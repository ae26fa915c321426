#pragma once
// The checksum that closes every packet of the bridge protocol: two 32-bit accumulators A and B
// from 0; for each byte b, A += b, then B += A (both modulo 2^32); the checksum is B. Every
// received datagram is summed whole, so the sum runs many bytes at a time: over a block of K
// bytes, A grows by the block's sum and B by K * A plus the sum of (K - j) * b[j], which has no
// chain from byte to byte. Where the processor has AVX2 a vector version runs; both versions give
// the same value for every input.
#include <cstddef>
#include <cstdint>

namespace packetchecksum {

// The checksum of n bytes. When copyTo is given, the bytes are copied there on the way, so that
// a received datagram is read once.
uint32_t compute(const uint8_t* bytes, size_t n, uint8_t* copyTo = nullptr);

// The two versions that compute chooses between, for tests.
uint32_t computePortable(const uint8_t* bytes, size_t n, uint8_t* copyTo);
bool hasVectorVersion();
uint32_t computeVector(const uint8_t* bytes, size_t n, uint8_t* copyTo);

} // namespace packetchecksum
