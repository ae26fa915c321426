// The settings text: values round-trip byte for byte, names compare as registry names do, and
// a file edited by hand (or damaged) keeps every line the parser does not understand.
#include "platform/SettingsContents.h"

#include <gtest/gtest.h>

namespace {

using platform::SettingsContents;

const char* const kSection = "Software\\HARVIK\\Volmara\\View Mode";

TEST(SettingsContentsTest, EveryByteValueRoundTripsThroughTheFile)
{
    // Built by appending, since the value holds a NUL at index 0, where a C string would end.
    std::string everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte += static_cast<char>(byte);
    // Each value strains one rule of the line format: outer blanks that parsing would trim, a
    // backslash that must not start an escape on reading, bytes that are or are not valid UTF-8,
    // and characters that have a meaning elsewhere in the file. The empty value must come back as
    // a present, empty one and not as missing.
    const std::string values[] = {
        everyByte,
        " leading and trailing blanks ",
        "\\x41 is not an escape when written",
        "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x8E\xB5",  // valid UTF-8 stays readable
        "\xC3",                                        // a cut sequence
        "\xF4\x8F\xBF\xBF\xF4\x90\x80\x80",            // U+10FFFF, then beyond
        "a=b;c#d[e]",
        "",
    };
    for (const std::string& bytes : values) {
        SettingsContents contents;
        ASSERT_TRUE(contents.setValue(kSection, "Secure Connection PW", bytes));
        const std::string text = contents.text();
        const SettingsContents reread = SettingsContents::parse(text);
        // Equal bytes alone would not show that the written line was well formed; no line may
        // count as a problem either.
        EXPECT_EQ(reread.problems(), 0u) << text;
        EXPECT_EQ(reread.value(kSection, "Secure Connection PW"), bytes) << text;
        // Writing what was just read gives the same text, so repeated saves do not drift.
        EXPECT_EQ(reread.text(), text);
    }
}

TEST(SettingsContentsTest, EscapesOnlyWhatALineCannotHold)
{
    struct Case {
        std::string bytes;
        const char* written;
    };
    // Only a blank at either end is escaped; the one inside "plain text" stays. The NUL case
    // passes its length of 4, without which the string would stop before the NUL.
    const Case cases[] = {
        {"plain text", "plain text"},
        {"back\\slash", "back\\\\slash"},
        {"tab\there", "tab\\x09here"},
        {std::string("nul\0", 4), "nul\\x00"},
        {" x ", "\\x20x\\x20"},
        {"\x7F", "\\x7F"},
        {"\xE9t\xE9", "\\xE9t\\xE9"},  // Windows-1252 bytes are not UTF-8
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SettingsContents::escape(c.bytes), c.written);
        // The same table read backwards: the two functions must be exact inverses for these
        // values.
        EXPECT_EQ(SettingsContents::unescape(c.written), c.bytes);
    }
}

TEST(SettingsContentsTest, ABrokenEscapeReadsAsMissingAndIsKept)
{
    // A lone backslash, an unknown letter, one hex digit of two, a digit that is not hex, and no
    // digits at all.
    for (const char* raw : {"\\", "ab\\q", "\\x4", "\\xG0", "tail\\x"}) {
        const std::string text = std::string("[") + kSection + "]\nLock PW=" + raw + "\nSync Dir=0\n";
        const SettingsContents contents = SettingsContents::parse(text);
        // The value is absent rather than half decoded, so a caller cannot take "ab" for what
        // "ab\q" was meant to say.
        EXPECT_FALSE(contents.value(kSection, "Lock PW")) << raw;
        EXPECT_EQ(contents.value(kSection, "Sync Dir"), "0");
        // One bad line costs only itself: the next line still reads, and only the bad one is
        // counted.
        EXPECT_EQ(contents.problems(), 1u);
        EXPECT_EQ(contents.text(), text);
    }
}

TEST(SettingsContentsTest, NamesCompareWithoutRegardToCase)
{
    // The header and names differ in case from those asked for, and the lines have carriage
    // returns and blanks around the name and the value, all of which must be ignored on reading.
    SettingsContents contents =
        SettingsContents::parse("[software\\harvik\\volmara\\VIEW MODE]\r\n  sync dir = 1 \r\nSYNC DIR=2\n");
    EXPECT_EQ(contents.value(kSection, "Sync Dir"), "1");  // the first of two
    // Changes the first of the two equal names, the one that reading returns; the second stays as
    // it was.
    ASSERT_TRUE(contents.setValue(kSection, "SYNC dir", "0"));
    EXPECT_EQ(contents.value(kSection, "sync DIR"), "0");
    // The name keeps the file's spelling, not the caller's "SYNC dir". The changed line loses its
    // blanks, and the carriage returns are gone from the header too.
    EXPECT_EQ(contents.text(), "[software\\harvik\\volmara\\VIEW MODE]\nsync dir=0\nSYNC DIR=2\n");
}

TEST(SettingsContentsTest, ForeignLinesAreKeptWhereTheyWere)
{
    const std::string text =
        "; written by hand\n"
        "orphan=before any section\n"
        "\n"
        "[Software\\HARVIK\\Volmara\\Settings]\n"
        "Skin=Dark\n"
        "garbage without equals\n"
        "\x01\x02\xFF binary noise\n"
        "=no name\n"
        "\n"
        "# closing comment\n"
        "[Software\\HARVIK\\Volmara\\Log Window]\n"
        "XPos=-9999\n";
    SettingsContents contents = SettingsContents::parse(text);
    // The orphan, the line without an equals sign, the binary noise and the line without a name.
    // Blank lines and comments are not problems.
    EXPECT_EQ(contents.problems(), 4u);
    EXPECT_EQ(contents.value("Software\\HARVIK\\Volmara\\Settings", "Skin"), "Dark");
    EXPECT_EQ(contents.value("Software\\HARVIK\\Volmara\\Log Window", "XPos"), "-9999");
    EXPECT_EQ(contents.text(), text);

    // A new value goes after its section's last value, above the blank line and the comment.
    ASSERT_TRUE(contents.setValue("Software\\HARVIK\\Volmara\\Settings", "Extra", "1"));
    // A section that does not exist yet is appended at the end, set off by a blank line.
    ASSERT_TRUE(contents.setValue("Software\\HARVIK\\Volmara\\New", "A", "b"));
    EXPECT_EQ(contents.text(),
              "; written by hand\n"
              "orphan=before any section\n"
              "\n"
              "[Software\\HARVIK\\Volmara\\Settings]\n"
              "Skin=Dark\n"
              "Extra=1\n"
              "garbage without equals\n"
              "\x01\x02\xFF binary noise\n"
              "=no name\n"
              "\n"
              "# closing comment\n"
              "[Software\\HARVIK\\Volmara\\Log Window]\n"
              "XPos=-9999\n"
              "\n"
              "[Software\\HARVIK\\Volmara\\New]\n"
              "A=b\n");
}

TEST(SettingsContentsTest, RefusesNamesThatWouldNotReadBack)
{
    struct Case {
        const char* section;
        const char* name;
    };
    // Each would change its meaning when read: "a=b" with value v gives the line "a=b=v", which
    // splits at the first equals sign into "a" and "b=v". Outer blanks would be trimmed, a line
    // break would cut the line in two, and a leading bracket, semicolon or hash would make it a
    // header or a comment.
    const Case cases[] = {
        {"", "Name"},         {kSection, ""},           {"Sec]tion", "Name"}, {kSection, "a=b"},
        {kSection, " Name"},  {kSection, "Name "},      {kSection, "Na\nme"}, {"Sec\ntion", "Name"},
        {kSection, "[Name"},  {kSection, ";Name"},      {kSection, "#Name"},  {kSection, "Na\x7Fme"},
    };
    for (const Case& c : cases) {
        SettingsContents contents;
        EXPECT_FALSE(contents.setValue(c.section, c.name, "v")) << c.section << " / " << c.name;
        // A refused name must not leave its section's header behind.
        EXPECT_EQ(contents.text(), "");
    }
    SettingsContents contents;
    // A blank inside a name is allowed; only those at its ends are refused.
    EXPECT_TRUE(contents.setValue(kSection, "ColWidth 0000ABCD-03", "v"));
}

TEST(SettingsContentsTest, RemovesEveryBlockOfASectionAndNothingElse)
{
    // "[A]" and "[a]" are two blocks of one section, with a foreign one between them.
    SettingsContents contents = SettingsContents::parse(
        "[A]\nx=1\n[b]\ny=2\n[a]\nz=3\n");
    EXPECT_TRUE(contents.removeSection("a"));
    EXPECT_FALSE(contents.hasSection("A"));
    // z stood in the second block, so this fails if only the first was removed.
    EXPECT_FALSE(contents.value("A", "z"));
    EXPECT_EQ(contents.text(), "[b]\ny=2\n");
    // False tells that there was nothing to remove.
    EXPECT_FALSE(contents.removeSection("a"));
}

}  // namespace
