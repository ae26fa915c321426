// The lock password's one-way scrambling and the connection password's nibble swap.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "app/CDestructiveCrypt.h"
#include "app/CSimpleCrypt.h"

namespace {

// Checks a one-way scrambling, whose results can only be compared, and a nibble swap that undoes
// itself. The scrambled text is handed on as a C string, so its length must survive and no zero
// byte may appear inside it. This helper presets the buffer to a nonzero byte, which makes the
// terminator Encrypt writes visible, and then cuts that terminator off.
std::string scrambled(const std::string& clear)
{
    std::string out(clear.size() + 1, '\x7f');
    const int length = CDestructiveCrypt().Encrypt(out.data(), clear.c_str());
    EXPECT_EQ(length, static_cast<int>(clear.size()));
    EXPECT_EQ(out[clear.size()], '\0');
    out.resize(clear.size());
    return out;
}

TEST(PasswordScramblingTest, ScramblingKeepsTheLengthAndNeverWritesAZeroByte)
{
    // Every byte value at every key position and index offset.
    for (int value = 1; value < 256; ++value) {
        // Starts from 1 because a zero byte would end the clear text.
        std::string clear(40, static_cast<char>(value));
        const std::string out = scrambled(clear);
        // strlen stops at the first zero, so equal lengths mean there is none inside.
        EXPECT_EQ(std::strlen(out.c_str()), clear.size()) << "byte " << value;
    }
    EXPECT_EQ(scrambled(""), "");
}

TEST(PasswordScramblingTest, OnlyTheSamePasswordCompares)
{
    CDestructiveCrypt crypt;
    const std::string stored = scrambled("Backstage7");
    EXPECT_TRUE(crypt.Compare("Backstage7", stored.c_str()));
    EXPECT_FALSE(crypt.Compare("backstage7", stored.c_str())) << "letter case counts";
    // A shortened and a lengthened password both fail: a matching beginning is not enough.
    EXPECT_FALSE(crypt.Compare("Backstage", stored.c_str()));
    EXPECT_FALSE(crypt.Compare("Backstage77", stored.c_str()));
    EXPECT_TRUE(crypt.Compare("", ""));
    EXPECT_NE(scrambled("Backstage7"), "Backstage7");
}

TEST(PasswordScramblingTest, AnOverlongEntryNeverMatches)
{
    const std::string longest(CDestructiveCrypt::MAX_CLEAR_LENGTH, 'a');
    EXPECT_TRUE(CDestructiveCrypt().Compare(longest.c_str(), scrambled(longest).c_str()));
    // One character past the limit is refused even against its own scrambled form, while the limit
    // itself still matches.
    const std::string overlong(CDestructiveCrypt::MAX_CLEAR_LENGTH + 1, 'a');
    EXPECT_FALSE(CDestructiveCrypt().Compare(overlong.c_str(), scrambled(overlong).c_str()));
}

TEST(PasswordScramblingTest, TheConnectionPasswordIsNibbleSwappedBothWays)
{
    const CSTLString swapped = CSimpleCrypt().encrypt("abc");
    ASSERT_EQ(swapped.size(), 3);
    // 'a' is 0x61, and its halves change places to give 0x16.
    EXPECT_EQ(static_cast<unsigned char>(swapped.getAt(0)), 0x16);
    EXPECT_EQ(static_cast<unsigned char>(swapped.getAt(1)), 0x26);
    EXPECT_EQ(static_cast<unsigned char>(swapped.getAt(2)), 0x36);
    for (const char* text : {"", "secret", "\x01\x7f\xff pass"}) {
        EXPECT_STREQ(CSimpleCrypt().decrypt(CSimpleCrypt().encrypt(text)).c_str(), text);
        // Swapping twice restores each byte (0x7f becomes 0xf7 and then 0x7f again), so encrypting
        // again also decrypts.
        EXPECT_STREQ(CSimpleCrypt().encrypt(CSimpleCrypt().encrypt(text)).c_str(), text);
    }
}

} // namespace
