#include "platform/Adler32.h"

#include <algorithm>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace platform {

namespace {

constexpr uint32_t kModulus = 65521;
// The most bytes summed before both sums must be reduced, so that the second never overflows
// 32 bits: 255 n (n + 1) / 2 + (n + 1) (kModulus - 1) < 2^32.
constexpr std::size_t kRunBytes = 5552;

uint32_t adler32Scalar(uint32_t adler, const uint8_t* bytes, std::size_t length)
{
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    while (length > 0) {
        const std::size_t run = std::min(length, kRunBytes);
        for (const uint8_t* end = bytes + run; bytes != end; ++bytes) {
            s1 += *bytes;
            s2 += s1;
        }
        length -= run;
        s1 %= kModulus;
        s2 %= kModulus;
    }
    return s2 << 16 | s1;
}

#if defined(__x86_64__)

__attribute__((target("avx2"))) uint32_t sumOfLanes(__m256i lanes)
{
    const __m128i half = _mm_add_epi32(_mm256_castsi256_si128(lanes), _mm256_extracti128_si256(lanes, 1));
    const __m128i quarter = _mm_add_epi32(half, _mm_unpackhi_epi64(half, half));
    return static_cast<uint32_t>(_mm_cvtsi128_si32(quarter) + _mm_extract_epi32(quarter, 1));
}

// 32 bytes a step: the first sum gains their sum, the second the first sum before the step 32
// times over plus the bytes weighted 32 down to 1. Over a run the lanes keep the bytes' sums, the
// running total of those sums before each step, and the weighted sums; they are folded into the
// two sums once a run.
__attribute__((target("avx2"))) uint32_t adler32Avx2(uint32_t adler, const uint8_t* bytes, std::size_t length)
{
    constexpr std::size_t kStep = 32;
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    const __m256i zero = _mm256_setzero_si256();
    uint64_t s1 = adler & 0xFFFF;
    uint64_t s2 = adler >> 16;
    while (length >= kStep) {
        const std::size_t steps = std::min(length, kRunBytes) / kStep;
        __m256i sums = zero;
        __m256i sumsBefore = zero;
        __m256i weighted = zero;
        for (std::size_t i = 0; i < steps; ++i, bytes += kStep) {
            const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes));
            sumsBefore = _mm256_add_epi32(sumsBefore, sums);
            sums = _mm256_add_epi32(sums, _mm256_sad_epu8(block, zero));
            weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), ones));
        }
        length -= steps * kStep;
        s2 = (s2 + s1 * steps * kStep + kStep * uint64_t{sumOfLanes(sumsBefore)} + sumOfLanes(weighted)) % kModulus;
        s1 = (s1 + sumOfLanes(sums)) % kModulus;
    }
    return adler32Scalar(static_cast<uint32_t>(s2 << 16 | s1), bytes, length);
}

#endif

using Adler32Function = uint32_t (*)(uint32_t, const uint8_t*, std::size_t);

Adler32Function bestAdler32()
{
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2"))
        return adler32Avx2;
#endif
    return adler32Scalar;
}

}  // namespace

uint32_t adler32(uint32_t adler, const void* bytes, std::size_t length)
{
    static const Adler32Function sum = bestAdler32();
    return sum(adler, static_cast<const uint8_t*>(bytes), length);
}

}  // namespace platform
