/*
 * Keeps the wake state in an eventfd counter, readable while it is above zero.
 */
#include "platform/WakeEvent.h"

#include <cstdint>
#include <sys/eventfd.h>
#include <unistd.h>

namespace platform {

WakeEvent::WakeEvent() : m_fd(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
{
}

WakeEvent::~WakeEvent()
{
    if (m_fd >= 0)
        close(m_fd);
}

void WakeEvent::signal()
{
    if (m_fd < 0)
        return;
    const uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(m_fd, &one, sizeof one);
}

void WakeEvent::clear()
{
    if (m_fd < 0)
        return;
    uint64_t value = 0;
    // One read resets the counter however many signals preceded it; without any, the non-blocking
    // descriptor returns at once.
    [[maybe_unused]] const ssize_t got = read(m_fd, &value, sizeof value);
}

} // namespace platform
