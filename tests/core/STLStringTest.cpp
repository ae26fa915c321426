/*
 * Checks the string class: comparing, searching, editing, cutting and, at greatest length, its
 * stored form. Serialising has two paths, one that works directly on the archive's memory block
 * and one that goes through the typed operators. The last tests run both over the same texts, byte
 * orders and damaged records and require the same bytes, results and positions. Loading usually
 * starts from a target that already holds text, which shows whether it was replaced or kept.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "core/MemFileEmulator.h"
#include "core/STLString.h"
#include "tests/core/support/ArchiveBytes.h"
#include "tests/core/support/TestMemArchive.h"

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
    // A start that is negative, at the size or beyond it finds nothing. With an empty set
    // findFirstOf has nothing to match, while findFirstNotOf accepts the first character it meets:
    // from 3 it returns 3, but from the size, 6, it returns -1.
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
    // Appending a zero changes nothing and assigning one empties the string; a zero kept inside
    // would make size() disagree with the length c_str() shows.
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
    // The source is the string's own buffer, which may move or be overwritten while it grows; the
    // seven characters must still become fourteen.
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
    // elementAt gives a writable reference into the text of b; if the two shared a buffer, a would
    // change too.
    b.elementAt(0) = 'F';
    EXPECT_STREQ(a.c_str(), "first");
    EXPECT_STREQ(b.c_str(), "First");

    // Assignment through the interface copies the text; to itself it changes nothing.
    IString& target = b;
    const IString& source = a;
    target = source;
    EXPECT_STREQ(b.c_str(), "first");
    // The alias makes target and source the same object; freeing the old text before copying would
    // lose it.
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
    // The count is limited by what is left after the position. Adding the two first would overflow
    // for 1 and INT32_MAX, where five characters remain. A position at or past the end, and a
    // count of zero or less, give an empty string.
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
        // The old text shows that loading an empty record really clears the target.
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
    // In 32 bits 0xFFFFFFFF plus one for the NUL is 0, which would pass a simple check against the
    // bytes left. A length of 3 needs four bytes, and the third row has three.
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
    // The length is 4 and the fifth byte is the required NUL, so the record is accepted; the zero
    // at index 2 then ends the text, leaving size 2 and not 4.
    Loader loader(cat({header("CSTLString", 1), u32(4), {'a', 'b', 0, 'c', 0}}));
    CSTLString target;
    EXPECT_TRUE(target.serialize(loader.archive()));
    EXPECT_STREQ(target.c_str(), "ab");
    EXPECT_EQ(target.size(), 2);
}

// A memory block takes a string whole, without the typed operators; an archive without one
// takes it field by field through them. Both must give the same bytes, in the archive's byte
// order, and read them back alike.
Bytes field32(uint32_t value, bool networkOrder)
{
    // u32 gives the low byte first, so reversing it yields network order: 11 changes from 0B 00 00
    // 00 to 00 00 00 0B.
    Bytes bytes = u32(value);
    if (networkOrder)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

constexpr int32_t STORING = IArchive::MODE_STORING;
constexpr int32_t LOADING = IArchive::MODE_LOADING;

TEST(STLString, InPlaceAndFieldByFieldFormsAgreeInBothByteOrders)
{
    // Short and long texts, high bytes, and one that takes an owned block past its first pages.
    const std::string texts[] = {"", "a", "Amp 0001 Ch A", "\xE9\x80\xFF", std::string(300, 'x'),
                                 std::string(9000, 'y')};
    for (const bool networkOrder : {false, true}) {
        SCOPED_TRACE(networkOrder ? "network order" : "host order");
        // Stores the six texts one after another, so an error in where one record ends shifts the
        // following ones.
        auto storeAll = [&](CTestMemArchive& archive) {
            for (const std::string& text : texts) {
                CSTLString s(text.c_str());
                EXPECT_TRUE(s.serialize(archive));
            }
        };
        // Room for the whole run, which takes 6 * 23 bytes of headers and lengths plus 9322 of
        // texts and NULs, 9460 in total. The unused rest is cut off below.
        Bytes reference(1 << 15);
        CTestMemArchive fieldByField(reference, STORING, networkOrder, false);
        storeAll(fieldByField);
        reference.resize(fieldByField.getPosition());
        // The first record, the empty text: class header and a 32-bit 0 in the archive's order.
        EXPECT_EQ(Bytes(reference.begin(), reference.begin() + 23),
                  cat({field32(11, networkOrder), text("CSTLString"), field32(1, networkOrder),
                       /*length*/ field32(0, networkOrder)}));

        // Exactly as large as the stored records, so an in-place writer that asked for a byte more
        // than it needs would fail.
        Bytes wrapped(reference.size());
        CTestMemArchive inPlace(wrapped, STORING, networkOrder, true);
        storeAll(inPlace);
        EXPECT_EQ(wrapped, reference);
        // The counters prove that the two paths were really taken; otherwise equal bytes could
        // come from one path compared with itself.
        EXPECT_EQ(inPlace.typedTransfers(), 0);
        EXPECT_GT(fieldByField.typedTransfers(), 0);
        // An empty buffer makes the archive use a block of its own, which has to grow for the
        // longest text.
        Bytes none;
        CTestMemArchive owned(none, STORING, networkOrder, true);
        storeAll(owned);
        // Stops the test on a mismatch, since the next lines read that many bytes from the block.
        ASSERT_EQ(owned.getPosition(), reference.size());
        // Fetched after storing because growth may move the block.
        const uint8_t* ownedData = owned.getBlock()->getData();
        EXPECT_EQ(Bytes(ownedData, ownedData + reference.size()), reference);

        for (const bool takeInPlace : {true, false}) {
            Bytes bytes = reference;
            CTestMemArchive loader(bytes, LOADING, networkOrder, takeInPlace);
            uint32_t position = 0;
            for (const std::string& text : texts) {
                CSTLString back("previous");
                EXPECT_TRUE(back.serialize(loader));
                EXPECT_EQ(std::string(back.c_str()), text);
                // Each record ends 4 + n + 1 bytes after its header (4 bytes when empty).
                position += uint32_t(19 + 4 + (text.empty() ? 0 : text.size() + 1));
                // The first record ends at 23 and the second, "a", at 23 + 25 = 48.
                EXPECT_EQ(loader.getPosition(), position);
            }
            EXPECT_EQ(loader.getRemaining(), 0u);
            EXPECT_EQ(loader.typedTransfers() == 0, takeInPlace);
        }
    }
}

// Every cut and every single changed byte of a stored string: reading in place takes only what
// the field-by-field reader takes, with the same text and leaving the same position. Every cut
// is refused and leaves the target's text.
TEST(STLString, DamagedRecordsReadInPlaceAsFieldByField)
{
    for (const bool networkOrder : {false, true}) {
        for (const char* original : {"", "Hello"}) {
            SCOPED_TRACE(std::string(networkOrder ? "network order, " : "host order, ") + '"' + original + '"');
            // Enough for either record: 23 bytes when empty and 19 + 4 + 6 = 29 for "Hello".
            Bytes whole(64);
            CTestMemArchive writer(whole, STORING, networkOrder, false);
            CSTLString(original).serialize(writer);
            whole.resize(writer.getPosition());

            struct Damaged {
                std::string what;
                Bytes bytes;
                bool cut;
            };
            std::vector<Damaged> cases;
            // Stops before the full size, since the uncut record would load.
            for (size_t n = 0; n < whole.size(); ++n)
                cases.push_back(
                    {"cut to " + std::to_string(n), Bytes(whole.begin(), whole.begin() + ptrdiff_t(n)), true});
            // Some changed bytes still load, such as 'H' becoming 'I', so these cases demand
            // agreement of the paths and not refusal. In host order a flip of 0x01 in the low
            // length byte turns 5 into 4, and the byte after "Hell" is then 'o' and not the NUL.
            for (size_t i = 0; i < whole.size(); ++i)
                for (const uint8_t flip : {0x01, 0x80}) {
                    Bytes bytes = whole;
                    bytes[i] ^= flip;
                    cases.push_back({"byte " + std::to_string(i) + " ^ " + std::to_string(flip), bytes, false});
                }

            for (const Damaged& c : cases) {
                struct Outcome {
                    bool loaded;
                    std::string text;
                    uint32_t position;
                } outcomes[2];
                for (const bool takeInPlace : {true, false}) {
                    // An exact-size copy, so a read past the data is caught by the sanitizer.
                    Bytes bytes = c.bytes;
                    CTestMemArchive loader(bytes, LOADING, networkOrder, takeInPlace);
                    CSTLString target("kept");
                    const bool loaded = target.serialize(loader);
                    // The bool serves as the index: 1 holds the in-place outcome and 0 the
                    // field-by-field one. The text is copied because the target dies with this
                    // pass.
                    outcomes[takeInPlace] = {loaded, target.c_str(), loader.getPosition()};
                }
                EXPECT_EQ(outcomes[1].loaded, outcomes[0].loaded) << c.what;
                EXPECT_EQ(outcomes[1].text, outcomes[0].text) << c.what;
                EXPECT_EQ(outcomes[1].position, outcomes[0].position) << c.what;
                if (c.cut) {
                    EXPECT_FALSE(outcomes[1].loaded) << c.what;
                    EXPECT_EQ(outcomes[1].text, "kept") << c.what;
                }
            }
        }
    }
}

} // namespace
