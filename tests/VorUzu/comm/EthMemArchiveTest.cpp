/*
 * Fixes the byte form that the memory archive gives to values: big-endian for the integer,
 * character and bool types, and a refusal for floating-point and 64-bit ones. Writes go through a
 * helper that runs them on a storing archive and returns the bytes up to its position; reads run
 * on a loading archive over prepared bytes. Containers are serialised through the same archive,
 * and there the elements of a vector keep the host's byte order.
 */
#include "VorUzu/comm/EthMemArchive.h"

#include "core/STLString.h"
#include "core/STLVector.h"
#include "support/CodecBytes.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using codectest::Bytes;
using codectest::cat;

// Ample for the longest output here, the vector at 4 + 11 + 4 + 4 + 4 = 27 bytes.
constexpr uint32_t kRoom = 64;

// Runs a write on a storing archive over a buffer and gives the bytes written.
Bytes written(const std::function<int32_t(CEthMemArchive&)>& write, int32_t* result = nullptr)
{
    uint8_t buffer[kRoom] = {};
    CEthMemArchive archive(buffer, kRoom, IArchive::MODE_STORING);
    const int32_t r = write(archive);
    if (result)
        *result = r;
    // The position counts the bytes written, so a write that was refused gives an empty result.
    return Bytes(buffer, buffer + archive.getPosition());
}

TEST(EthMemArchive, TypedValuesAreBigEndian)
{
    // The casts choose the overload under test, and with it the width: int16_t(-2) gives the two
    // bytes FF FE, int32_t(-1) gives four.
    const struct
    {
        const char* name;
        std::function<int32_t(CEthMemArchive&)> write;
        Bytes expected;
    } cases[] = {
        {"uint16", [](CEthMemArchive& a) { return a << uint16_t(0x1234); }, {0x12, 0x34}},
        {"int16", [](CEthMemArchive& a) { return a << int16_t(-2); }, {0xFF, 0xFE}},
        {"uint32", [](CEthMemArchive& a) { return a << uint32_t(0x12345678); }, {0x12, 0x34, 0x56, 0x78}},
        {"int32", [](CEthMemArchive& a) { return a << int32_t(-1); }, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"char32_t", [](CEthMemArchive& a) { return a << char32_t(0x01020304); }, {0x01, 0x02, 0x03, 0x04}},
        {"wchar_t", [](CEthMemArchive& a) { return a << wchar_t(0x0A0B0C0D); }, {0x0A, 0x0B, 0x0C, 0x0D}},
        {"bool true", [](CEthMemArchive& a) { return a << true; }, {0x01}},
        {"bool false", [](CEthMemArchive& a) { return a << false; }, {0x00}},
        {"unsigned char", [](CEthMemArchive& a) { return a << static_cast<unsigned char>(0xAB); }, {0xAB}},
        {"char", [](CEthMemArchive& a) { return a << 'x'; }, {'x'}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t result = -1;
        EXPECT_EQ(written(c.write, &result), c.expected);
        EXPECT_EQ(result, IArchive::AR_OK);
    }
}

TEST(EthMemArchive, ReadsBigEndianBack)
{
    // 13 bytes: 2 + 2 + 4 + 4 for the integers and one for the bool, so nothing is left for the
    // last read.
    Bytes bytes = {0x12, 0x34, 0xFF, 0xFE, 0x89, 0xAB, 0xCD, 0xEF, 0x80, 0x00, 0x00, 0x01, 0x02};
    CEthMemArchive archive(bytes.data(), static_cast<uint32_t>(bytes.size()), IArchive::MODE_LOADING);
    uint16_t u16 = 0;
    int16_t i16 = 0;
    uint32_t u32 = 0;
    int32_t i32 = 0;
    bool flag = false;
    EXPECT_EQ(archive >> u16, IArchive::AR_OK);
    EXPECT_EQ(archive >> i16, IArchive::AR_OK);
    EXPECT_EQ(archive >> u32, IArchive::AR_OK);
    EXPECT_EQ(archive >> i32, IArchive::AR_OK);
    EXPECT_EQ(archive >> flag, IArchive::AR_OK); // any byte other than 0 reads as true
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(i16, -2);
    EXPECT_EQ(u32, 0x89ABCDEFu);
    // The bytes 80 00 00 01 set the sign bit, which gives the lowest value plus one.
    EXPECT_EQ(i32, INT32_MIN + 1);
    EXPECT_TRUE(flag);
    // A short read transfers nothing and leaves the value.
    EXPECT_EQ(archive >> u32, IArchive::AR_SHORT);
    EXPECT_EQ(u32, 0x89ABCDEFu);
}

TEST(EthMemArchive, FloatingPointAnd64BitValuesHaveNoWireForm)
{
    const std::function<int32_t(CEthMemArchive&)> writes[] = {
        [](CEthMemArchive& a) { return a << 1.5f; },
        [](CEthMemArchive& a) { return a << 2.5; },
        [](CEthMemArchive& a) { return a << int64_t(7); },
    };
    for (const auto& write : writes) {
        int32_t result = 0;
        // A refused value must leave no partial bytes behind, or whatever follows it would be
        // shifted.
        EXPECT_TRUE(written(write, &result).empty());
        EXPECT_EQ(result, IArchive::AR_WRONG_MODE);
    }

    // 16 bytes are enough for each of the three types, so the refusals below cannot come from a
    // lack of data.
    Bytes bytes(16, 0x11);
    CEthMemArchive archive(bytes.data(), static_cast<uint32_t>(bytes.size()), IArchive::MODE_LOADING);
    float f = 0;
    double d = 0;
    int64_t i = 0;
    EXPECT_EQ(archive >> f, IArchive::AR_WRONG_MODE);
    EXPECT_EQ(archive >> d, IArchive::AR_WRONG_MODE);
    EXPECT_EQ(archive >> i, IArchive::AR_WRONG_MODE);
    // The refused reads consumed nothing; a later read would still start at the first byte.
    EXPECT_EQ(archive.getPosition(), 0u);
}

TEST(EthMemArchive, ClassHeaderCountsAndLengthsFollowNetworkOrderButVectorElementsDoNot)
{
    CSTLVector<uint16_t> words;
    words.push_back(0x0102);
    words.push_back(0x0304);
    // The container's bool is turned into the helper's integer result, which is not looked at
    // here: a failed write would show in the bytes compared below.
    const Bytes vectorBytes = written([&](CEthMemArchive& a) { return words.serialize(a) ? 0 : 1; });
    // The name length is 10 letters plus the NUL, 0x0B. Only the lengths, version and count are
    // converted: element 0x0102 goes out as 02 01, as it lies in memory, so the expected bytes
    // hold only on a little-endian host.
    EXPECT_EQ(vectorBytes, cat({
                               {0x00, 0x00, 0x00, 0x0B},                          // name length, NUL counted
                               {'C', 'S', 'T', 'L', 'V', 'e', 'c', 't', 'o', 'r', 0}, // name
                               {0x00, 0x00, 0x00, 0x01},                          // version 1
                               {0x00, 0x00, 0x00, 0x02},                          // count 2
                               {0x02, 0x01, 0x04, 0x03},                          // elements, host little-endian
                           }));

    CSTLString text("ab");
    const Bytes stringBytes = written([&](CEthMemArchive& a) { return text.serialize(a) ? 0 : 1; });
    // The text length of 2 leaves out the NUL, although one is written; the class name's length
    // counts its own.
    EXPECT_EQ(stringBytes, cat({
                               {0x00, 0x00, 0x00, 0x0B},                          // name length
                               {'C', 'S', 'T', 'L', 'S', 't', 'r', 'i', 'n', 'g', 0}, // name
                               {0x00, 0x00, 0x00, 0x01},                          // version 1
                               {0x00, 0x00, 0x00, 0x02},                          // length 2
                               {'a', 'b', 0},                                     // text and NUL
                           }));

    Bytes readBack = vectorBytes;
    CEthMemArchive loading(readBack.data(), static_cast<uint32_t>(readBack.size()), IArchive::MODE_LOADING);
    CSTLVector<uint16_t> loaded;
    // The loaded elements equal the originals because writing and reading both use this host's
    // byte order.
    ASSERT_TRUE(loaded.serialize(loading));
    EXPECT_TRUE(loaded.isEqual(words));
}

TEST(EthMemArchive, ReportsNetworkOrder)
{
    uint8_t buffer[4];
    CEthMemArchive archive(buffer, sizeof buffer, IArchive::MODE_STORING);
    EXPECT_TRUE(archive.isNetworkOrder());
    EXPECT_FALSE(archive.isFileBacked());
}

} // namespace
