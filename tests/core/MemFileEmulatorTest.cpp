/*
 * Checks the growable in-memory file that can own its block or wrap a caller's buffer. Transfers
 * are whole or not at all: a refused read or write returns 0 and moves no data. An owned block
 * grows in 4096-byte pages, while a wrapped one keeps the capacity it was given.
 */
#include <gtest/gtest.h>

#include <vector>

#include "core/MemFileEmulator.h"

namespace {

TEST(MemFileEmulator, OwnedBlockGrowsByPagesWithOneSpare)
{
    CMemFileEmulator file;
    const std::vector<uint8_t> bytes(4096, 0xAB);
    struct Step {
        uint32_t write;
        uint32_t size;
        uint32_t capacity;
        bool reallocated;
    } steps[] = {
        {4, 4, 8192, true},        // ceil(4 / 4096) + 1 pages
        {4092, 4096, 8192, false}, // still within the capacity
        {1, 4097, 12288, true},    // ceil(4097 / 4096) + 1 pages
    };
    const uint8_t* before = file.getData();
    for (const Step& s : steps) {
        EXPECT_EQ(file.write(bytes.data(), 1, s.write), s.write);
        EXPECT_EQ(file.getSize(), s.size);
        EXPECT_EQ(file.getCapacity(), s.capacity);
        // A write beyond the capacity moves the block, so a pointer from getData() must be fetched
        // again after it.
        EXPECT_EQ(file.getData() != before, s.reallocated) << s.size;
        before = file.getData();
    }
    EXPECT_EQ(file.getData()[4096], 0xAB);
}

TEST(MemFileEmulator, ShortReadsMoveNothing)
{
    uint8_t block[3] = {1, 2, 3};
    CMemFileEmulator file;
    ASSERT_TRUE(file.wrap(block, sizeof block));
    uint8_t out[4] = {9, 9, 9, 9};
    EXPECT_EQ(file.read(out, 4, 1), 0u);
    EXPECT_EQ(file.getPosition(), 0u);
    EXPECT_EQ(out[0], 9);
    // elementSize x count beyond 2^32 must not wrap into a small transfer.
    EXPECT_EQ(file.read(out, 0x10000, 0x10001), 0u);
    // In 32 bits this product would wrap to 1, which fits the three-byte block; the full product
    // has to be compared.
    EXPECT_EQ(file.read(out, 0xFFFFFFFF, 0xFFFFFFFF), 0u);
    EXPECT_EQ(file.getPosition(), 0u);
    EXPECT_EQ(file.read(out, 1, 3), 3u);
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(file.read(out, 1, 1), 0u);
}

TEST(MemFileEmulator, WrappedBufferNeverGrows)
{
    uint8_t block[4] = {};
    CMemFileEmulator file;
    ASSERT_TRUE(file.wrap(block, sizeof block));
    const uint8_t five[5] = {1, 2, 3, 4, 5};
    EXPECT_EQ(file.write(five, 1, 5), 0u);
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(file.write(five, 0x10000, 0x10001), 0u);
    EXPECT_EQ(file.write(five, 1, 4), 4u);
    EXPECT_EQ(block[3], 4);
    EXPECT_EQ(file.write(five, 1, 1), 0u);
    EXPECT_EQ(file.getCapacity(), 4u);

    EXPECT_FALSE(file.wrap(nullptr, 4));
    EXPECT_FALSE(file.wrap(block, 0));
    EXPECT_EQ(file.getData(), block); // a refused wrap keeps the block
}

TEST(MemFileEmulator, OwnedWriteTooLargeForThirtyTwoBitsIsRefused)
{
    CMemFileEmulator file;
    const uint8_t byte = 0;
    // The product is 0x1FFFFFFFE, which needs 33 bits. The write is refused before a block is
    // allocated, so getData() stays null.
    EXPECT_EQ(file.write(&byte, 0xFFFFFFFF, 2), 0u);
    EXPECT_EQ(file.getSize(), 0u);
    EXPECT_EQ(file.getData(), nullptr);
}

TEST(MemFileEmulator, SeekStaysBelowTheSize)
{
    CMemFileEmulator file;
    EXPECT_FALSE(file.seek(0)); // nothing to rewind to
    const uint8_t two[2] = {1, 2};
    file.write(two, 1, 2);
    // Writing has reached position 2, but with a size of 2 seek takes just 0 and 1; the refused
    // call leaves the position alone.
    EXPECT_FALSE(file.seek(2));
    EXPECT_EQ(file.getPosition(), 2u);
    EXPECT_TRUE(file.seek(1));
    EXPECT_EQ(file.getPosition(), 1u);
    file.release();
    EXPECT_EQ(file.getSize(), 0u);
    EXPECT_EQ(file.getPosition(), 0u);
}

} // namespace
