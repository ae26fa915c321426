// Bounded whole-file reading and all-or-nothing writing.
#include "platform/FileIO.h"
#include "tests/platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    static std::string readBack(const fs::path& path) { return test_support::TempFolder::read(path); }
    static void write(const fs::path& path, const std::string& bytes) { test_support::TempFolder::write(path, bytes); }
    static mode_t modeOf(const fs::path& path) { return test_support::TempFolder::modeOf(path); }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {})); }

    test_support::TempFolder m_folder;
    const fs::path m_dir = m_folder.path();
};

TEST_F(FileIOTest, ReadsRegularFilesUpToTheLimit)
{
    write(m_dir / "ten", "0123456789");
    write(m_dir / "empty", "");
    ASSERT_EQ(::mkfifo((m_dir / "pipe").c_str(), 0600), 0);

    struct Case {
        const char* name;
        bool ok;
        const char* bytes;
    };
    const Case cases[] = {
        {"ten", true, "0123456789"},
        {"empty", true, ""},
        {"missing", false, ""},
        {"pipe", false, ""},  // refused at once, never waits for a writer
        {".", false, ""},     // the folder itself
    };
    for (const Case& c : cases) {
        std::string bytes = "stale";
        const platform::FileResult result = platform::readWholeFile(m_dir / c.name, 10, bytes);
        EXPECT_EQ(result.ok, c.ok) << c.name;
        EXPECT_EQ(bytes, c.bytes) << c.name;
        EXPECT_EQ(result.message.empty(), c.ok) << c.name;
    }
    std::string bytes;
    EXPECT_FALSE(platform::readWholeFile(m_dir / "ten", 9, bytes));
    EXPECT_TRUE(bytes.empty());

    // A file read in many pieces comes whole, up to a limit of exactly its length.
    std::string large;
    for (int i = 0; large.size() < 300000; ++i)
        large += std::to_string(i) + ' ';
    write(m_dir / "large", large);
    EXPECT_TRUE(platform::readWholeFile(m_dir / "large", large.size(), bytes));
    EXPECT_EQ(bytes, large);
    EXPECT_FALSE(platform::readWholeFile(m_dir / "large", large.size() - 1, bytes));
    EXPECT_TRUE(bytes.empty());

    // Into a buffer of its own, the bytes are followed by a NUL (parsers read up to it), also
    // when the buffer held a longer file before.
    platform::FileBytes buffer;
    for (const char* name : {"large", "ten", "empty"}) {
        ASSERT_TRUE(platform::readWholeFile(m_dir / name, large.size(), buffer)) << name;
        EXPECT_EQ(buffer.view(), readBack(m_dir / name)) << name;
        EXPECT_EQ(buffer.data()[buffer.size()], '\0') << name;
    }
}

TEST_F(FileIOTest, WritesNewFilesAndReplacesOldOnesKeepingTheirPermissions)
{
    const fs::path fresh = m_dir / "fresh";
    ASSERT_TRUE(platform::writeFileAtomically(fresh, "new"));
    EXPECT_EQ(readBack(fresh), "new");
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(modeOf(fresh), 0666 & ~mask);

    const fs::path kept = m_dir / "kept";
    write(kept, "old");
    ASSERT_EQ(::chmod(kept.c_str(), 0640), 0);
    ASSERT_TRUE(platform::writeFileAtomically(kept, "replaced"));
    EXPECT_EQ(readBack(kept), "replaced");
    EXPECT_EQ(modeOf(kept), 0640u);
    EXPECT_EQ(entries(), 2u);  // no temporary file left
}

TEST_F(FileIOTest, FollowsASymbolicLink)
{
    const fs::path real = m_dir / "real";
    const fs::path link = m_dir / "link";
    write(real, "old");
    fs::create_symlink(real, link);
    ASSERT_TRUE(platform::writeFileAtomically(link, "new"));
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(readBack(real), "new");
}

TEST_F(FileIOTest, RefusesTargetsItMustNotReplace)
{
    const fs::path readOnly = m_dir / "readonly";
    write(readOnly, "old");
    ASSERT_EQ(::chmod(readOnly.c_str(), 0444), 0);
    fs::create_directory(m_dir / "folder");

    for (const fs::path& target : {readOnly, m_dir / "folder", m_dir / "missing" / "file"}) {
        const platform::FileResult result = platform::writeFileAtomically(target, "new");
        EXPECT_FALSE(result) << target;
        EXPECT_NE(result.message.find(target.string()), std::string::npos) << result.message;
    }
    EXPECT_EQ(readBack(readOnly), "old");
    EXPECT_EQ(entries(), 2u);
}

}  // namespace
