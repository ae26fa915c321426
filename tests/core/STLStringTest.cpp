#include <gtest/gtest.h>

#include <string>

#include "core/STLString.h"
#include "tests/core/ArchiveBytes.h"

using namespace archivetest;

namespace {

TEST(STLString, CompareIsThreeWayOverUnsignedBytes)
{
    struct Case {
        const char* object;
        const char* other;
        int32_t expected;
    } cases[] = {
        {"abd", "abc", 1},
        {"ab", "abc", -1},   // equal prefix: the shorter is smaller
        {"abc", "abc", 0},
        {"abcd", "abc", 1},
        {"", "", 0},
        {"\x80", "a", 1},    // bytes compare unsigned: 0x80 is above 'a'
        {"a", "\xff", -1},
    };
    for (const Case& c : cases) {
        const CSTLString object(c.object);
        const CSTLString other(c.other);
        EXPECT_EQ(object.compare(c.other), c.expected) << c.object << " vs " << c.other;
        EXPECT_EQ(object.compare(other), c.expected) << c.object << " vs " << c.other;
        EXPECT_EQ(object.isEqual(other), c.expected == 0);
        EXPECT_EQ(object.isEqual(c.other), c.expected == 0);
    }
}

TEST(STLString, SearchesAndTheirEdges)
{
    const CSTLString s("abcabc");
    struct Case {
        const char* what;
        int32_t result;
        int32_t expected;
    } cases[] = {
        {"find b from 0", s.find('b', 0), 1},
        {"find b from 2", s.find('b', 2), 4},
        {"find z", s.find('z', 0), -1},
        {"find at size", s.find('a', s.size()), -1},
        {"find negative from", s.find('a', -1), -1},
        {"firstOf cb from 0", s.findFirstOf("cb", 0), 1},
        {"firstOf cb from 5", s.findFirstOf(CSTLString("cb"), 5), 5},
        {"firstOf at size", s.findFirstOf("abc", s.size()), -1},
        {"firstOf empty set", s.findFirstOf("", 0), -1},
        {"firstNotOf a", s.findFirstNotOf('a', 0), 1},
        {"firstNotOf ab", s.findFirstNotOf("ab", 0), 2},
        {"firstNotOf abc", s.findFirstNotOf(CSTLString("abc"), 0), -1},
        {"firstNotOf empty set", s.findFirstNotOf("", 3), 3},
        {"firstNotOf empty set at size", s.findFirstNotOf("", s.size()), -1},
        {"firstNotOf char at size", s.findFirstNotOf('x', s.size()), -1},
        {"firstNotOf beyond size", s.findFirstNotOf('x', s.size() + 1), -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(STLString, CharactersZeroNeverEnterTheText)
{
    CSTLString s("abc");
    s.assignChar('x');
    EXPECT_STREQ(s.c_str(), "x");
    s.assignChar(static_cast<unsigned char>(0xE9));
    EXPECT_STREQ(s.c_str(), "\xE9");
    s.appendChar('\0');
    EXPECT_EQ(s.size(), 1);
    s.assignChar('\0');
    EXPECT_TRUE(s.empty());
    s.appendChar('y');
    EXPECT_STREQ(s.c_str(), "y");
}

TEST(STLString, AppendAndConcatenate)
{
    CSTLString s("ab");
    s.append("cd").append(CSTLString("ef"));
    s.append(reinterpret_cast<const unsigned char*>("g"));
    EXPECT_STREQ(s.c_str(), "abcdefg");
    s.append(s);
    EXPECT_STREQ(s.c_str(), "abcdefgabcdefg");

    const CSTLString base("x");
    EXPECT_STREQ((base + 'y').c_str(), "xy");
    EXPECT_STREQ((base + "yz").c_str(), "xyz");
    EXPECT_STREQ((base + CSTLString("1")).c_str(), "x1");
    EXPECT_STREQ(base.c_str(), "x");
}

TEST(STLString, CopiesOwnTheirText)
{
    CSTLString a("first");
    CSTLString b(a);
    b.elementAt(0) = 'F';
    EXPECT_STREQ(a.c_str(), "first");
    EXPECT_STREQ(b.c_str(), "First");

    // Assignment through the interface copies the text; to itself it changes nothing.
    IString& target = b;
    const IString& source = a;
    target = source;
    EXPECT_STREQ(b.c_str(), "first");
    IString& alias = b;
    target = alias;
    EXPECT_STREQ(b.c_str(), "first");
}

TEST(STLString, FormatIsCutAt2047Characters)
{
    CSTLString s;
    s.format("%d-%s", 42, "x");
    EXPECT_STREQ(s.c_str(), "42-x");
    const std::string long3000(3000, 'q');
    s.format("%s", long3000.c_str());
    EXPECT_EQ(s.size(), 2047);
    EXPECT_EQ(std::string(s.c_str()), std::string(2047, 'q'));
}

TEST(STLString, SubstrStopsAtTheEndAndRefusesNegativePositions)
{
    const CSTLString s("abcdef");
    struct Case {
        int32_t pos;
        int32_t count;
        const char* expected;
    } cases[] = {
        {0, 3, "abc"}, {2, 100, "cdef"}, {5, 1, "f"}, {6, 1, ""}, {7, 1, ""},
        {-1, 3, ""}, {2, 0, ""}, {2, -4, ""}, {1, INT32_MAX, "bcdef"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(s.substr(c.pos, c.count).c_str(), c.expected) << c.pos << "," << c.count;
}

// Stored form: class header ("CSTLString", 1), u32 length, then text and NUL when not empty.
TEST(STLString, StoredForms)
{
    struct Case {
        const char* text;
        Bytes expected;
    } cases[] = {
        {"", cat({header("CSTLString", 1), /*length*/ u32(0)})},
        {"Hi", cat({header("CSTLString", 1), /*length*/ u32(2), /*text, NUL*/ {'H', 'i', 0}})},
    };
    for (const Case& c : cases) {
        CSTLString s(c.text);
        const Bytes bytes = stored([&](CMemArchive& ar) { EXPECT_TRUE(s.serialize(ar)); });
        EXPECT_EQ(bytes, c.expected) << '"' << c.text << '"';

        Loader loader(bytes);
        CSTLString back("previous");
        EXPECT_TRUE(back.serialize(loader.archive()));
        EXPECT_STREQ(back.c_str(), c.text);
        EXPECT_EQ(loader->getRemaining(), 0u);
    }
    // The header is 4 + 11 + 4 bytes; a text of n bytes then takes 4 + n + 1.
    EXPECT_EQ(cases[1].expected.size(), 19u + 4 + 2 + 1);
}

TEST(STLString, StoringFailsWhenTheBufferIsFull)
{
    Bytes room(19 + 4 + 3); // header, length and "abc", but no room for its NUL
    CMemArchive archive(room.data(), uint32_t(room.size()), IArchive::MODE_STORING);
    CSTLString s("abc");
    EXPECT_FALSE(s.serialize(archive));
}

// Untrusted stored strings: each is refused, the target keeps its text, nothing past the data
// is read and nothing is allocated for data that are not there.
TEST(STLString, LoadingRefusesBadStoredForms)
{
    struct Case {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"length 0xFFFFFFFF (length + 1 wraps)", cat({header("CSTLString", 1), u32(0xFFFFFFFF), text("abc")})},
        {"huge length, few bytes", cat({header("CSTLString", 1), u32(0x7FFFFFF0), text("abc")})},
        {"length one past the data", cat({header("CSTLString", 1), u32(3), text("abc", false)})},
        {"no NUL after the text", cat({header("CSTLString", 1), u32(3), text("abcd", false)})},
        {"length cut short", cat({header("CSTLString", 1), {2, 0}})},
        {"other class name", cat({header("CSTLVector", 1), u32(1), text("a")})},
        {"other version", cat({header("CSTLString", 2), u32(1), text("a")})},
        {"header prefix only", cat({header("CSTLStrin", 1), u32(1), text("a")})},
        {"empty input", {}},
    };
    for (const Case& c : cases) {
        Loader loader(c.bytes);
        CSTLString target("kept");
        EXPECT_FALSE(target.serialize(loader.archive())) << c.what;
        EXPECT_STREQ(target.c_str(), "kept") << c.what;
    }
}

TEST(STLString, LoadingTakesTheTextUpToItsFirstNul)
{
    Loader loader(cat({header("CSTLString", 1), u32(4), {'a', 'b', 0, 'c', 0}}));
    CSTLString target;
    EXPECT_TRUE(target.serialize(loader.archive()));
    EXPECT_STREQ(target.c_str(), "ab");
    EXPECT_EQ(target.size(), 2);
}

} // namespace
