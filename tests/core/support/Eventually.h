#pragma once
// The one bounded wait of the tests for what another thread does: every layer's tests that wait
// for a thread (the ticker, the transport, the service) use it.
#include <chrono>
#include <thread>

namespace testsupport {

// Waits, bounded in real time, until another thread has made the condition hold; false when the
// limit passed first. The limit only matters when a test fails. A condition that costs a round
// trip to another process (the bridge simulator) is looked at with a longer pause between looks.
template <typename Condition>
bool eventually(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(10),
                std::chrono::milliseconds pause = std::chrono::milliseconds(1))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(pause);
    }
    return true;
}

} // namespace testsupport
