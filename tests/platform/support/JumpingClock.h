#pragma once
// The system clock with forward jumps that a test makes: time-outs counted in many seconds (the
// keep-alive's ten) pass at once, while everything else runs in real time. A thread waiting on
// it reads it again every few milliseconds, so that a jump reaches it promptly.
#include <atomic>
#include <cstdint>

#include "platform/Clock.h"

namespace testsupport {

class JumpingClock final : public platform::IClock {
public:
    uint32_t tickCount() const override
    {
        return m_system.tickCount() + m_jumped.load(std::memory_order_acquire);
    }
    uint32_t realWaitMs(uint32_t ms) const override { return ms < kPollMs ? ms : kPollMs; }
    void jump(uint32_t ms) { m_jumped.fetch_add(ms, std::memory_order_acq_rel); }

private:
    static constexpr uint32_t kPollMs = 10;
    platform::SystemClock m_system;
    std::atomic<uint32_t> m_jumped{0};
};

}  // namespace testsupport
