// Blocks mapped on their own: at least the size asked, zeroed and writable to their end; those
// asked for huge pages a whole number of them, aligned to their size and advised as such (the
// kernel shows the advice among the mapping's flags).
#include "platform/MappedBlock.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>

namespace {

using platform::MappedBlock;

// The flags the kernel lists for the mapping that holds the address ("hg": advised for huge
// pages); empty when none holds it.
std::string flagsOfMappingAt(const void* address)
{
    const auto at = reinterpret_cast<std::uintptr_t>(address);
    std::ifstream maps("/proc/self/smaps");
    bool inside = false;
    for (std::string line; std::getline(maps, line);) {
        std::uintptr_t begin = 0;
        std::uintptr_t end = 0;
        char dash = 0;
        std::istringstream range(line);
        if (range >> std::hex >> begin >> dash >> end && dash == '-' && line.find(':') > line.find(' ')) {
            inside = begin <= at && at < end;
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            return line.substr(8);
        }
    }
    return {};
}

bool hasFlag(const std::string& flags, const std::string& flag)
{
    std::istringstream words(flags);
    for (std::string word; words >> word;)
        if (word == flag)
            return true;
    return false;
}

TEST(MappedBlockTest, BlocksAreWholePagesOfTheirKindZeroedAndWritableToTheirEnd)
{
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    const size_t huge = MappedBlock::kHugePageBytes;
    struct Case {
        size_t bytes;
        MappedBlock::Pages pages;
        size_t size;
    };
    const Case cases[] = {
        {1, MappedBlock::Pages::E_SMALL, page},
        {1024 * 104, MappedBlock::Pages::E_SMALL, (1024 * 104 + page - 1) / page * page},
        {huge - 48, MappedBlock::Pages::E_HUGE, huge},
        {huge, MappedBlock::Pages::E_HUGE, huge},
        {huge + 1, MappedBlock::Pages::E_HUGE, 2 * huge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.bytes << " bytes");
        MappedBlock block(c.bytes, c.pages);
        ASSERT_EQ(block.size(), c.size);
        auto* const bytes = static_cast<unsigned char*>(block.data());
        EXPECT_TRUE(std::all_of(bytes, bytes + block.size(), [](unsigned char b) { return b == 0; }));
        // The first and last byte of every page: a block shorter than its size, or given back
        // in part, faults here.
        for (size_t at = 0; at < block.size(); at += page) {
            bytes[at] = 1;
            bytes[at + page - 1] = 1;
        }
        if (c.pages == MappedBlock::Pages::E_HUGE) {
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(block.data()) % huge, 0u);
        }
    }
}

TEST(MappedBlockTest, OnlyBlocksOfHugePagesAreAdvisedForThem)
{
    if (!std::filesystem::exists("/sys/kernel/mm/transparent_hugepage"))
        GTEST_SKIP() << "this kernel has no huge pages for ordinary memory";
    const MappedBlock small(64 * 1024, MappedBlock::Pages::E_SMALL);
    const MappedBlock huge(3 * MappedBlock::kHugePageBytes, MappedBlock::Pages::E_HUGE);
    const auto* const last = static_cast<const unsigned char*>(huge.data()) + huge.size() - 1;
    EXPECT_FALSE(hasFlag(flagsOfMappingAt(small.data()), "hg")) << flagsOfMappingAt(small.data());
    EXPECT_TRUE(hasFlag(flagsOfMappingAt(huge.data()), "hg")) << flagsOfMappingAt(huge.data());
    EXPECT_TRUE(hasFlag(flagsOfMappingAt(last), "hg")) << flagsOfMappingAt(last);
}

} // namespace
