#include "VorUzu/comm/PacketChecksum.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

// The checksum as written down: per byte A += b, then B += A, modulo 2^32.
uint32_t bytewise(const std::vector<uint8_t>& bytes, size_t n)
{
    uint32_t a = 0, b = 0;
    for (size_t i = 0; i < n; ++i) {
        a += bytes[i];
        b += a;
    }
    return b;
}

using ChecksumVersion = uint32_t (*)(const uint8_t*, size_t, uint8_t*);

TEST(PacketChecksum, EveryVersionAgreesWithTheBytewiseSum)
{
    // All 0xFF bytes give the largest sums (and wrap B); the pattern makes every weight count.
    std::vector<uint8_t> ones(70000, 0xFF);
    std::vector<uint8_t> pattern(70000);
    for (size_t i = 0; i < pattern.size(); ++i)
        pattern[i] = static_cast<uint8_t>(0xFF - (i * 37) % 256);

    std::vector<std::pair<const char*, ChecksumVersion>> versions = {{"portable", packetchecksum::computePortable},
                                                             {"chosen", packetchecksum::compute}};
    if (packetchecksum::hasVectorVersion())
        versions.emplace_back("vector", packetchecksum::computeVector);

    std::vector<size_t> lengths;
    for (size_t n = 0; n <= 130; ++n)
        lengths.push_back(n);
    for (size_t n : {8188u, 8192u, 65536u, 70000u})
        lengths.push_back(n);

    for (const auto& [name, version] : versions) {
        SCOPED_TRACE(name);
        for (const auto* bytes : {&ones, &pattern}) {
            for (size_t n : lengths) {
                SCOPED_TRACE(n);
                ASSERT_EQ(version(bytes->data(), n, nullptr), bytewise(*bytes, n));
                std::vector<uint8_t> copy(n + 1, 0xA5);
                ASSERT_EQ(version(bytes->data(), n, copy.data()), bytewise(*bytes, n));
                EXPECT_TRUE(std::equal(copy.begin(), copy.begin() + n, bytes->begin()));
                EXPECT_EQ(copy[n], 0xA5); // nothing written past the bytes
            }
        }
    }
}

} // namespace
