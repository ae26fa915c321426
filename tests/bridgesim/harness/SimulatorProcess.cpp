/*
 * Spawns the bridge simulator with a socket pair as its stdin and stdout, and talks to it in lines
 * of text. start() builds the command line, spawns the child and reads lines up to READY; detail()
 * and bridgeAddresses() then take values out of that kept line, and command() writes a line and
 * reads up to the answer. All reading goes through readLine(), which keeps surplus bytes in one
 * buffer between calls and works against a fixed deadline. The child's exit is collected in
 * running() or stop(), which remember the status and forget the process id, so a later stop()
 * gives the same result again.
 */
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <utility>

#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace bridgesim {

// The simulator in this clone's source tree; the build writes its path.
extern const char* const kSimulatorScript;

namespace {

using Clock = std::chrono::steady_clock;

// readLine() gives up once this much is buffered without a line end, so a child that prints
// endlessly without one cannot grow the buffer without bound.
constexpr size_t kMaxLine = 64 * 1024;   // a READY or state line is far shorter
constexpr auto kReapStep = std::chrono::milliseconds(10);

// Milliseconds for one poll() call, at most 1000: with 10 s left it gives 1000, with 250 ms left
// 250. The caller loops, so the cap does not shorten the deadline. Past the deadline it gives 0,
// so poll() only looks at what has already arrived.
int pollTimeout(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() <= 0 ? 0 : static_cast<int>(std::min<long long>(left.count(), 1000));
}

// Folds a wait status into one number: exit code 2 gives 2, an end by SIGKILL gives -9. Exit codes
// are not negative and signal numbers are far below 1000, so neither can be mistaken for
// kNotStarted.
int decodeStatus(int status)
{
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    if (WIFSIGNALED(status))
        return -WTERMSIG(status);
    return SimulatorProcess::kNotStarted;
}

} // namespace

SimulatorProcess::SimulatorProcess(std::vector<std::string> arguments)
    : m_arguments(std::move(arguments))
{
}

// Ends a child the test left running, for instance after a failed assertion. This may block for
// the default grace time of stop().
SimulatorProcess::~SimulatorProcess()
{
    stop();
}

std::vector<std::string> SimulatorProcess::splitCommandLine(const std::string& text)
{
    std::vector<std::string> words;
    std::string word;
    // Tells an empty quoted word from no word at all: '' sets it and yields an empty word, while a
    // run of blanks leaves it false and yields nothing.
    bool inWord = false;
    char quote = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote == '\'') {
            // Inside single quotes a backslash is an ordinary character, which is why this branch
            // comes before the backslash one.
            if (c == '\'')
                quote = 0;
            else
                word += c;
        } else if (c == '\\' && i + 1 < text.size() && (quote == 0 || text[i + 1] == '"' || text[i + 1] == '\\')) {
            word += text[++i];
            inWord = true;
        } else if (quote == '"') {
            if (c == '"')
                quote = 0;
            else
                word += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            inWord = true;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord)
                words.push_back(std::move(word));
            // The word may just have been moved from, which leaves its content unspecified;
            // clearing makes it empty for the next one.
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    // The last word has no blank after it. A quote left open also ends here, with what was
    // collected so far.
    if (inWord)
        words.push_back(std::move(word));
    return words;
}

std::vector<std::string> SimulatorProcess::commandLine() const
{
    std::vector<std::string> line;
    // A variable that is set but empty counts as unset. One that holds only blanks gives an empty
    // list, which start() refuses.
    if (const char* custom = std::getenv("VOLMARA_BRIDGESIM"); custom && *custom) {
        for (auto& word : splitCommandLine(custom)) {
            if (word == "{args}")
                line.insert(line.end(), m_arguments.begin(), m_arguments.end());
            else
                line.push_back(std::move(word));
        }
        return line;
    }
    // -B: no bytecode caches in the source tree.
    line = {"/usr/bin/python3", "-B", kSimulatorScript, "--exit-on-eof"};
    line.insert(line.end(), m_arguments.begin(), m_arguments.end());
    return line;
}

bool SimulatorProcess::start(std::chrono::milliseconds readyTimeout)
{
    // A child that ended by itself still counts as started until running() or stop() has collected
    // it.
    if (m_pid > 0) {
        m_error = "already started";
        return false;
    }
    m_error.clear();
    m_readyLine.clear();
    m_buffer.clear();
    m_outputEnded = false;
    const std::vector<std::string> line = commandLine();
    if (line.empty()) {
        m_error = "empty command line";
        return false;
    }
    int pair[2];
    // Close-on-exec keeps both ends out of other programs the test process starts. The copies dup2
    // makes below do not inherit the flag, so the child keeps just its stdin and stdout.
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
        m_error = std::string("socketpair: ") + std::strerror(errno);
        return false;
    }
    // The pointers lead into the strings of line, which must stay alive and unchanged until the
    // spawn has returned.
    std::vector<char*> argv;
    for (const auto& word : line)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDIN_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pair[1], STDOUT_FILENO);
    // The child starts with default signal handling and nothing blocked, whatever the test
    // process (or a sanitizer's threads) changed.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    for (int sig : {SIGTERM, SIGINT, SIGPIPE, SIGHUP})
        sigaddset(&defaults, sig);
    sigset_t nothing;
    sigemptyset(&nothing);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setsigmask(&attributes, &nothing);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
    pid_t child = -1;
    const int rc = posix_spawnp(&child, argv[0], &actions, &attributes, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    // The parent must give up the child's end, or it would hold the connection open itself and
    // recv() would not report the end when the child exits.
    close(pair[1]);
    if (rc != 0) {
        close(pair[0]);
        m_error = "cannot run " + line[0] + ": " + std::strerror(rc);
        return false;
    }
    m_pid = child;
    m_channel = pair[0];
    m_exitStatus = kNotStarted;

    const auto deadline = Clock::now() + readyTimeout;
    std::string text;
    // Lines before READY are dropped. The deadline is fixed once, so a chatty child cannot extend
    // it.
    while (readLine(text, deadline)) {
        if (text.rfind("READY", 0) == 0) {
            m_readyLine = text;
            return true;
        }
    }
    // The end of its output comes a moment before the child can be reaped, so that end, not
    // the process state, tells an early exit from a time-out.
    m_error = m_outputEnded ? "the simulator ended before it was ready"
                            : "no READY line within " + std::to_string(readyTimeout.count()) + " ms";
    const int status = stop();
    if (status != kNotStarted)
        m_error += " (exit " + std::to_string(status) + ")";
    return false;
}

bool SimulatorProcess::readLine(std::string& line, Clock::time_point deadline)
{
    while (true) {
        // Buffered lines are served first: one recv() may bring several, and poll() would not
        // report those again.
        if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
            line = m_buffer.substr(0, end);
            m_buffer.erase(0, end + 1);
            return true;
        }
        if (m_channel < 0 || m_buffer.size() > kMaxLine)
            return false;
        pollfd pfd{m_channel, POLLIN, 0};
        const int timeout = pollTimeout(deadline);
        const int ready = poll(&pfd, 1, timeout);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0) {
            if (Clock::now() >= deadline)
                return false;
            continue;
        }
        char chunk[4096];
        const ssize_t n = recv(m_channel, chunk, sizeof chunk, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // An end or an error of the connection both count as the end of output; an unfinished last
        // line is not handed out.
        if (n <= 0) {
            m_outputEnded = true;
            return false;
        }
        m_buffer.append(chunk, static_cast<size_t>(n));
    }
}

std::string SimulatorProcess::command(const std::string& line, std::chrono::milliseconds timeout)
{
    if (m_channel < 0)
        return {};
    const std::string out = line + "\n";
    // MSG_NOSIGNAL turns a write to a child that is gone into an error; otherwise SIGPIPE could
    // end the test process.
    if (send(m_channel, out.data(), out.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(out.size()))
        return {};
    const auto deadline = Clock::now() + timeout;
    std::string answer;
    while (readLine(answer, deadline)) {
        if (answer.rfind("OK", 0) == 0 || answer.rfind("ERR", 0) == 0)
            return answer;
    }
    return {};
}

void SimulatorProcess::reap(int status)
{
    m_exitStatus = decodeStatus(status);
    // Once collected, the id may be given to another process, so it must not be signalled or
    // waited for again.
    m_pid = -1;
}

bool SimulatorProcess::running()
{
    if (m_pid <= 0)
        return false;
    int status = 0;
    const pid_t done = waitpid(m_pid, &status, WNOHANG);
    // With WNOHANG, waitpid() gives 0 while the child still runs. ECHILD means there is no such
    // child left to wait for; its status is then unknown and m_exitStatus stays as it was.
    if (done == m_pid)
        reap(status);
    else if (done < 0 && errno == ECHILD)
        m_pid = -1;
    return m_pid > 0;
}

void SimulatorProcess::closeChannel()
{
    if (m_channel >= 0) {
        close(m_channel);
        m_channel = -1;
    }
}

int SimulatorProcess::stop(std::chrono::milliseconds grace)
{
    if (running()) {
        kill(m_pid, SIGTERM);
        const auto deadline = Clock::now() + grace;
        while (running() && Clock::now() < deadline)
            std::this_thread::sleep_for(kReapStep);
        // Still set only when the grace time ran out. SIGKILL cannot be caught, so the wait that
        // follows needs no bound.
        if (m_pid > 0) {
            kill(m_pid, SIGKILL);
            int status = 0;
            while (waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
            reap(status);
        }
    }
    // Closed after the child is gone, so that SIGTERM and not an end of input is what asks it to
    // stop.
    closeChannel();
    return m_exitStatus;
}

std::string SimulatorProcess::detail(const std::string& key) const
{
    // Splitting by the shell rules lets a value in the READY line hold blanks when it is quoted.
    const std::vector<std::string> words = splitCommandLine(m_readyLine);
    const std::string prefix = key + "=";
    for (const auto& word : words) {
        if (word.rfind(prefix, 0) == 0)
            return word.substr(prefix.size());
    }
    return {};
}

std::vector<std::string> SimulatorProcess::bridgeAddresses() const
{
    std::vector<std::string> out;
    const std::string list = detail("bridges");
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(',', start);
        if (end == std::string::npos)
            end = list.size();
        // Skips empty entries: "a,,b" gives a and b.
        if (end > start)
            out.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

} // namespace bridgesim
