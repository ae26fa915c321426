#pragma once
// Runs the bridge simulator as a child process for end-to-end tests: starts it, waits (bounded)
// for its "READY ..." line, sends it control commands and stops it with SIGTERM.
//
// The child's stdin and stdout are one end of a socket pair: commands go in as lines, answers
// ("OK ..." / "ERR ...") come back as lines. The default command line passes --exit-on-eof, so
// the simulator also ends when the test process dies.
//
// The environment variable VOLMARA_BRIDGESIM replaces the whole command line (words split at
// blanks; single and double quotes and backslashes work as in a shell). A word "{args}" in it
// stands for the arguments the test gave; without such a word they are not passed.
#include <chrono>
#include <string>
#include <vector>

#include <sys/types.h>

namespace bridgesim {

class SimulatorProcess {
public:
    // arguments: the simulator's options (tests/bridgesim/README.md).
    explicit SimulatorProcess(std::vector<std::string> arguments);
    ~SimulatorProcess();
    SimulatorProcess(const SimulatorProcess&) = delete;
    SimulatorProcess& operator=(const SimulatorProcess&) = delete;

    // Starts the child and waits up to readyTimeout for its READY line. False when it could not
    // be started, ended first, or was not ready in time (it is then stopped); error() says why.
    bool start(std::chrono::milliseconds readyTimeout = std::chrono::seconds(10));

    // SIGTERM, up to `grace` for the child to end, then SIGKILL. Gives the exit code, or minus
    // the number of the signal that ended it; kNotStarted when no child was ever started.
    int stop(std::chrono::milliseconds grace = std::chrono::seconds(2));
    static constexpr int kNotStarted = -1000;

    // Sends one control line and gives the answer line ("OK ..." or "ERR ..."); an empty text
    // when no answer came within the time-out or the child is gone.
    std::string command(const std::string& line,
                        std::chrono::milliseconds timeout = std::chrono::seconds(2));

    bool running();
    pid_t pid() const { return m_pid; }
    const std::string& readyLine() const { return m_readyLine; }
    const std::string& error() const { return m_error; }
    // The value of "key=value" in the READY line, empty when absent.
    std::string detail(const std::string& key) const;
    // The bridges' addresses from the READY line ("bridges=a,b,...").
    std::vector<std::string> bridgeAddresses() const;

    // What start() runs: VOLMARA_BRIDGESIM when set, else python3 with the simulator script.
    std::vector<std::string> commandLine() const;
    static std::vector<std::string> splitCommandLine(const std::string& text);

private:
    // One line from the child's stdout within the deadline; false at the deadline or end.
    bool readLine(std::string& line, std::chrono::steady_clock::time_point deadline);
    void reap(int status);
    void closeChannel();

    std::vector<std::string> m_arguments;
    pid_t m_pid = -1;
    int m_channel = -1;          // our end of the child's stdin/stdout
    int m_exitStatus = kNotStarted;
    std::string m_buffer;
    bool m_outputEnded = false;  // the child closed its stdout
    std::string m_readyLine;
    std::string m_error;
};

} // namespace bridgesim
