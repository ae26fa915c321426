// The driver's settings store: how each kind of value reads from the text stored, what is
// written, and that nothing in the file makes a read fail or throw.
#include "VorUzu/CfgPersistence.h"

#include "core/Trace.h"
#include "platform/SettingsFile.h"
#include "tests/platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {

using test_support::ScopedEnv;
using test_support::TempFolder;

// Section header the store writes for setSection("Test", 0). Hand-written files must carry the
// same path, or every read in these tests would fall back to its default, and the byte-for-byte
// comparison in WrittenValuesReadBackExactly depends on it as well.
const char* const kSectionPath = "Software\\HARVIK\\Volmara\\Test";

class CfgPersistenceTest : public ::testing::Test {
protected:
    // Points XDG_CONFIG_HOME at the temporary folder before the store selects its section, so the
    // tests work on a file of their own and leave the user's real settings alone.
    CfgPersistenceTest() : m_config("XDG_CONFIG_HOME", m_temp.path().c_str()) { EXPECT_TRUE(m_store.setSection("Test", 0)); }

    std::filesystem::path file() const { return m_temp.path() / "volmara" / "settings.ini"; }
    // Stores a value's text as a hand-edited file would hold it.
    void store(const std::string& name, const std::string& text)
    {
        // The file changes behind the store's back, often several times in one test, so the checks
        // that follow hold only if each read sees the text now on disk.
        TempFolder::write(file(), std::string("[") + kSectionPath + "]\n" + name + "=" + text + "\n");
    }

    // Declaration order matters: the folder must exist before m_config takes its path, and the
    // variable must be set before m_store is used. Destruction runs the other way, so the folder
    // goes last.
    TempFolder m_temp;
    ScopedEnv m_config;
    CCfgPersistence m_store;
};

TEST_F(CfgPersistenceTest, NumbersReadFromTheirText)
{
    struct Case {
        const char* text;
        int asInt;
        unsigned asUInt;  // 77 is the default: the text is no unsigned number
        double asDouble;  // 7.5 is the default
    };
    // The three readers treat the same text differently. readInt takes the leading digits and
    // clamps, so "2.6" gives 2 and "1e30" gives 1. readUInt rounds, so "2.6" gives 3 and "-0.3"
    // gives 0, but it falls back to the default outside its range: 4294967295 is kept, 4294967296
    // gives 77.
    const Case cases[] = {
        {"2.6", 2, 3, 2.6},
        {"2.4", 2, 2, 2.4},
        {"-5", -5, 77, -5.0},
        {"-0.3", 0, 0, -0.3},
        {"  42", 42, 42, 42.0},
        {"+7", 7, 7, 7.0},
        {"12abc", 12, 12, 12.0},
        {"abc", 0, 77, 7.5},  // no digits: int 0, as reading leading digits gives
        {"", 0, 77, 7.5},
        {"4294967295", std::numeric_limits<int>::max(), 4294967295u, 4294967295.0},
        {"4294967296", std::numeric_limits<int>::max(), 77, 4294967296.0},
        {"-99999999999", std::numeric_limits<int>::min(), 77, -99999999999.0},
        {"1e30", 1, 77, 1e30},
        {"1,5", 1, 1, 1.0},  // the same in every locale
    };
    for (const Case& c : cases) {
        store("N", c.text);
        // The default 99 appears nowhere in the table: once a value is present, readInt never uses
        // its default, even for text without digits.
        EXPECT_EQ(m_store.readInt("N", 99), c.asInt) << c.text;
        EXPECT_EQ(m_store.readUInt("N", 77), c.asUInt) << c.text;
        EXPECT_EQ(m_store.readDouble("N", 7.5), c.asDouble) << c.text;
    }
    // Converting a NaN or an infinity to unsigned is undefined in C++, so readUInt has to sort
    // these out before any conversion.
    for (const char* notFinite : {"nan", "inf", "-inf"}) {
        store("N", notFinite);
        EXPECT_EQ(m_store.readUInt("N", 77), 77u) << notFinite;
    }
}

TEST_F(CfgPersistenceTest, BoolsAreTrueOrFalseInAnyCase)
{
    struct Case {
        const char* text;
        bool withDefaultTrue;
        bool withDefaultFalse;
    };
    const Case cases[] = {
        {"true", true, true}, {"TRUE", true, true},  {"False", false, false}, {"yes", true, false},
        {"1", true, false},   {"", true, false},     {"\\x20true", true, false},
    };
    for (const Case& c : cases) {
        store("B", c.text);
        // Reading with both defaults tells a recognised word from a fallback: "TRUE" gives true
        // twice, while "yes" and "1" merely echo whichever default was passed.
        EXPECT_EQ(m_store.readBool("B", true), c.withDefaultTrue) << c.text;
        EXPECT_EQ(m_store.readBool("B", false), c.withDefaultFalse) << c.text;
    }
}

TEST_F(CfgPersistenceTest, TextsAreCutToTheBuffer)
{
    store("T", std::string(3000, 'x'));
    EXPECT_EQ(std::string(m_store.readString("T", "default")), std::string(2047, 'x'));
    EXPECT_EQ(m_store.readString("T", CSTLString("default")).size(), 2047);

    // An empty text is a stored value, so it comes back empty; the default is for a missing name
    // only.
    store("T", "");
    EXPECT_STREQ(m_store.readString("T", "default"), "");
    const char* fallback = "default";
    // Compares pointers, not characters: for a missing value this overload hands back the caller's
    // own default, which must therefore outlive the use of the result.
    EXPECT_EQ(m_store.readString("Missing", fallback), fallback);
    EXPECT_STREQ(m_store.readString("Missing", CSTLString("fallback")).c_str(), "fallback");
}

TEST_F(CfgPersistenceTest, MissingFileSectionOrValueGivesTheDefaultAndWritesNothing)
{
    EXPECT_EQ(m_store.readInt("N", -3), -3);
    EXPECT_EQ(m_store.readUInt("N", 5u), 5u);
    EXPECT_TRUE(m_store.readBool("B", true));
    unsigned char buffer[2] = {1, 2};
    EXPECT_EQ(m_store.readBinary("Bin", buffer, 1, 2), 0u);
    EXPECT_FALSE(std::filesystem::exists(file()));

    // Now the file exists but holds only another section, whose N must not leak into this one;
    // deleteSection reports false because there is nothing to delete.
    TempFolder::write(file(), "[Software\\HARVIK\\Volmara\\Other]\nN=1\n");
    EXPECT_EQ(m_store.readInt("N", -3), -3);
    EXPECT_FALSE(m_store.deleteSection());
}

TEST_F(CfgPersistenceTest, WrittenValuesReadBackExactly)
{
    // Compared for exact equality, so the text written needs enough digits for every double, from
    // the smallest subnormal, 5e-324, up to the largest finite value.
    const double doubles[] = {0.1, 1.0 / 3.0, 2.5e-300, -1234567.891011, 1e21, 0.0, 5e-324,
                              std::numeric_limits<double>::max()};
    for (double value : doubles) {
        ASSERT_TRUE(m_store.writeDouble("D", value));
        EXPECT_EQ(m_store.readDouble("D", 9.0), value);
    }
    // Replaces the maximum the loop left in D. The value keeps its single line at the top of the
    // section, as the comparison of the whole file below shows.
    ASSERT_TRUE(m_store.writeDouble("D", 0.1));
    ASSERT_TRUE(m_store.writeInt("I", std::numeric_limits<int>::min()));
    ASSERT_TRUE(m_store.writeUInt("U", 4294967295u));
    ASSERT_TRUE(m_store.writeBool("B", false));
    ASSERT_TRUE(m_store.writeString("S", "Lock \\ PW"));
    ASSERT_TRUE(m_store.writeString("C", CSTLString("copied")));
    EXPECT_EQ(m_store.readInt("I", 0), std::numeric_limits<int>::min());
    EXPECT_EQ(m_store.readUInt("U", 0), 4294967295u);
    EXPECT_FALSE(m_store.readBool("B", true));
    EXPECT_STREQ(m_store.readString("S", ""), "Lock \\ PW");
    EXPECT_STREQ(m_store.readString("C", CSTLString("")).c_str(), "copied");
    // Fixes the stored form too: 0.1 in its short form, values in the order first written, and the
    // single backslash of S doubled in the file.
    EXPECT_EQ(TempFolder::read(file()), std::string("[") + kSectionPath +
                                            "]\nD=0.1\nI=-2147483648\nU=4294967295\nB=false\nS=Lock \\\\ PW\nC=copied\n");
}

TEST_F(CfgPersistenceTest, BinaryValuesNeedTheirExactSize)
{
    const uint16_t written[3] = {0x0102, 0xA0FF, 0x0000};
    ASSERT_EQ(m_store.writeBinary("Bin", written, sizeof(uint16_t), 3), 3u);

    uint16_t read[3] = {};
    EXPECT_EQ(m_store.readBinary("Bin", read, sizeof(uint16_t), 3), 3u);
    EXPECT_EQ(std::vector<uint16_t>(read, read + 3), std::vector<uint16_t>(written, written + 3));

    struct Case {
        unsigned elementSize;
        unsigned count;
    };
    // Six bytes are stored, and these requests come to 4, 8, 5 and 0 bytes. A larger or smaller
    // buffer gets nothing rather than a part, and keeps its nines.
    for (const Case c : {Case{2, 2}, Case{2, 4}, Case{1, 5}, Case{0, 6}}) {
        uint8_t buffer[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(m_store.readBinary("Bin", buffer, c.elementSize, c.count), 0u) << c.elementSize << "x" << c.count;
        EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 8), std::vector<uint8_t>(8, 9));
    }
    store("Bin", "01zz");  // the right size, but no hexadecimal
    uint8_t buffer[2] = {9, 9};
    EXPECT_EQ(m_store.readBinary("Bin", buffer, 1, 2), 0u);
    // "01" alone would decode, so an untouched first byte shows that the whole text is checked
    // before anything is copied out.
    EXPECT_EQ(buffer[0], 9);
}

TEST_F(CfgPersistenceTest, SectionsAreSelectedOnlyWhenValid)
{
    ASSERT_TRUE(m_store.writeInt("N", 1));
    EXPECT_FALSE(m_store.setSection("Other", 2));  // no such hive
    EXPECT_FALSE(m_store.setSection("", 0));
    EXPECT_FALSE(m_store.setSection(nullptr, 0));
    // "Software\HARVIK\Volmara\" takes 24 characters, so the whole path would have 274.
    EXPECT_FALSE(m_store.setSection(std::string(250, 's').c_str(), 0));  // key path above 255
    EXPECT_EQ(m_store.readInt("N", 0), 1);  // still the previous section

    ASSERT_TRUE(m_store.setSection("Test", 1));  // the local machine's file is another one
    EXPECT_EQ(m_store.readInt("N", 0), 0);
    // A different number from the 1 in the user's file, so reading 1 after switching back proves
    // that the two files do not mix.
    ASSERT_TRUE(m_store.writeInt("N", 2));
    EXPECT_TRUE(std::filesystem::exists(m_temp.path() / "volmara" / "machine.ini"));

    ASSERT_TRUE(m_store.setSection("Test", 0));
    EXPECT_EQ(m_store.readInt("N", 0), 1);
    EXPECT_TRUE(m_store.deleteSection());
    EXPECT_EQ(m_store.readInt("N", 0), 0);
    EXPECT_FALSE(m_store.deleteSection());

    // Without a section, writes and deletes are refused and reads give their default.
    CCfgPersistence unset;
    EXPECT_FALSE(unset.writeInt("N", 1));
    EXPECT_EQ(unset.readInt("N", 4), 4);
    EXPECT_FALSE(unset.deleteSection());
}

TEST_F(CfgPersistenceTest, ADamagedFileIsTracedOnceAndReadAsFarAsItGoes)
{
    std::vector<std::string> lines;
    setTraceSink([&](const char* line) { lines.emplace_back(line); });
    // The explicit length of 11 is needed because the text starts with a null character, which
    // would otherwise end it at once. The bracket it ends with opens the section header.
    TempFolder::write(file(), std::string("\x00\x01garbage\n[", 11) + kSectionPath + "]\nN=5\nbroken\n");
    EXPECT_EQ(m_store.readInt("N", 0), 5);
    EXPECT_EQ(m_store.readInt("Missing", 3), 3);
    // The sink holds a reference to lines, so it must be removed before that vector goes out of
    // scope.
    setTraceSink({});
    // Two unreadable lines and two reads still leave a single trace line.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("not understood"), std::string::npos) << lines[0];
}

}  // namespace
