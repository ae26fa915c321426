// A second process of the same program file is seen; other program files and letter case are
// told apart as the check says.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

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

TEST(SingleInstanceTest, TheProgramFileSeesItselfOnce)
{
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

TEST(SingleInstanceTest, NamesOutsideTheLengthRangeAreRefused)
{
    EXPECT_EQ(COtherInstance::countInstances(""), COtherInstance::NAME_LENGTH_INVALID);
    EXPECT_EQ(COtherInstance::countInstances(std::string(261, 'A')), COtherInstance::NAME_LENGTH_INVALID);
}

} // namespace
