#include "VorUzu/comm/PacketChecksum.h"

#include <cstring>

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VOLMARA_CHECKSUM_AVX2 1
#include <immintrin.h>
#endif

namespace packetchecksum {

namespace {

constexpr size_t kBlock = 32;

// The bytes left after the blocks, one by one.
uint32_t finish(const uint8_t* bytes, size_t from, size_t n, uint32_t a, uint32_t b, uint8_t* copyTo)
{
    if (copyTo != nullptr && n > from)
        std::memcpy(copyTo + from, bytes + from, n - from);
    for (size_t i = from; i < n; ++i) {
        a += bytes[i];
        b += a;
    }
    return b;
}

} // namespace

uint32_t computePortable(const uint8_t* bytes, size_t n, uint8_t* copyTo)
{
    // Weights and bytes fit 16 bits, which lets the compiler use its multiply-add of 16-bit
    // pairs into 32-bit sums.
    static constexpr int16_t kWeights[kBlock] = {32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17,
                                                 16, 15, 14, 13, 12, 11, 10, 9,  8,  7,  6,  5,  4,  3,  2,  1};
    uint32_t a = 0;
    uint32_t b = 0;
    size_t i = 0;
    for (; i + kBlock <= n; i += kBlock) {
        int32_t sum = 0;
        int32_t weighted = 0;
        for (size_t j = 0; j < kBlock; ++j) {
            const int16_t value = bytes[i + j];
            sum += value;
            weighted += int32_t(kWeights[j]) * int32_t(value);
        }
        b += static_cast<uint32_t>(kBlock) * a + static_cast<uint32_t>(weighted);
        a += static_cast<uint32_t>(sum);
    }
    if (copyTo != nullptr && i > 0)
        std::memcpy(copyTo, bytes, i);
    return finish(bytes, i, n, a, b, copyTo);
}

#ifdef VOLMARA_CHECKSUM_AVX2

bool hasVectorVersion()
{
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
}

namespace {

template <bool kCopy>
__attribute__((target("avx2"))) inline __m256i loadBlock(const uint8_t* bytes, size_t at, uint8_t* copyTo)
{
    const __m256i block = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bytes + at));
    if constexpr (kCopy)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(copyTo + at), block);
    return block;
}

// The blocks with or without the copy, so that the loop asks nothing per block.
template <bool kCopy>
__attribute__((target("avx2"))) uint32_t sumVector(const uint8_t* bytes, size_t n, uint8_t* copyTo)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_setr_epi8(32, 31, 30, 29, 28, 27, 26, 25, 24, 23, 22, 21, 20, 19, 18, 17, 16, 15,
                                             14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1);
    const __m256i ones = _mm256_set1_epi16(1);
    // Per 32-bit lane, all modulo 2^32 like the checksum itself: the byte sums, the sum of the
    // running byte sums before each block (each block adds 32 times the A it starts with), and
    // the weighted sums. Weights 1 to 32 times bytes, two at a time, stay below 16,066, so the
    // pairs of two blocks still fit a signed 16-bit lane together and are widened once.
    __m256i sums = zero;
    __m256i runningSums = zero;
    __m256i weighted = zero;
    size_t i = 0;
    for (; i + 2 * kBlock <= n; i += 2 * kBlock) {
        const __m256i first = loadBlock<kCopy>(bytes, i, copyTo);
        const __m256i second = loadBlock<kCopy>(bytes, i + kBlock, copyTo);
        const __m256i firstSum = _mm256_sad_epu8(first, zero);
        runningSums = _mm256_add_epi32(runningSums, _mm256_add_epi32(_mm256_add_epi32(sums, sums), firstSum));
        sums = _mm256_add_epi32(sums, _mm256_add_epi32(firstSum, _mm256_sad_epu8(second, zero)));
        const __m256i pairs =
            _mm256_add_epi16(_mm256_maddubs_epi16(first, weights), _mm256_maddubs_epi16(second, weights));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(pairs, ones));
    }
    if (i + kBlock <= n) {
        const __m256i block = loadBlock<kCopy>(bytes, i, copyTo);
        runningSums = _mm256_add_epi32(runningSums, sums);
        sums = _mm256_add_epi32(sums, _mm256_sad_epu8(block, zero));
        weighted = _mm256_add_epi32(weighted, _mm256_madd_epi16(_mm256_maddubs_epi16(block, weights), ones));
        i += kBlock;
    }
    alignas(32) uint32_t lanes[3][8];
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[0]), sums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[1]), runningSums);
    _mm256_store_si256(reinterpret_cast<__m256i*>(lanes[2]), weighted);
    uint32_t a = 0;
    uint32_t running = 0;
    uint32_t b = 0;
    for (int lane = 0; lane < 8; ++lane) {
        a += lanes[0][lane];
        running += lanes[1][lane];
        b += lanes[2][lane];
    }
    b += static_cast<uint32_t>(kBlock) * running;
    return finish(bytes, i, n, a, b, copyTo);
}

} // namespace

__attribute__((target("avx2"))) uint32_t computeVector(const uint8_t* bytes, size_t n, uint8_t* copyTo)
{
    return copyTo != nullptr ? sumVector<true>(bytes, n, copyTo) : sumVector<false>(bytes, n, nullptr);
}

#else

bool hasVectorVersion()
{
    return false;
}

uint32_t computeVector(const uint8_t* bytes, size_t n, uint8_t* copyTo)
{
    return computePortable(bytes, n, copyTo);
}

#endif

uint32_t compute(const uint8_t* bytes, size_t n, uint8_t* copyTo)
{
    static const auto version = hasVectorVersion() ? computeVector : computePortable;
    return version(bytes, n, copyTo);
}

} // namespace packetchecksum
