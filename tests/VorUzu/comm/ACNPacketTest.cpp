/*
 * Tests CACNPacket from both ends: packets it builds are compared with bytes laid out by hand, and
 * hand-made datagrams are given to it and read back PDU by PDU. A PDU is a flags byte, a length L
 * that counts the whole PDU, then the vector, type and data it carries, with a pad byte after an
 * odd L. withChecksum works out the closing checksum apart from the class, so crafted content gets
 * past the checksum and reaches the walk over the PDUs. setBytes and readBytes answer for size and
 * checksum; a malformed walk shows only as a PDU count of 0. What a PDU leaves out comes from the
 * PDU before it, so many tests turn on the order of PDUs and of reads.
 */
#include "VorUzu/comm/ACNPacket.h"
#include "tests/VorUzu/comm/support/CodecBytes.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

using codectest::Bytes;
using codectest::cat;
using codectest::pduAt;
using codectest::SPdu;

// The packet checksum written out independently: A += b, B += A, the result B, big-endian.
Bytes withChecksum(Bytes content)
{
    // Both sums are unsigned 32-bit and wrap modulo 2^32 by the rules of the language. B weights
    // each byte by its distance from the end, so swapped bytes are noticed: 1, 2, 3 gives 3 x 1 +
    // 2 x 2 + 1 x 3 = 10.
    uint32_t a = 0, b = 0;
    for (uint8_t byte : content) {
        a += byte;
        b += a;
    }
    content.insert(content.end(), {uint8_t(b >> 24), uint8_t(b >> 16), uint8_t(b >> 8), uint8_t(b)});
    return content;
}

// Copies the whole packet, checksum included, so the result stays as it was when the packet is
// changed or reused afterwards.
Bytes packetBytes(const CACNPacket& packet)
{
    return Bytes(packet.getBytes(), packet.getBytes() + packet.getSize());
}

// Test data 1, 8, 15 and so on modulo 256. As 7 is odd, 256 bytes in a row are all different, so
// data copied from or to a shifted place do not compare equal.
Bytes sequence(size_t n)
{
    Bytes data(n);
    for (size_t i = 0; i < n; ++i)
        data[i] = static_cast<uint8_t>(i * 7 + 1);
    return data;
}

// Fixes the complete byte layout of the simplest packet. The pad is not counted in L but is
// covered by the checksum, which is why it is appended before withChecksum: 25 bytes of PDU, 1 of
// pad and 4 of checksum make 30.
TEST(ACNPacket, OnePduMessagePacketLayout)
{
    const Bytes data = sequence(19);
    CACNPacket packet;
    ASSERT_TRUE(packet.build(0xFF00, 1, data.data(), data.size()));

    Bytes expected = {
        0xBF,       // flags: vector, type, data
        0x19,       // L = 6 + 19 = 25, one-byte form
        0x00, 0xFF, // vector 0xFF00, little-endian
        0x01, 0x00, // type 1, little-endian
    };
    expected.insert(expected.end(), data.begin(), data.end());
    expected.push_back(0x00); // pad: L is odd
    expected = withChecksum(expected);
    ASSERT_EQ(expected.size(), 30u);
    EXPECT_EQ(packetBytes(packet), expected);
    EXPECT_EQ(packet.getPduCount(), 1);
}

// One data size on either side of a switch between length forms. L includes the length field
// itself, so a longer form also adds to L: the header takes 6, 8 or 10 bytes.
struct LengthFormCase
{
    size_t dataLength;
    // A first byte of 0x00 announces a 16-bit length and 0x01 a 32-bit one, both little-endian;
    // other values are L itself. For 250 data bytes, 0x00 is followed by 02 01, which is 0x0102 =
    // 258.
    Bytes lengthField; // the bytes after the flags byte
    size_t pduLength;  // L
};

// One data byte more can add three to L: 249 bytes give 6 + 249 = 255, the most one byte can hold,
// while 250 need the 16-bit form and give 8 + 250 = 258.
TEST(ACNPacket, LengthFormsSwitchAtTheirLimits)
{
    const LengthFormCase cases[] = {
        {0, {0x06}, 6},
        {249, {0xFF}, 255},                                    // largest one-byte form
        {250, {0x00, 0x02, 0x01}, 258},                        // 16-bit form, L = data + 8
        {65427, {0x00, 0x9B, 0xFF}, 65435},                    // largest 16-bit form (not 65535)
        {65428, {0x01, 0x9E, 0xFF, 0x00, 0x00}, 65438},        // 32-bit form, L = data + 10
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dataLength);
        const Bytes data = sequence(c.dataLength);
        CACNPacket packet;
        ASSERT_TRUE(packet.build(0x1234, 0x5678, data.data(), data.size()));
        const Bytes bytes = packetBytes(packet);
        // An odd L adds one pad byte and the checksum adds four, so L = 255 makes 260 bytes, and L
        // = 258 makes 262.
        ASSERT_EQ(bytes.size(), c.pduLength + (c.pduLength & 1) + 4);
        EXPECT_EQ(bytes[0], 0xBF);
        EXPECT_EQ(Bytes(bytes.begin() + 1, bytes.begin() + 1 + c.lengthField.size()), c.lengthField);
        // Offset of the vector, after the flags byte and 1, 3 or 5 length bytes: 2, 4 or 6. The
        // type follows it, and the data begin four bytes further on.
        const size_t fields = 1 + c.lengthField.size();
        EXPECT_EQ(Bytes(bytes.begin() + fields, bytes.begin() + fields + 4), (Bytes{0x34, 0x12, 0x78, 0x56}));
        EXPECT_EQ(Bytes(bytes.begin() + fields + 4, bytes.begin() + fields + 4 + data.size()), data);
    }
}

// addPdu has to put the new PDU where the checksum of build stood and close the packet with a new
// one over both PDUs. The first PDU ends at 9, its pad moves the second to offset 10, and the
// content is 18 bytes long.
TEST(ACNPacket, OddPduIsPaddedAndTheNextStartsEven)
{
    const Bytes first = {0xA1, 0xA2, 0xA3};
    const Bytes second = {0xB1, 0xB2};
    CACNPacket packet;
    ASSERT_TRUE(packet.build(0xFF00, 1, first.data(), first.size()));
    ASSERT_TRUE(packet.addPdu(0x0002, 3, second.data(), second.size()));

    const Bytes expected = withChecksum({
        0xBF, 0x09, 0x00, 0xFF, 0x01, 0x00, 0xA1, 0xA2, 0xA3, // L = 9
        0x00,                                                 // pad
        0xBF, 0x08, 0x02, 0x00, 0x03, 0x00, 0xB1, 0xB2,       // L = 8, no pad
    });
    EXPECT_EQ(packetBytes(packet), expected);
    EXPECT_EQ(packet.getPduCount(), 2);

    // The second PDU is read before the first, so the walk must be able to go back. Indexes past
    // the end and below zero are refused.
    EXPECT_EQ(pduAt(packet, 1), (SPdu{0x0002, 3, second}));
    EXPECT_EQ(pduAt(packet, 0), (SPdu{0xFF00, 1, first}));
    EXPECT_EQ(pduAt(packet, 2), std::nullopt);
    EXPECT_EQ(pduAt(packet, -1), std::nullopt);
}

TEST(ACNPacket, ChecksumOfThreeBytes)
{
    CACNPacket packet;
    const Bytes content = {0x01, 0x02, 0x03};
    // With false as the last argument the bytes are taken without a checksum check, so all three
    // count as content until appendChecksum adds the four closing bytes.
    ASSERT_TRUE(packet.setBytes(content.data(), content.size(), false));
    EXPECT_EQ(packet.computeChecksum(), 10u); // A: 1, 3, 6; B: 1, 4, 10
    packet.appendChecksum(packet.computeChecksum());
    EXPECT_EQ(packetBytes(packet), (Bytes{0x01, 0x02, 0x03, 0x00, 0x00, 0x00, 0x0A}));
    // From here on the last four bytes are the stored checksum and only the bytes before them are
    // summed; summing all seven would not give 10 again.
    EXPECT_TRUE(packet.verifyChecksum());
    EXPECT_EQ(packet.getStoredChecksum(), 10u);
}

TEST(ACNPacket, ChecksumWrapsModulo2To32)
{
    // 8192 bytes of 0xFF: B = 255 * n (n + 1) / 2 exceeds 2^32 and wraps.
    const Bytes content(8188, 0xFF);
    CACNPacket packet;
    ASSERT_TRUE(packet.setBytes(content.data(), content.size(), false));
    // Held in 64 bits so that the product is exact before it is cut down. For n = 8188 the sum is
    // 8549070330, which is 4254103034 after one wrap; a product already wrapped at 32 bits would
    // lose its top bits before the division by 2.
    const uint64_t n = content.size();
    EXPECT_EQ(packet.computeChecksum(), static_cast<uint32_t>(255 * n * (n + 1) / 2));
}

// The expected checksum comes from the plain loop in withChecksum, so a fast sum that mishandles a
// partial block fails at that length. The content need not form valid PDUs, because setBytes
// answers for the checksum only. Length 0 is a datagram of nothing but four zero bytes.
TEST(ACNPacket, ChecksumAgreesWithTheBytewiseSumAtEveryLength)
{
    // Lengths around the block size of the fast sum, and bytes that make the weights matter.
    for (size_t n = 0; n <= 200; ++n) {
        SCOPED_TRACE(n);
        Bytes content(n);
        for (size_t i = 0; i < n; ++i)
            content[i] = static_cast<uint8_t>(0xFF - (i * 37) % 256);
        const Bytes bytes = withChecksum(content);
        CACNPacket packet;
        EXPECT_TRUE(packet.setBytes(bytes.data(), bytes.size(), true));
    }
}

// Flips one bit in each of the 24 bytes in turn: flags, lengths, fields, data, the pad at offset
// 11 and the checksum itself. After the refusal no PDU may be read, not even one the change did
// not touch.
TEST(ACNPacket, AnyChangedByteFailsEveryPdu)
{
    const Bytes a = {1, 2, 3, 4, 5};
    const Bytes b = {6, 7};
    CACNPacket sent;
    sent.build(0xFF00, 1, a.data(), a.size());
    sent.addPdu(0xFF00, 1, b.data(), b.size());
    const Bytes good = packetBytes(sent);

    for (size_t at = 0; at < good.size(); ++at) {
        SCOPED_TRACE(at);
        Bytes bad = good;
        bad[at] ^= 0x40;
        CACNPacket received;
        EXPECT_FALSE(received.setBytes(bad.data(), bad.size(), true));
        uint16_t vector, type;
        Bytes data;
        EXPECT_FALSE(received.getPdu(0, vector, type, data));
        EXPECT_FALSE(received.getPdu(1, vector, type, data));
    }
}

// Inheritance goes one PDU back at a time, not to the first full PDU: the third takes its data
// from the second, E1 E2 E3, and not D1 D2 D3. The second PDU has L = 5, just flags, length and
// three data bytes.
TEST(ACNPacket, PduWithoutFieldsInheritsFromThePduBefore)
{
    const Bytes bytes = withChecksum({
        0xBF, 0x09, 0x00, 0xFF, 0x01, 0x00, 0xD1, 0xD2, 0xD3, 0x00, // full PDU, padded
        0x80, 0x05, 0xE1, 0xE2, 0xE3, 0x00,                         // data only: vector, type inherited
        0x30, 0x06, 0x07, 0x00, 0x08, 0x00,                         // vector and type only: data inherited
    });
    CACNPacket packet;
    ASSERT_TRUE(packet.setBytes(bytes.data(), bytes.size(), true));
    ASSERT_EQ(packet.getPduCount(), 3);

    EXPECT_EQ(pduAt(packet, 1), (SPdu{0xFF00, 1, {0xE1, 0xE2, 0xE3}}));
    EXPECT_EQ(pduAt(packet, 2), (SPdu{0x0007, 8, {0xE1, 0xE2, 0xE3}}));
}

TEST(ACNPacket, PdusReadInAnyOrderGiveWhatTheyInherit)
{
    // The walk goes on from the PDU read last; reading backwards or again starts it afresh.
    const Bytes bytes = withChecksum({
        0xBF, 0x09, 0x00, 0xFF, 0x01, 0x00, 0xD1, 0xD2, 0xD3, 0x00, // full PDU, padded
        0x30, 0x06, 0x07, 0x00, 0x08, 0x00,                         // vector and type only: data inherited
        0x80, 0x05, 0xE1, 0xE2, 0xE3, 0x00,                         // data only: vector, type inherited
    });
    // What each index must give, whatever was read before it. The last PDU takes vector 7 and type
    // 8 from the one in the middle, so a walk that skips a PDU instead of applying its fields
    // gives 0xFF00 and 1 here.
    const struct {
        uint16_t vector;
        uint16_t type;
        Bytes data;
    } expected[] = {
        {0xFF00, 1, {0xD1, 0xD2, 0xD3}},
        {0x0007, 8, {0xD1, 0xD2, 0xD3}},
        {0x0007, 8, {0xE1, 0xE2, 0xE3}},
    };
    CACNPacket packet;
    ASSERT_TRUE(packet.setBytes(bytes.data(), bytes.size(), true));
    // The order covers a jump over unread PDUs at the start (2), steps back (2 to 0, 2 to 1),
    // repeats (1, 1 and 0, 0), single steps forward and a jump from 0 to 2.
    for (int32_t index : {2, 0, 1, 1, 2, 0, 0, 2, 1}) {
        SCOPED_TRACE(index);
        uint16_t vector = 0, type = 0;
        const uint8_t* data = nullptr;
        size_t size = 0;
        ASSERT_TRUE(packet.getPdu(index, vector, type, data, size));
        EXPECT_EQ(vector, expected[index].vector);
        EXPECT_EQ(type, expected[index].type);
        EXPECT_EQ(Bytes(data, data + size), expected[index].data);
        // The data are left where they are, inside the packet's own bytes.
        EXPECT_TRUE(data >= packet.getBytes() && data + size <= packet.getBytes() + packet.getSize());
    }
    uint16_t vector = 0, type = 0;
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(packet.getPdu(3, vector, type, data, size));

    // New bytes start the walk afresh: nothing is inherited from the packet before.
    const Bytes single = withChecksum({0x30, 0x06, 0x09, 0x00, 0x02, 0x00});
    ASSERT_TRUE(packet.setBytes(single.data(), single.size(), true));
    // A first PDU without data has nothing to inherit. The read still succeeds, with a null
    // pointer and size 0, so a caller has to look at the size before using the data.
    ASSERT_TRUE(packet.getPdu(0, vector, type, data, size));
    EXPECT_EQ(data, nullptr);
    EXPECT_EQ(size, 0u);
}

// collectData looks for the PDUs of one vector and type and counts the data blocks they refer to;
// getCollectedData then hands the blocks out by index. A block is told apart by where it lies in
// the packet, not by its value, so copies that inherit it add nothing while equal bytes carried
// twice count twice.
TEST(ACNPacket, CollectedDataGiveEachBlockOnce)
{
    const Bytes message = {0xBF, 0x09, 0x00, 0xFF, 0x01, 0x00, 0xD1, 0xD2, 0xD3, 0x00}; // vector 0xFF00, type 1
    const Bytes other = {0xBF, 0x08, 0x00, 0xFF, 0x01, 0x00, 0xE1, 0xE2};               // the same, other data
    const Bytes elsewhere = {0xBF, 0x09, 0x34, 0x12, 0x01, 0x00, 0xD1, 0xD2, 0xD3, 0x00}; // vector 0x1234
    const Bytes asMessage = {0x30, 0x06, 0x00, 0xFF, 0x01, 0x00}; // vector and type, data inherited
    // Only the vector flag is set, so the last two bytes are not read as a type: type 1 stays in
    // force. Were they taken as type 0, the cases that switch away and back would lose the match.
    const Bytes away = {0x10, 0x06, 0x34, 0x12, 0x00, 0x00};      // vector 0x1234, the rest inherited
    const Bytes back = {0x10, 0x06, 0x00, 0xFF, 0x00, 0x00};      // vector 0xFF00, the rest inherited
    const Bytes bare = {0x00, 0x05, 0x00, 0x00, 0x00, 0x00};      // everything inherited, padded
    const Bytes short3 = {0x80, 0x05, 0xE1, 0xE2, 0xE3, 0x00};    // three data bytes of its own
    const Bytes d = {0xD1, 0xD2, 0xD3};
    const Bytes e2 = {0xE1, 0xE2};
    const Bytes e3 = {0xE1, 0xE2, 0xE3};
    const struct {
        const char* name;
        Bytes content;
        std::vector<Bytes> blocks;  // of vector 0xFF00, type 1
        // PDU count expected after the collection. It is 0 where the walk is refused, and then the
        // valid PDUs at the front give no block either.
        int32_t pdus;
    } cases[] = {
        {"a message, then copies inheriting it", cat({message, asMessage, asMessage, asMessage}), {d}, 4},
        {"copies without fields, the last without its pad", cat({message, bare, bare, {0x00, 0x05, 0x00, 0x00, 0x00}}),
         {d}, 4},
        {"copies switching the vector away and back", cat({message, away, back, away, back}), {d}, 5},
        {"data under another vector, inherited under the one asked for", cat({elsewhere, back, away, back}), {d}, 4},
        {"two messages, each inherited", cat({message, asMessage, other, asMessage}), {d, e2}, 4},
        // Equal PDUs that carry their own data carry two blocks.
        {"the same bytes carried twice", cat({asMessage, short3, short3}), {e3, e3}, 3},
        {"empty data, then data under another vector", cat({{0xBF, 0x06, 0x00, 0xFF, 0x01, 0x00}, bare, elsewhere}), {},
         3},
        {"a copy cut short by the end", cat({message, asMessage, {0x30, 0x06, 0x00, 0xFF}}), {}, 0},
        {"a malformed PDU after copies", cat({message, asMessage, asMessage, {0xBF, 0x0A, 0x00, 0xFF, 0x01, 0x00}}), {},
         0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Kept in a variable that outlives the packet, since readBytes leaves the datagram where
        // it lies and the collected pointers lead into it.
        const Bytes bytes = withChecksum(c.content);
        CACNPacket packet;
        ASSERT_TRUE(packet.readBytes(bytes.data(), bytes.size()));
        // In the case with data under another vector the block D1 D2 D3 arrives under 0x1234 and
        // counts once, when the next PDU inherits it under 0xFF00. Empty data make no block,
        // though the PDU itself matches.
        ASSERT_EQ(packet.collectData(0xFF00, 1), static_cast<int32_t>(c.blocks.size()));
        for (size_t i = 0; i < c.blocks.size(); ++i) {
            const uint8_t* data = nullptr;
            size_t size = 0;
            ASSERT_TRUE(packet.getCollectedData(static_cast<int32_t>(i), data, size));
            EXPECT_EQ(Bytes(data, data + size), c.blocks[i]) << "block " << i;
        }
        const uint8_t* data = nullptr;
        size_t size = 0;
        EXPECT_FALSE(packet.getCollectedData(static_cast<int32_t>(c.blocks.size()), data, size));
        EXPECT_EQ(packet.getPduCount(), c.pdus);
    }

    // A wrong checksum gives no block, nor do new bytes keep the blocks of the old.
    Bytes corrupt = withChecksum(cat({message, asMessage}));
    CACNPacket packet;
    ASSERT_TRUE(packet.readBytes(corrupt.data(), corrupt.size()));
    ASSERT_EQ(packet.collectData(0xFF00, 1), 1);
    // Byte 6 is the first data byte, after the six header bytes. The checksum at the end still
    // belongs to the old value, so the next readBytes must refuse the datagram.
    corrupt[6] ^= 0x01;
    EXPECT_FALSE(packet.readBytes(corrupt.data(), corrupt.size()));
    EXPECT_EQ(packet.collectData(0xFF00, 1), 0);
    const uint8_t* data = nullptr;
    size_t size = 0;
    EXPECT_FALSE(packet.getCollectedData(0, data, size));
}

// L = 7 is odd and the content ends right after it. Stepping on to the next even offset would lead
// to 8, one past the content, and that must count as a regular end, not as a PDU cut short.
TEST(ACNPacket, MissingFinalPadIsTolerated)
{
    const Bytes bytes = withChecksum({0xBF, 0x07, 0x00, 0xFF, 0x01, 0x00, 0x42});
    CACNPacket packet;
    ASSERT_TRUE(packet.setBytes(bytes.data(), bytes.size(), true));
    EXPECT_EQ(packet.getPduCount(), 1);
    uint16_t vector, type;
    Bytes data;
    ASSERT_TRUE(packet.getPdu(0, vector, type, data));
    EXPECT_EQ(data, Bytes{0x42});
}

// Crafted walks with valid checksums: each is refused at once, without a hang or an over-read.
TEST(ACNPacket, MalformedPduLengthsRejectThePacket)
{
    // With all fields present the smallest L is 6 in the one-byte form and 8 in the 16-bit form.
    // An L of 0 would keep the walk in place for good. For 0xFFFFFFFF, rounding the odd length up
    // to even gives 0 in 32-bit arithmetic, so L has to be compared with the bytes left before it
    // is added to anything.
    const struct
    {
        const char* name;
        Bytes content;
    } cases[] = {
        {"16-bit length 0", {0xBF, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00}},
        {"32-bit length 0", {0xBF, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0xFF, 0x01, 0x00}},
        {"one-byte length 2", {0xBF, 0x02, 0x00, 0xFF, 0x01, 0x00}},
        {"one-byte length 3", {0xBF, 0x03, 0x00, 0xFF, 0x01, 0x00}},
        {"one-byte length 4", {0xBF, 0x04, 0x00, 0xFF, 0x01, 0x00}},
        {"one-byte length 5", {0xBF, 0x05, 0x00, 0xFF, 0x01, 0x00}},
        {"no fields, 2 bytes after length", {0x80, 0x04, 0xAA, 0xBB}},
        {"16-bit length below its header", {0xBF, 0x00, 0x07, 0x00, 0x00, 0xFF, 0x01, 0x00}},
        {"end past the content", {0xBF, 0x0A, 0x00, 0xFF, 0x01, 0x00, 0x01, 0x02}},
        {"32-bit length past the content", {0xBF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0xFF, 0x01, 0x00}},
        {"truncated 16-bit length field", {0xBF, 0x00, 0x08}},
        {"lone flags byte after a PDU", {0xBF, 0x06, 0x00, 0xFF, 0x01, 0x00, 0xBF}},
        {"garbage after a PDU", {0xBF, 0x06, 0x00, 0xFF, 0x01, 0x00, 0xBF, 0x03, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes bytes = withChecksum(c.content);
        CACNPacket packet;
        // The checksum is right, so setBytes succeeds; the refusal shows in the count. In the last
        // two cases a valid first PDU is given up together with the bad one behind it.
        ASSERT_TRUE(packet.setBytes(bytes.data(), bytes.size(), true));
        EXPECT_EQ(packet.getPduCount(), 0);
        uint16_t vector, type;
        Bytes data;
        EXPECT_FALSE(packet.getPdu(0, vector, type, data));
    }
}

// kMaxDatagram itself is still accepted and one byte more is refused. A refused datagram leaves
// the packet empty: the size is 0 although the largest datagram was held just before.
TEST(ACNPacket, ReceivedDatagramSizeLimits)
{
    CACNPacket packet;
    const Bytes largest(CACNPacket::kMaxDatagram, 0);
    EXPECT_TRUE(packet.setBytes(largest.data(), largest.size(), false));
    EXPECT_EQ(packet.getSize(), CACNPacket::kMaxDatagram);

    const Bytes oversize(CACNPacket::kMaxDatagram + 1, 0);
    EXPECT_FALSE(packet.setBytes(oversize.data(), oversize.size(), false));
    EXPECT_EQ(packet.getSize(), 0u);

    const Bytes tooShortForChecksum = {0x00, 0x00, 0x00};
    EXPECT_FALSE(packet.setBytes(tooShortForChecksum.data(), tooShortForChecksum.size(), true));
    uint16_t vector, type;
    Bytes data;
    EXPECT_FALSE(packet.getPdu(0, vector, type, data));

    // The checksum of no bytes is 0, so four zero bytes are a valid datagram. Success from
    // setBytes therefore does not promise that there is a PDU to read.
    const Bytes emptyContent = withChecksum({});
    EXPECT_TRUE(packet.setBytes(emptyContent.data(), emptyContent.size(), true));
    EXPECT_EQ(packet.getPduCount(), 0);
}

// The packet first takes a datagram whose walk is refused, a 16-bit length of 0. build has to drop
// that verdict along with the bytes, or the new PDU would stay unreadable.
TEST(ACNPacket, PacketIsReusedByBuild)
{
    const Bytes data = {9, 8};
    CACNPacket packet;
    const Bytes junk = withChecksum({0xBF, 0x00, 0x00, 0x00});
    packet.setBytes(junk.data(), junk.size(), true);
    ASSERT_TRUE(packet.build(0xFF00, 1, data.data(), data.size()));
    EXPECT_EQ(packet.getPduCount(), 1);
    uint16_t vector, type;
    Bytes out;
    ASSERT_TRUE(packet.getPdu(0, vector, type, out));
    EXPECT_EQ(out, data);
}

// A datagram read where it lies gives what a copied one gives: the same verdict, walk and PDUs,
// good or bad alike.
TEST(ACNPacket, ReadInPlaceAgreesWithTheCopy)
{
    CACNPacket sent;
    const Bytes first = sequence(300);
    const Bytes second = {6, 7, 8};
    sent.build(0xFF00, 1, first.data(), first.size());
    sent.addPdu(0xFF00, 1, second.data(), second.size());
    const Bytes good = packetBytes(sent);
    Bytes changed = good;
    // The first PDU has 300 data bytes and so an 8-byte header, which puts offset 40 inside its
    // data. The lengths stay right, and only the checksum can show the change.
    changed[40] ^= 0x01;

    const struct
    {
        const char* name;
        Bytes bytes;
    } cases[] = {
        {"two PDUs", good},
        {"a changed byte", changed},
        {"inheriting PDU", withChecksum({0xBF, 0x08, 0x00, 0xFF, 0x01, 0x00, 0x11, 0x22, 0x80, 0x04, 0x33, 0x44})},
        {"malformed walk", withChecksum({0xBF, 0x0A, 0x00, 0xFF, 0x01, 0x00, 0x01, 0x02})},
        {"empty content", withChecksum({})},
        {"too short for a checksum", {0x00, 0x00, 0x00}},
        {"oversize", Bytes(CACNPacket::kMaxDatagram + 1, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CACNPacket copied, inPlace;
        // The packet read in place held another datagram, walked to its end: nothing of it may
        // remain.
        uint16_t vector, type;
        Bytes data;
        // Reading PDU 1 leaves the walk at the last PDU of the good datagram. If readBytes kept
        // that position or the inherited fields, the comparisons below would differ from the fresh
        // copy.
        inPlace.setBytes(good.data(), good.size(), true);
        ASSERT_TRUE(inPlace.getPdu(1, vector, type, data));
        EXPECT_EQ(inPlace.readBytes(c.bytes.data(), c.bytes.size()), copied.setBytes(c.bytes.data(), c.bytes.size(), true));
        ASSERT_EQ(inPlace.getPduCount(), copied.getPduCount());
        EXPECT_EQ(packetBytes(inPlace), packetBytes(copied));
        // Runs one index past the end so that the refusal is compared too. The outputs start equal
        // on both sides, which makes the comparison meaningful for refused reads as well.
        for (int32_t i = 0; i <= copied.getPduCount(); ++i) {
            uint16_t vectorIn = 0, typeIn = 0, vectorCopied = 0, typeCopied = 0;
            Bytes dataIn, dataCopied;
            EXPECT_EQ(inPlace.getPdu(i, vectorIn, typeIn, dataIn), copied.getPdu(i, vectorCopied, typeCopied, dataCopied));
            EXPECT_EQ(vectorIn, vectorCopied);
            EXPECT_EQ(typeIn, typeCopied);
            EXPECT_EQ(dataIn, dataCopied);
        }
    }
}

// A packet read in place that is then added to, or rebuilt, goes on from the datagram's PDUs or
// starts afresh, on bytes of its own.
TEST(ACNPacket, APacketReadInPlaceCanBeChanged)
{
    CACNPacket sent;
    const Bytes first = {1, 2, 3, 4, 5};
    const Bytes second = {9, 8};
    sent.build(0xFF00, 1, first.data(), first.size());
    const Bytes received = packetBytes(sent);
    sent.addPdu(0xFF00, 1, second.data(), second.size());
    const Bytes both = packetBytes(sent);

    // addPdu must take the received PDU over into storage of the packet's own and replace the
    // checksum, so the result equals a packet built from both PDUs in the first place.
    CACNPacket packet;
    ASSERT_TRUE(packet.readBytes(received.data(), received.size()));
    ASSERT_TRUE(packet.addPdu(0xFF00, 1, second.data(), second.size()));
    EXPECT_EQ(packetBytes(packet), both);
    EXPECT_EQ(packet.getPduCount(), 2);

    // Reads the same buffer a second time, and its checksum holds only if addPdu did not write
    // into it. build then starts over, so the received PDU is gone and the count is 1, not 2.
    ASSERT_TRUE(packet.readBytes(received.data(), received.size()));
    ASSERT_TRUE(packet.build(0xFF00, 1, second.data(), second.size()));
    uint16_t vector, type;
    Bytes data;
    ASSERT_TRUE(packet.getPdu(0, vector, type, data));
    EXPECT_EQ(data, second);
    EXPECT_EQ(packet.getPduCount(), 1);
}

} // namespace
