// The harness that end-to-end tests use to run the bridge simulator: it must find READY, pass
// commands, stop the child within its bound, and fail fast (never hang) when the child does not
// come up.
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include <gtest/gtest.h>

namespace bridgesim {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Sets VOLMARA_BRIDGESIM for one test and restores what was there before.
class ScopedOverride {
public:
    explicit ScopedOverride(const char* value)
    {
        if (const char* old = std::getenv("VOLMARA_BRIDGESIM"))
            m_old = old;
        setenv("VOLMARA_BRIDGESIM", value, 1);
    }
    ~ScopedOverride()
    {
        if (m_old)
            setenv("VOLMARA_BRIDGESIM", m_old->c_str(), 1);
        else
            unsetenv("VOLMARA_BRIDGESIM");
    }

private:
    std::optional<std::string> m_old;
};

TEST(SimulatorProcess, StartsTheSimulatorAndStopsItCleanly)
{
    // An address and no discovery socket of its own, so it meets no other test's sockets.
    SimulatorProcess sim({"--ip", "127.0.0.61", "--discovery", "none", "--rate", "0"});
    ASSERT_TRUE(sim.start()) << sim.error();
    EXPECT_EQ(sim.bridgeAddresses(), std::vector<std::string>{"127.0.0.61"});
    EXPECT_EQ(sim.detail("bridge_port"), "65103");
    EXPECT_EQ(sim.detail("pid"), std::to_string(sim.pid()));
    EXPECT_EQ(sim.command("ping"), "OK pong");
    EXPECT_EQ(sim.command("amp 1001 power off"), "OK amp 1001 power off");
    EXPECT_EQ(sim.command("amp 9999 power off").rfind("ERR", 0), 0u);
    EXPECT_EQ(sim.stop(), 0);     // a child still running after the grace time is killed: -9
    EXPECT_FALSE(sim.running());
    EXPECT_EQ(sim.command("ping"), "");
}

TEST(SimulatorProcess, RefusedOptionsEndTheStartAtOnce)
{
    SimulatorProcess sim({"--amps", "not-a-model"});
    EXPECT_FALSE(sim.start());
    EXPECT_NE(sim.error().find("ended before it was ready"), std::string::npos) << sim.error();
    EXPECT_EQ(sim.stop(), 2);
}

TEST(SimulatorProcess, EnvironmentReplacesTheCommandLine)
{
    // A stand-in that prints READY with its first argument and answers each line with OK.
    ScopedOverride env("/bin/sh -c 'echo \"READY bridges=$0,$1\"; while read l; do echo \"OK $l\"; "
                       "done' {args}");
    SimulatorProcess sim({"127.0.0.70", "127.0.0.71"});
    EXPECT_EQ(sim.commandLine().front(), "/bin/sh");
    ASSERT_TRUE(sim.start(2s)) << sim.error();
    EXPECT_EQ(sim.bridgeAddresses(), (std::vector<std::string>{"127.0.0.70", "127.0.0.71"}));
    EXPECT_EQ(sim.command("hello there"), "OK hello there");
    EXPECT_EQ(sim.stop(), -SIGTERM);
}

TEST(SimulatorProcess, ChildWithoutReadyIsStoppedAtTheTimeOut)
{
    // A start that waited for the child instead would take the child's whole minute.
    ScopedOverride env("/bin/sleep 60");
    SimulatorProcess sim({});
    const auto start = Clock::now();
    EXPECT_FALSE(sim.start(200ms));
    EXPECT_LT(Clock::now() - start, 30s);
    EXPECT_NE(sim.error().find("no READY"), std::string::npos) << sim.error();
    EXPECT_FALSE(sim.running());
}

TEST(SimulatorProcess, MissingProgramFailsToStart)
{
    ScopedOverride env("/nonexistent/bridge-simulator {args}");
    SimulatorProcess sim({"--bridges", "1"});
    EXPECT_FALSE(sim.start(1s));
    EXPECT_NE(sim.error().find("/nonexistent/bridge-simulator"), std::string::npos) << sim.error();
    EXPECT_EQ(sim.stop(), SimulatorProcess::kNotStarted);
}

TEST(SimulatorProcess, SplitsCommandLinesLikeAShell)
{
    struct Case {
        const char* text;
        std::vector<std::string> words;
    };
    const Case cases[] = {
        {"  a  b\tc ", {"a", "b", "c"}},
        {"'x y' \"p q\" r\\ s", {"x y", "p q", "r s"}},
        {"\"a \\\"b\\\"\" '' end", {"a \"b\"", "", "end"}},
        {"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SimulatorProcess::splitCommandLine(c.text), c.words) << c.text;
}

} // namespace
} // namespace bridgesim
