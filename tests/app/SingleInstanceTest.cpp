// A second process of the same program file is seen; other program files and letter case are
// told apart as the check says. A program that shares the settings folder of a running one is
// refused until that one ends, however it ends.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/COtherInstance.h"
#include "tests/app/support/AppFixture.h"

namespace {

// A copy of sleep(1) under a name of its own, started as child processes.
class SleeperCopies {
public:
    explicit SleeperCopies(const std::filesystem::path& folder, const std::string& name) : m_program(folder / name)
    {
        std::filesystem::copy_file("/bin/sleep", m_program);
    }
    ~SleeperCopies()
    {
        for (pid_t child : m_children) {
            ::kill(child, SIGKILL);
            ::waitpid(child, nullptr, 0);
        }
    }
    void start()
    {
        const pid_t child = ::fork();
        if (child == 0) {
            ::execl(m_program.c_str(), m_program.c_str(), "30", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        m_children.push_back(child);
        // The child runs the copy once its program file shows under /proc (bounded wait).
        const std::string exe = "/proc/" + std::to_string(child) + "/exe";
        for (int i = 0; i < 200; ++i) {
            std::error_code error;
            if (std::filesystem::read_symlink(exe, error) == m_program) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ADD_FAILURE() << "the copy did not start";
    }

private:
    std::filesystem::path m_program;
    std::vector<pid_t> m_children;
};

// A second process that takes the settings folder's lock as the program does, and ends when told:
// normally (the lock given back by its owner) or killed (the kernel drops the lock).
class LockHolder {
public:
    LockHolder()
    {
        int toChild[2];
        int fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            ADD_FAILURE() << "no pipes";
            return;
        }
        m_child = ::fork();
        if (m_child < 0) {
            ADD_FAILURE() << "no second process";
            for (int end : {toChild[0], toChild[1], fromChild[0], fromChild[1]}) ::close(end);
            return;
        }
        if (m_child == 0) {
            ::close(toChild[1]);
            ::close(fromChild[0]);
            {
                COtherInstance instance;
                const char taken = instance.lockSettingsFolder() ? 'L' : 'N';
                if (::write(fromChild[1], &taken, 1) != 1) ::_exit(2);
                char order = 0;
                if (::read(toChild[0], &order, 1) < 0) ::_exit(3);
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        m_orders = toChild[1];
        // Bounded: a child that never answers fails the test instead of hanging it.
        pollfd answer{fromChild[0], POLLIN, 0};
        char taken = 0;
        if (::poll(&answer, 1, 10000) == 1 && ::read(fromChild[0], &taken, 1) == 1) m_tookTheLock = taken == 'L';
        else ADD_FAILURE() << "the second process did not answer";
        ::close(fromChild[0]);
    }
    ~LockHolder() { end(true); }
    LockHolder(const LockHolder&) = delete;
    LockHolder& operator=(const LockHolder&) = delete;

    bool tookTheLock() const { return m_tookTheLock; }
    void end(bool crash)
    {
        if (m_child <= 0) return;
        if (crash) ::kill(m_child, SIGKILL);
        ::close(m_orders);  // the end of its orders lets it end on its own
        int status = 0;
        ::waitpid(m_child, &status, 0);
        EXPECT_EQ(crash, WIFSIGNALED(status));
        m_child = 0;
    }

private:
    pid_t m_child = 0;
    int m_orders = -1;
    bool m_tookTheLock = false;
};

TEST(SingleInstanceTest, TheProgramFileSeesItselfOnce)
{
    apptest::PrivateSettings folder;
    EXPECT_FALSE(COtherInstance().isAnotherInstanceRunning());
    EXPECT_EQ(COtherInstance::getModuleName(), "APP_TESTS");
}

TEST(SingleInstanceTest, ASecondProcessOfTheSameFileNameCountsWhateverTheLetterCase)
{
    apptest::PrivateSettings folder;
    SleeperCopies copies(folder.folder(), "VolSleeper");
    EXPECT_EQ(COtherInstance::countInstances("volsleeper"), COtherInstance::NONE_FOUND);
    copies.start();
    EXPECT_EQ(COtherInstance::countInstances("volsleeper"), COtherInstance::NONE_FOUND) << "one alone is no other";
    copies.start();
    EXPECT_EQ(COtherInstance::countInstances("VOLSLEEPER"), COtherInstance::ANOTHER_RUNS);
    EXPECT_EQ(COtherInstance::countInstances("volsleeper2"), COtherInstance::NONE_FOUND);
}

TEST(SingleInstanceTest, AProgramSharingTheSettingsFolderIsRefusedUntilTheFirstEndsHoweverItEnds)
{
#if defined(__SANITIZE_THREAD__)
    // The second process takes the lock in a child of this multi-threaded one, which
    // ThreadSanitizer cannot follow; the plain and AddressSanitizer runs cover it.
    GTEST_SKIP() << "a multi-threaded fork under ThreadSanitizer";
#endif
    for (const bool crash : {false, true}) {
        SCOPED_TRACE(crash ? "the first is killed" : "the first ends normally");
        apptest::PrivateSettings folder;
        LockHolder first;
        ASSERT_TRUE(first.tookTheLock());
        EXPECT_FALSE(COtherInstance().lockSettingsFolder());
        {
            apptest::PrivateSettings otherFolder;
            EXPECT_TRUE(COtherInstance().lockSettingsFolder()) << "a program with settings of its own runs";
        }
        first.end(crash);
        COtherInstance next;
        EXPECT_TRUE(next.lockSettingsFolder());
        LockHolder late;
        EXPECT_FALSE(late.tookTheLock()) << "the next one holds the lock now";
    }
}

TEST(SingleInstanceTest, TheSettingsFolderLockRefusesTheStartUntilItsHolderIsGone)
{
    apptest::PrivateSettings folder;
    {
        COtherInstance first;
        EXPECT_FALSE(first.isAnotherInstanceRunning());
        EXPECT_TRUE(std::filesystem::exists(COtherInstance::lockFilePath()));
        EXPECT_TRUE(COtherInstance().isAnotherInstanceRunning());
        EXPECT_FALSE(first.isAnotherInstanceRunning()) << "asking again keeps the lock";
    }
    EXPECT_FALSE(COtherInstance().isAnotherInstanceRunning());
}

TEST(SingleInstanceTest, NamesOutsideTheLengthRangeAreRefused)
{
    EXPECT_EQ(COtherInstance::countInstances(""), COtherInstance::NAME_LENGTH_INVALID);
    EXPECT_EQ(COtherInstance::countInstances(std::string(261, 'A')), COtherInstance::NAME_LENGTH_INVALID);
}

} // namespace
