#include "VorUzu/comm/KeepAliveWatch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(KeepAliveWatchTest, OnlyTheAnswerUpToItsFirstNulCounts)
{
    const struct {
        std::string bytes;
        bool answer;
    } cases[] = {
        {std::string("@P21@\0", 6), true},
        {std::string("@P21@\0@P21@\0", 12), true},  // two answers read together: one
        {"@P21@", true},                              // without NUL: the bytes read are the text
        {std::string("@P2", 3), false},               // half an answer
        {std::string("@P21@x\0", 7), false},
        {std::string("@P9@\0", 5), false},
        {std::string("\0@P21@", 6), false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKeepAliveWatch::isAnswer(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()),
                  c.answer)
            << c.bytes.size();

    // A full read without any NUL is no answer, and nothing past it is read.
    const std::vector<uint8_t> noNul(8192, '@');
    EXPECT_FALSE(CKeepAliveWatch::isAnswer(noNul.data(), noNul.size()));
}

TEST(KeepAliveWatchTest, TheConnectionIsLostOnlyAfterMoreThanTenSecondsAcrossTheWrap)
{
    for (uint32_t start : {0u, 5000u, 0xFFFFFFFFu - 3000u}) {
        CKeepAliveWatch watch(start);
        EXPECT_FALSE(watch.isLost(start + 10009)) << start;  // 1000 units of 10 ms
        EXPECT_TRUE(watch.isLost(start + 10010)) << start;
        watch.noteAnswer(start + 9000);
        EXPECT_FALSE(watch.isLost(start + 19000)) << start;
        EXPECT_TRUE(watch.isLost(start + 19010)) << start;
    }
}

} // namespace
