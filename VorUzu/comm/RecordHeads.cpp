#include "VorUzu/comm/RecordHeads.h"

#include "VorUzu/comm/ByteOrder.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOLMARA_RECORD_HEADS_SSSE3 1
#include <immintrin.h>
#endif

namespace recordheads {

namespace {

constexpr size_t kHeadSize = 4;

// The records from first on, one by one.
void copyFrom(size_t first, const uint8_t* from, uint8_t* to, size_t count, size_t stride)
{
    const size_t start = first * stride;
    const size_t end = count * stride;
    if (from != to && end > start)
        std::memcpy(to + start, from + start, end - start);
    // Stride and end in locals: the byte stores may alias anything the compiler would otherwise
    // read again.
    for (size_t at = start; at < end; at += stride) {
        const uint32_t head = byteorder::loadBe32(from + at);
        std::memcpy(to + at, &head, kHeadSize);
    }
}

} // namespace

void copyPortable(const uint8_t* from, uint8_t* to, size_t count, size_t stride)
{
    copyFrom(0, from, to, count, stride);
}

#ifdef VOLMARA_RECORD_HEADS_SSSE3

bool hasVectorVersion()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("ssse3");
}

__attribute__((target("ssse3"))) void copyVector(const uint8_t* from, uint8_t* to, size_t count, size_t stride)
{
    constexpr size_t kVector = 16;
    constexpr size_t kGroup = 4;
    if (stride > kVector) {
        copyPortable(from, to, count, stride);
        return;
    }
    // Each record is moved as 16 bytes with its head turned. A record shorter than that takes
    // the start of the records after it along unchanged, which their own stores, coming after,
    // overwrite: so the records go strictly in order. The last records, whose 16 bytes would
    // reach past the end, go one by one.
    const __m128i turnHead = _mm_setr_epi8(3, 2, 1, 0, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
    const size_t total = count * stride;
    const size_t whole = total >= kVector ? (total - kVector) / stride + 1 : 0;
    size_t record = 0;
    for (; record + kGroup <= whole; record += kGroup) {
        const uint8_t* source = from + record * stride;
        uint8_t* target = to + record * stride;
        const __m128i r0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
        const __m128i r1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + stride));
        const __m128i r2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 2 * stride));
        const __m128i r3 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 3 * stride));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target), _mm_shuffle_epi8(r0, turnHead));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + stride), _mm_shuffle_epi8(r1, turnHead));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 2 * stride), _mm_shuffle_epi8(r2, turnHead));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(target + 3 * stride), _mm_shuffle_epi8(r3, turnHead));
    }
    for (; record < whole; ++record) {
        const __m128i r = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + record * stride));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + record * stride), _mm_shuffle_epi8(r, turnHead));
    }
    copyFrom(record, from, to, count, stride);
}

#else

bool hasVectorVersion()
{
    return false;
}

void copyVector(const uint8_t* from, uint8_t* to, size_t count, size_t stride)
{
    copyPortable(from, to, count, stride);
}

#endif

void copyInHostOrder(const uint8_t* from, uint8_t* to, size_t count, size_t stride)
{
    static const auto version = hasVectorVersion() ? copyVector : copyPortable;
    version(from, to, count, stride);
}

} // namespace recordheads
