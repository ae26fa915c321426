// The configuration file's checksum must be Adler-32 to the bit, whatever the length, the bytes'
// values and their alignment in memory: a wrong sum refuses every file the user saved.
#include "platform/Adler32.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

// The sum as defined, byte by byte, reduced at every step.
uint32_t definedAdler32(uint32_t adler, const uint8_t* bytes, std::size_t length)
{
    uint32_t s1 = adler & 0xFFFF;
    uint32_t s2 = adler >> 16;
    for (std::size_t i = 0; i < length; ++i) {
        s1 = (s1 + bytes[i]) % 65521;
        s2 = (s2 + s1) % 65521;
    }
    return s2 << 16 | s1;
}

TEST(Adler32Test, KnownSums)
{
    const std::string wikipedia = "Wikipedia";
    EXPECT_EQ(platform::adler32(platform::kAdler32Start, wikipedia.data(), wikipedia.size()), 0x11E60398u);
    EXPECT_EQ(platform::adler32(platform::kAdler32Start, nullptr, 0), 1u);
}

// Lengths around the vector step and the run after which the sums are reduced, all bytes at their
// largest value (where a lane or a sum would overflow first), random bytes, every alignment, and
// a sum continued from pieces.
TEST(Adler32Test, SumsAsDefinedForEveryLengthAndAlignment)
{
    std::mt19937 random(12345);
    std::vector<uint8_t> randomBytes(200000);
    for (uint8_t& byte : randomBytes)
        byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> fullBytes(randomBytes.size(), 0xFF);

    const std::size_t lengths[] = {1, 31, 32, 33, 63, 64, 65, 5535, 5536, 5551, 5552, 5553, 5600, 11104, 11105, 100000, 199990};
    const std::vector<uint8_t>* const inputs[] = {&fullBytes, &randomBytes};
    for (const std::vector<uint8_t>* bytes : inputs) {
        for (const std::size_t length : lengths) {
            for (std::size_t offset = 0; offset < 8; ++offset) {
                const uint8_t* at = bytes->data() + offset;
                for (const uint32_t start : {platform::kAdler32Start, 0xFFF0FFF0u, 0x12345678u % 65521}) {
                    ASSERT_EQ(platform::adler32(start, at, length), definedAdler32(start, at, length))
                        << "length " << length << " offset " << offset << " start " << start;
                }
            }
        }
    }

    uint32_t pieces = platform::kAdler32Start;
    for (std::size_t at = 0, size = 1; at < randomBytes.size(); at += size, size = size * 3 % 9973 + 1) {
        size = std::min(size, randomBytes.size() - at);
        pieces = platform::adler32(pieces, randomBytes.data() + at, size);
    }
    EXPECT_EQ(pieces, definedAdler32(platform::kAdler32Start, randomBytes.data(), randomBytes.size()));
}

}  // namespace
