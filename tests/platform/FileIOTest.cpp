// Bounded whole-file reading and all-or-nothing writing.
#include "platform/FileIO.h"
#include "tests/platform/support/StoppedWriter.h"
#include "tests/platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <iterator>
#include <sched.h>
#include <set>
#include <string>
#include <string_view>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The exit code of runWhereOurProcessesAreUnseen when no namespace could be entered: the machine
// refuses them, or the forked process has a thread (ThreadSanitizer starts one there), which a
// process entering a user namespace must not.
constexpr int kNoNamespace = 125;

int exitCodeOf(pid_t child)
{
    int status = 0;
    while (::waitpid(child, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs work in a process that sees none of the test's processes, as a program in another
// container sharing the folder does: in a process namespace of its own, inside a user namespace
// (which any user may make where the machine allows it). Returns work's exit code.
int runWhereOurProcessesAreUnseen(const std::function<int()>& work)
{
    const pid_t child = ::fork();
    if (child != 0)
        return child < 0 ? -1 : exitCodeOf(child);
    if (::unshare(CLONE_NEWUSER | CLONE_NEWPID) != 0)
        ::_exit(kNoNamespace);
    // The namespace holds the processes made after the unshare, not the one that made it.
    const pid_t inside = ::fork();
    if (inside == 0)
        ::_exit(work());
    ::_exit(inside < 0 ? -1 : exitCodeOf(inside));
}

class FileIOTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(m_dir.empty()); }
    static std::string readBack(const fs::path& path) { return test_support::TempFolder::read(path); }
    static void write(const fs::path& path, const std::string& bytes) { test_support::TempFolder::write(path, bytes); }
    static mode_t modeOf(const fs::path& path) { return test_support::TempFolder::modeOf(path); }
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(m_dir), {})); }
    std::set<std::string> names() const
    {
        std::set<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(m_dir))
            names.insert(entry.path().filename().string());
        return names;
    }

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

// A check sees the file piece by piece as it comes in, and reading stops where it refuses: a
// file of megabytes refused on its first piece is not read on.
TEST_F(FileIOTest, ReadingStopsWhereTheCheckRefuses)
{
    std::string large;
    for (int i = 0; large.size() < 3 * 1024 * 1024; ++i)
        large += std::to_string(i) + ' ';
    write(m_dir / "large", large);

    std::string seen;
    platform::FileBytes bytes;
    ASSERT_TRUE(platform::readWholeFile(m_dir / "large", large.size(), bytes, [&seen](std::string_view piece) {
        seen.append(piece);
        return true;
    }));
    EXPECT_EQ(seen, large);
    EXPECT_EQ(bytes.view(), large);

    int pieces = 0;
    const platform::FileResult refused =
        platform::readWholeFile(m_dir / "large", large.size(), bytes, [&pieces](std::string_view) { return ++pieces < 2; });
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find("large"), std::string::npos) << refused.message;
    EXPECT_EQ(pieces, 2);
    EXPECT_EQ(bytes.size(), 0u);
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

// A write killed midway leaves its temporary file, which its process can no longer remove: the
// next write of the same file removes it. Nothing else goes: not the file of a write that still
// goes on (in a process that runs, or locked by a writer elsewhere), nor files of other names.
TEST_F(FileIOTest, RemovesTheTemporaryFilesOfWritesKilledMidway)
{
    const fs::path target = m_dir / "show.cfa";
    write(target, "old");
    const std::string bytes(100, 'x');
    test_support::StoppedWriter writer([&] { platform::writeFileAtomically(target, bytes); }, 16);
    ASSERT_TRUE(writer.stopped());
    const pid_t writerPid = writer.pid();
    std::set<std::string> withWriter = names();
    ASSERT_EQ(withWriter.size(), 2u);
    withWriter.erase("show.cfa");
    const std::string writers = *withWriter.begin();
    ASSERT_TRUE(writers.starts_with(".show.cfa.tmp" + std::to_string(writerPid) + "-")) << writers;

    // Still running: its file stays.
    ASSERT_TRUE(platform::writeFileAtomically(target, "new"));
    EXPECT_EQ(names(), (std::set<std::string>{"show.cfa", writers}));

    writer.kill();
    // Files of the dead process under other names, and one a writer elsewhere holds locked.
    const std::string dead = std::to_string(writerPid);
    const std::set<std::string> others = {
        ".other.cfa.tmp" + dead + "-0", "show.cfa.tmp" + dead + "-0",  ".show.cfa.tmp" + dead + "-0.bak",
        ".show.cfa.tmp" + dead,         ".show.cfa.tmp" + dead + "-x", ".show.cfa.tmp-0",
        ".show.cfa.tmp" + std::to_string(::getpid()) + "-999999",
    };
    for (const std::string& name : others)
        write(m_dir / name, "other");
    const std::string locked = ".show.cfa.tmp" + dead + "-999999";
    write(m_dir / locked, "elsewhere");
    const int lockedFd = ::open((m_dir / locked).c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(lockedFd, 0);
    ASSERT_EQ(::flock(lockedFd, LOCK_EX), 0);

    ASSERT_TRUE(platform::writeFileAtomically(target, "newer"));
    std::set<std::string> expected = others;
    expected.insert({"show.cfa", locked});
    EXPECT_EQ(names(), expected);
    EXPECT_EQ(readBack(target), "newer");
    ::close(lockedFd);
}

// A clean-up that cannot see the saving process (one in another process namespace, where the
// process id in the name of the save's temporary file means nothing) has only the file's lock to
// tell a live save: the lock lasts until the file has replaced the target, also through the
// moment between its close and its rename. A file named as the save's but not locked goes.
TEST_F(FileIOTest, ACleanUpThatCannotSeeTheSaverLeavesTheLiveSaveAlone)
{
    const fs::path target = m_dir / "show.cfa";
    write(target, "old");
    const std::string unlocked = ".show.cfa.tmp" + std::to_string(::getpid()) + "-999999";
    write(m_dir / unlocked, "left by a save elsewhere");
    std::string bytes;
    for (int i = 0; bytes.size() < 100000; ++i)
        bytes += std::to_string(i) + ' ';

    fs::path live;
    int cleanUp = -1;
    std::set<std::string> duringTheSave;
    const std::string_view pieces[] = {bytes};
    const platform::FileResult saved = platform::writeFileAtomically(target, pieces, [&](const fs::path& temporary) {
        live = temporary;
        cleanUp = runWhereOurProcessesAreUnseen([&target] {
            platform::removeAbandonedTemporaries(target);
            return 0;
        });
        duringTheSave = names();
    });
    if (cleanUp == kNoNamespace)
        GTEST_SKIP() << "no process namespace to enter: the machine refuses them to users, or a sanitizer's own "
                        "thread in the forked process keeps it out";

    EXPECT_EQ(cleanUp, 0);
    EXPECT_EQ(duringTheSave, (std::set<std::string>{"show.cfa", live.filename().string()}));
    ASSERT_TRUE(saved) << saved.message;
    EXPECT_EQ(readBack(target), bytes);
    EXPECT_EQ(names(), std::set<std::string>{"show.cfa"});
}

}  // namespace
