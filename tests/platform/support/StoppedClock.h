#pragma once
// The program's clock stopped at its present time for as long as the object lives: only the test
// moves it, so no time-out, resend or keep-alive loss comes by itself, however slowly a busy
// machine runs the test. A fixture holds it (made when a test stops the clock) so that it
// outlives every thread of the code under test that may still be reading it.
#include <cstdint>

#include "platform/Clock.h"

namespace testsupport {

class StoppedClock {
public:
    StoppedClock() : m_clock(platform::getTickCount()), m_inUse(m_clock) {}
    StoppedClock(const StoppedClock&) = delete;
    StoppedClock& operator=(const StoppedClock&) = delete;

    platform::TestClock& clock() { return m_clock; }

private:
    platform::TestClock m_clock;
    platform::ScopedClock m_inUse;
};

}  // namespace testsupport
