#pragma once
// What the transport's end-to-end tests share: a network service that offers a real ticker and
// counts its wake-ups, and a clock that runs in real time but can be moved ahead.
#include "VorUzu/comm/Ticker.h"
#include "VorUzu/model/ISubSysServices.h"
#include "platform/Clock.h"
#include "tests/VorUzu/model/support/IdleServices.h"
#include "tests/core/support/Eventually.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace transport_test {

class TestServices : public nettest::CIdleServices {
public:
    TestServices();
    ~TestServices() override;

    ITicker* getTicker() override { return &m_ticker; }
    void wakeServiceThread() override { m_wakes.fetch_add(1, std::memory_order_relaxed); }

    int wakes() const { return m_wakes.load(std::memory_order_relaxed); }

private:
    CTicker m_ticker;
    ISubSysServices* m_pPrevious;
    std::atomic<int> m_wakes{0};
};

using testsupport::eventually;

} // namespace transport_test
