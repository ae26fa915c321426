#pragma once
// A write stopped midway in a process of its own, as a save is when the program is killed in the
// middle of it. A child of the test runs the write with its file size limited; its first write
// past the limit raises the signal the kernel sends for that, whose handler tells the test and
// waits there for good. The child then holds what the write made so far (its temporary file,
// partly written): left running it is a save that still goes on, killed it is a save killed
// midway.
#include <cstddef>
#include <functional>
#include <sys/types.h>

namespace test_support {

class StoppedWriter {
public:
    // Runs write in a child whose files may grow to `bytes` at most; returns once the child is
    // stopped in the write, or has ended without being stopped.
    StoppedWriter(const std::function<void()>& write, std::size_t bytes);
    // Kills the child if it still runs.
    ~StoppedWriter();
    StoppedWriter(const StoppedWriter&) = delete;
    StoppedWriter& operator=(const StoppedWriter&) = delete;

    // Whether the child is stopped in the write (false: it could not be started, or the write
    // ended before it reached the limit).
    bool stopped() const { return m_stopped; }
    pid_t pid() const { return m_pid; }
    // Kills the child and waits for its end, so that its process no longer exists.
    void kill();

private:
    pid_t m_pid = -1;
    bool m_stopped = false;
};

}  // namespace test_support
