// The settings file on disk: where it lives, what a damaged or unreadable file reads as, and
// that a change replaces it whole or not at all.
#include "platform/SettingsFile.h"

#include "tests/platform/support/TempFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;
using platform::SettingsContents;
using platform::SettingsFile;
using test_support::ScopedEnv;
using test_support::TempFolder;

// False when the contents refuse the name as well as when the file cannot be written; tests that
// need to tell these apart call update themselves and look at the message.
bool setOne(SettingsFile& file, const std::string& section, const std::string& name, const std::string& value)
{
    return file.update([&](SettingsContents& contents) { return contents.setValue(section, name, value); }).ok;
}

TEST(SettingsFileTest, FolderFollowsTheBaseDirectoryRules)
{
    struct Case {
        const char* configHome;
        const char* expected;
    };
    const Case cases[] = {
        {"/srv/cfg", "/srv/cfg/volmara"},
        {nullptr, "/home/op/.config/volmara"},
        {"", "/home/op/.config/volmara"},
        {"relative/cfg", "/home/op/.config/volmara"},  // only an absolute path counts
    };
    // Set for the whole test, so the fallback cases do not depend on who runs it.
    ScopedEnv home("HOME", "/home/op");
    for (const Case& c : cases) {
        // Ends with each pass, so no case sees the variable left by the one before. A null pointer
        // stands for an unset variable, which must act as an empty one does.
        ScopedEnv config("XDG_CONFIG_HOME", c.configHome);
        EXPECT_EQ(SettingsFile::folder(), fs::path(c.expected)) << (c.configHome ? c.configHome : "(unset)");
    }
    ScopedEnv config("XDG_CONFIG_HOME", "/srv/cfg");
    EXPECT_EQ(SettingsFile::pathOf(SettingsFile::CurrentUser), fs::path("/srv/cfg/volmara/settings.ini"));
    EXPECT_EQ(SettingsFile::pathOf(SettingsFile::LocalMachine), fs::path("/srv/cfg/volmara/machine.ini"));
}

TEST(SettingsFileTest, FirstWriteCreatesTheFolderAndAPrivateFile)
{
    TempFolder temp;
    // The folder "volmara" does not exist yet; the first write has to make it.
    SettingsFile file(temp.path() / "volmara" / "settings.ini");
    std::string problem;
    EXPECT_FALSE(file.read(problem).hasSection("S"));
    EXPECT_EQ(problem, "");  // no file yet is no problem
    // Reading must not create the file as a side effect.
    EXPECT_FALSE(fs::exists(file.path()));

    ASSERT_TRUE(setOne(file, "S", "Secure Connection PW", "\x13\x23\x33"));
    // Narrower than the 0666 less the umask that a plain atomic write gives a new file, since
    // passwords are kept here.
    EXPECT_EQ(TempFolder::modeOf(file.path()), 0600u);
    // Control bytes are escaped in the file and must come back as they were.
    EXPECT_EQ(file.read(problem).value("S", "Secure Connection PW"), "\x13\x23\x33");
    EXPECT_EQ(std::distance(fs::directory_iterator(file.path().parent_path()), {}), 1);  // no temporary left
}

TEST(SettingsFileTest, AValueWrittenAgainUnchangedLeavesTheFileInPlace)
{
    TempFolder temp;
    SettingsFile file(temp.path() / "settings.ini");
    ASSERT_TRUE(setOne(file, "S", "A", "1"));
    // Every write replaces the file by a new one, so the file's identity tells whether one ran.
    const auto identity = [&] {
        // The inode number, or 0 when the file cannot be examined. A replacement is written beside
        // the old file before the rename, so both exist at once and cannot share a number.
        struct stat status {};
        return ::stat(file.path().c_str(), &status) == 0 ? status.st_ino : ino_t{0};
    };
    const auto written = identity();

    EXPECT_TRUE(setOne(file, "S", "A", "1"));
    EXPECT_EQ(identity(), written) << "the same value rewrote the file";
    EXPECT_TRUE(setOne(file, "S", "A", "2"));
    // Proves that the identity does change on a real write, without which the check above would
    // pass for nothing.
    EXPECT_NE(identity(), written);
    std::string problem;
    EXPECT_EQ(file.read(problem).value("S", "A"), "2");
}

TEST(SettingsFileTest, ADamagedFileReadsWhatItCanAndIsKeptUntilAValueIsWritten)
{
    TempFolder temp;
    const fs::path path = temp.path() / "settings.ini";
    // Two lines that cannot be read: one that is no assignment and one whose value has a broken
    // escape. A=1 between them and the header must still be found.
    const std::string damaged = "[S]\nA=1\n\xFF\xFE garbage\nB=\\q\n";
    TempFolder::write(path, damaged);
    SettingsFile file(path);

    std::string problem;
    const SettingsContents contents = file.read(problem);
    EXPECT_EQ(contents.value("S", "A"), "1");
    EXPECT_FALSE(contents.value("S", "B"));
    EXPECT_NE(problem.find("2 line(s) not understood"), std::string::npos) << problem;
    EXPECT_EQ(TempFolder::read(path), damaged);  // reading never rewrites

    ASSERT_TRUE(setOne(file, "S", "C", "3"));
    // C goes right after A, the last line that reads as a value; both damaged lines stay below it
    // byte for byte.
    EXPECT_EQ(TempFolder::read(path), "[S]\nA=1\nC=3\n\xFF\xFE garbage\nB=\\q\n");
}

TEST(SettingsFileTest, AnUnreadableFileReadsEmptyWithAProblem)
{
    TempFolder temp;
    const fs::path tooLarge = temp.path() / "large.ini";
    // Eight bytes of good settings followed by a comment as long as the whole limit, so the file
    // is over it by eight. Its text would parse, so a missing section S shows that the size was
    // what refused it.
    TempFolder::write(tooLarge, "[S]\nA=1\n" + std::string(SettingsFile::kMaxFileBytes, ';'));
    const fs::path folder = temp.path() / "folder.ini";
    fs::create_directories(folder);

    for (const fs::path& path : {tooLarge, folder}) {
        std::string problem;
        EXPECT_FALSE(SettingsFile(path).read(problem).hasSection("S")) << path;
        // Unlike a file that does not exist, one that exists but cannot be read has to be
        // reported.
        EXPECT_NE(problem, "") << path;
    }
    // A folder in the file's place is never replaced.
    SettingsFile inPlace(folder);
    // The update has to fail here: going on from the empty contents just read would put a new file
    // over what could not be read.
    EXPECT_FALSE(setOne(inPlace, "S", "A", "1"));
    EXPECT_TRUE(fs::is_directory(folder));
}

TEST(SettingsFileTest, AFailedWriteLeavesTheFileAsItWas)
{
    TempFolder temp;
    const fs::path path = temp.path() / "settings.ini";
    TempFolder::write(path, "[S]\nA=1\n");
    // Replacing by rename needs write permission on the folder only, so the file's own read-only
    // mode has to be respected by a check before the write.
    fs::permissions(path, fs::perms::owner_read);
    SettingsFile file(path);

    const platform::FileResult result =
        file.update([](SettingsContents& contents) { return contents.setValue("S", "A", "2"); });
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.message, "");
    // Neither the new value nor a partial file may show.
    EXPECT_EQ(TempFolder::read(path), "[S]\nA=1\n");

    // A change that declines writes nothing and reports no error.
    fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write);
    // Not ok with an empty message means the change itself declined; a failed write always comes
    // with a message, as above.
    const platform::FileResult declined = file.update([](SettingsContents&) { return false; });
    EXPECT_FALSE(declined.ok);
    EXPECT_EQ(declined.message, "");
    EXPECT_EQ(TempFolder::read(path), "[S]\nA=1\n");
    // Neither the failed nor the declined update may leave a temporary file beside the settings.
    EXPECT_EQ(std::distance(fs::directory_iterator(temp.path()), {}), 1);
}

TEST(SettingsFileTest, AChangeMadeOutsideTheProgramIsReadAndKeptByTheNextWrite)
{
    // The contents read or written last are used again while the file is the same: any change
    // from outside (a second instance, an editor) must still be seen, and never overwritten by
    // the contents remembered from before it.
    struct Case {
        const char* change;
        std::function<void(const fs::path&)> apply;
        // What A reads as after the change; no value means that it must be missing.
        std::optional<std::string> readAfter;
        const char* writtenAfter;
    };
    const Case cases[] = {
        {"replaced by another file", [](const fs::path& path) {
             // Each use appends to a copy of the path, as += would otherwise change it. The new
             // file is in the same folder, so the rename swaps it in at one stroke.
             TempFolder::write(fs::path(path) += ".new", "[S]\nA=2\n");
             fs::rename(fs::path(path) += ".new", path);
         }, "2", "[S]\nA=2\nB=3\n"},
        {"rewritten in place with as many bytes", [](const fs::path& path) {
             const auto before = fs::last_write_time(path);
             // "A=1" and "A=2" have the same length, so the file's size cannot give the change
             // away.
             TempFolder::write(path, "[S]\nA=2\n");
             fs::last_write_time(path, before + std::chrono::seconds(1));  // a later time also where times are coarse
         }, "2", "[S]\nA=2\nB=3\n"},
        {"removed", [](const fs::path& path) { fs::remove(path); }, std::nullopt, "[S]\nB=3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        TempFolder temp;
        SettingsFile file(temp.path() / "settings.ini");
        // Writing and then reading leaves the object with remembered contents, which the outside
        // change then makes stale.
        ASSERT_TRUE(setOne(file, "S", "A", "1"));
        std::string problem;
        ASSERT_EQ(file.read(problem).value("S", "A"), "1");

        c.apply(file.path());
        EXPECT_EQ(file.read(problem).value("S", "A"), c.readAfter);
        // Adding B to the stale contents would write A=1 back over the outside change, or bring A
        // back after the file was removed. The text compared below shows either.
        ASSERT_TRUE(setOne(file, "S", "B", "3"));
        EXPECT_EQ(TempFolder::read(file.path()), c.writtenAfter);
    }
}

TEST(SettingsFileTest, WritersOfDifferentValuesLoseNothing)
{
    TempFolder temp;
    const fs::path path = temp.path() / "settings.ini";
    // Each writer keeps to its own section, so no two ever set the same value and all 4 * 20 = 80
    // must be there at the end, in whatever order the threads ran.
    constexpr int kWriters = 4;
    constexpr int kValues = 20;
    std::vector<std::thread> writers;
    for (int w = 0; w < kWriters; ++w)
        writers.emplace_back([&, w] {
            // With separate objects, nothing held in one of them can keep the writers apart.
            // Reading, changing and replacing must exclude other writers as one step: if two read
            // the same contents, the later replacement would drop the value of the earlier.
            SettingsFile file(path);  // each writer its own object, as each store object is
            for (int v = 0; v < kValues; ++v)
                setOne(file, "Section " + std::to_string(w), "Value " + std::to_string(v), std::to_string(w * v));
        });
    // All must have finished before the file is read, and before the path they refer to goes out
    // of scope.
    for (std::thread& writer : writers)
        writer.join();

    std::string problem;
    const SettingsContents contents = SettingsFile(path).read(problem);
    EXPECT_EQ(problem, "");
    // Values are products, so a mixed-up section or name mostly shows as well as a lost one:
    // writer 3's value 19 must read "57".
    for (int w = 0; w < kWriters; ++w)
        for (int v = 0; v < kValues; ++v)
            EXPECT_EQ(contents.value("Section " + std::to_string(w), "Value " + std::to_string(v)), std::to_string(w * v));
}

}  // namespace
