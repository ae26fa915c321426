#include "VorUzu/comm/KeepAliveSender.h"

#include "VorUzu/comm/KeepAliveWatch.h"
#include "VorUzu/comm/SocketBase.h"
#include "platform/Clock.h"

#include <algorithm>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The request period, from its units of 10 ms, and the milliseconds after the last answer from
// which a connection is lost (more than the limit in whole units of 10 ms).
constexpr auto kSendPeriod = std::chrono::milliseconds(CKeepAliveWatch::SEND_PERIOD * 10);
constexpr uint32_t kLostAfterMs = (CKeepAliveWatch::LOSS_LIMIT + 1) * 10;

} // namespace

CKeepAliveSender::CKeepAliveSender(CSocketBase& sockets) : m_sockets(sockets)
{
}

CKeepAliveSender::~CKeepAliveSender()
{
    ThreadHandle thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop = true;
        thread = m_hThread;
    }
    m_stopped.notify_all();
    if (thread != INVALID_THREAD_HANDLE)
        joinThread(thread);
}

bool CKeepAliveSender::add(CLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Started with the first connection: a server that never connects has no such thread.
    if (m_hThread == INVALID_THREAD_HANDLE) {
        m_hThread = startThread(&CKeepAliveSender::threadMain, 64 * 1024, this, THREAD_LEVEL_BELOW_NORMAL, "KeepAlive");
        if (m_hThread == INVALID_THREAD_HANDLE)
            return false;
    }
    send(link);
    m_links.push_back(&link);
    return true;
}

void CKeepAliveSender::remove(CLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_links.erase(std::remove(m_links.begin(), m_links.end(), &link), m_links.end());
}

unsigned CKeepAliveSender::threadMain(void* self)
{
    static_cast<CKeepAliveSender*>(self)->run();
    return 0;
}

void CKeepAliveSender::send(const CLink& link)
{
    m_sockets.Send(link.socket, CKeepAliveWatch::REQUEST, CKeepAliveWatch::REQUEST_LENGTH);
}

std::chrono::milliseconds CKeepAliveSender::markLost(uint32_t now)
{
    auto earliest = std::chrono::milliseconds(kLostAfterMs);
    for (CLink* link : m_links) {
        if (link->lost.load(std::memory_order_acquire))
            continue;
        const uint32_t lastAnswer = link->lastAnswer.load(std::memory_order_acquire);
        if (CKeepAliveWatch(lastAnswer).isLost(now)) {
            link->lost.store(true, std::memory_order_release);
            link->wake.signal();
            continue;
        }
        const uint32_t since = platform::ticksSince(lastAnswer, now);
        earliest = std::min(earliest, std::chrono::milliseconds(kLostAfterMs - since));
    }
    return earliest;
}

void CKeepAliveSender::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    auto nextRound = SteadyClock::now() + kSendPeriod;
    while (!m_bStop) {
        // The loss is checked before a round's requests go out, when the answer to the previous
        // one has had its period to come, and at the time the program's clock reaches it; a clock
        // that jumps (a test's) is seen at the next round.
        const auto untilLoss = markLost(platform::getTickCount());
        const auto now = SteadyClock::now();
        if (now >= nextRound) {
            for (const CLink* link : m_links) {
                if (!link->lost.load(std::memory_order_acquire))
                    send(*link);
            }
            // The rounds keep their period; one that came late is not made up for.
            nextRound += kSendPeriod;
            if (nextRound <= now)
                nextRound = now + kSendPeriod;
        }
        m_stopped.wait_until(lock, std::min(nextRound, now + untilLoss), [this] { return m_bStop; });
    }
}
