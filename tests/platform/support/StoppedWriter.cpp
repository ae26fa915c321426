#include "tests/platform/support/StoppedWriter.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace test_support {

namespace {

// The child's end of the pipe through which it tells the test that it stopped.
int s_stoppedPipe = -1;

extern "C" void stopInTheWrite(int)
{
    const char stopped = 1;
    [[maybe_unused]] const ssize_t told = ::write(s_stoppedPipe, &stopped, 1);
    for (;;)
        ::pause();
}

}  // namespace

StoppedWriter::StoppedWriter(const std::function<void()>& write, std::size_t bytes)
{
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0)
        return;
    m_pid = ::fork();
    if (m_pid == 0) {
        ::close(pipe[0]);
        s_stoppedPipe = pipe[1];
        struct sigaction action = {};
        action.sa_handler = stopInTheWrite;
        ::sigaction(SIGXFSZ, &action, nullptr);
        const struct rlimit limit = {bytes, bytes};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        write();
        ::_exit(0);  // not stopped; nothing of the test's process is flushed or destroyed twice
    }
    ::close(pipe[1]);
    if (m_pid > 0) {
        // One byte when the child stopped; the end of the pipe when it ended first.
        char stopped = 0;
        ssize_t got;
        while ((got = ::read(pipe[0], &stopped, 1)) < 0 && errno == EINTR) {
        }
        m_stopped = got == 1;
    }
    ::close(pipe[0]);
}

StoppedWriter::~StoppedWriter() { kill(); }

void StoppedWriter::kill()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGKILL);
    int status;
    while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
    }
    m_stopped = false;
    m_pid = -1;
}

}  // namespace test_support
