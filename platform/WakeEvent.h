#pragma once
// A descriptor that a waiting socket read can watch next to its socket, so that a stop request
// ends a blocked receive at once (closing a socket does not wake a blocked read on Linux).
namespace platform {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    // False when the descriptor could not be created; signal and fd are then inert.
    bool isValid() const { return m_fd >= 0; }
    // Makes fd readable until clear is called; signals do not count up.
    void signal();
    void clear();
    int fd() const { return m_fd; }

private:
    int m_fd;
};

} // namespace platform
