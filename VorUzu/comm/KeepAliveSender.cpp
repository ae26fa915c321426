#include "VorUzu/comm/KeepAliveSender.h"

#include "VorUzu/comm/KeepAliveWatch.h"
#include "VorUzu/comm/SocketBase.h"
#include "core/Trace.h"
#include "platform/Clock.h"

#include <sys/epoll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace {

using SteadyClock = std::chrono::steady_clock;

// The request period, from its units of 10 ms, and the milliseconds after the last answer from
// which a connection is lost (more than the limit in whole units of 10 ms).
constexpr auto kSendPeriod = std::chrono::milliseconds(CKeepAliveWatch::SEND_PERIOD * 10);
constexpr auto kReadPacing = std::chrono::milliseconds(CKeepAliveWatch::READ_PACING * 10);
constexpr uint32_t kLostAfterMs = (CKeepAliveWatch::LOSS_LIMIT + 1) * 10;
// Streams reported ready by one wait; more wait for the next.
constexpr int kEventsPerWait = 64;

// Whole milliseconds until the time, rounded up so that the wait never ends before it.
int millisecondsUntil(SteadyClock::time_point when, SteadyClock::time_point now)
{
    if (when <= now)
        return 0;
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(when - now);
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(wait.count(), INT32_MAX));
}

} // namespace

CKeepAliveSender::CKeepAliveSender(CSocketBase& sockets) : m_sockets(sockets), m_readBuffer(CSocketBase::MAX_DATAGRAM)
{
}

CKeepAliveSender::~CKeepAliveSender()
{
    ThreadHandle thread;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bStop.store(true, std::memory_order_release);
        thread = m_hThread;
    }
    m_stop.signal();
    if (thread != INVALID_THREAD_HANDLE)
        joinThread(thread);
    if (m_nEnds >= 0)
        ::close(m_nEnds);
    if (m_nAnswers >= 0)
        ::close(m_nAnswers);
}

bool CKeepAliveSender::add(CLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Started with the first connection: a server that never connects has no such thread.
    if (m_hThread == INVALID_THREAD_HANDLE) {
        if (m_nEnds < 0)
            m_nEnds = ::epoll_create1(EPOLL_CLOEXEC);
        if (m_nAnswers < 0)
            m_nAnswers = ::epoll_create1(EPOLL_CLOEXEC);
        epoll_event stop{};
        stop.events = EPOLLIN;
        stop.data.u64 = 0;
        if (m_nEnds < 0 || m_nAnswers < 0 || !m_stop.isValid()
            || ::epoll_ctl(m_nEnds, EPOLL_CTL_ADD, m_stop.fd(), &stop) != 0) {
            trace("\nCKeepAliveSender: no watch of the streams");
            return false;
        }
        m_hThread = startThread(&CKeepAliveSender::threadMain, 64 * 1024, this, THREAD_LEVEL_BELOW_NORMAL, "KeepAlive");
        if (m_hThread == INVALID_THREAD_HANDLE) {
            ::epoll_ctl(m_nEnds, EPOLL_CTL_DEL, m_stop.fd(), nullptr);
            return false;
        }
    }
    const uint64_t token = m_nNextToken++;
    if (!watch(link, token))
        return false;
    link.ended.store(false, std::memory_order_release);
    send(link);
    m_links.push_back({&link, token});
    return true;
}

void CKeepAliveSender::remove(CLink& link)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const auto it = std::find_if(m_links.begin(), m_links.end(), [&link](const CEntry& e) { return e.link == &link; });
    if (it == m_links.end())
        return;
    m_links.erase(it);
    unwatch(link);
}

bool CKeepAliveSender::watch(CLink& link, uint64_t token)
{
    // The end of the stream (the bridge's close, a reset or a failure) wakes the thread; answers
    // only make the stream readable, which the reads ask for without waiting. Both watches are
    // level-triggered: a stream not read to its end is reported again.
    epoll_event end{};
    end.events = EPOLLRDHUP;
    end.data.u64 = token;
    epoll_event answers{};
    answers.events = EPOLLIN;
    answers.data.u64 = token;
    if (::epoll_ctl(m_nEnds, EPOLL_CTL_ADD, link.socket, &end) == 0) {
        if (::epoll_ctl(m_nAnswers, EPOLL_CTL_ADD, link.socket, &answers) == 0)
            return true;
        ::epoll_ctl(m_nEnds, EPOLL_CTL_DEL, link.socket, nullptr);
    }
    trace("\nCKeepAliveSender: the stream cannot be watched (%d)", errno);
    return false;
}

void CKeepAliveSender::unwatch(const CLink& link)
{
    // A stream already ended is out of the watches; a failure then says nothing new.
    ::epoll_ctl(m_nEnds, EPOLL_CTL_DEL, link.socket, nullptr);
    ::epoll_ctl(m_nAnswers, EPOLL_CTL_DEL, link.socket, nullptr);
}

CKeepAliveSender::CEntry* CKeepAliveSender::findEntry(uint64_t token)
{
    // A link removed since its stream was reported is no longer listed under its token: its
    // socket is not touched. The stop's token 0 is never a link's.
    const auto it = std::find_if(m_links.begin(), m_links.end(), [token](const CEntry& e) { return e.token == token; });
    return token != 0 && it != m_links.end() ? &*it : nullptr;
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
    for (const CEntry& entry : m_links) {
        CLink* link = entry.link;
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

void CKeepAliveSender::readAnswers(CLink& link, bool hungUp)
{
    if (link.ended.load(std::memory_order_acquire))
        return;
    for (;;) {
        size_t length = m_readBuffer.size();
        if (!m_sockets.Receive(link.socket, m_readBuffer.data(), length))
            break;  // nothing more now
        // A peer that closed the connection ends it at once, not after the loss time.
        if (length == 0) {
            endStream(link);
            return;
        }
        if (CKeepAliveWatch::isAnswer(m_readBuffer.data(), length))
            link.lastAnswer.store(platform::getTickCount(), std::memory_order_release);
        // A read that did not fill the room took all there was: no further call to find nothing.
        // What comes meanwhile is reported again; a stream that hung up is read to its end.
        if (length < m_readBuffer.size() && !hungUp)
            break;
    }
    // A stream hung up or failed with nothing left to read would be reported again and again.
    if (hungUp)
        endStream(link);
}

void CKeepAliveSender::endStream(CLink& link)
{
    unwatch(link);
    link.ended.store(true, std::memory_order_release);
    link.wake.signal();
}

void CKeepAliveSender::readAllAnswers()
{
    epoll_event events[kEventsPerWait];
    const int ready = ::epoll_wait(m_nAnswers, events, kEventsPerWait, 0);
    for (int i = 0; i < ready; ++i)
        if (CEntry* entry = findEntry(events[i].data.u64))
            readAnswers(*entry->link, false);
}

void CKeepAliveSender::run()
{
    epoll_event events[kEventsPerWait];
    const auto start = SteadyClock::now();
    // The rounds fall on every other read, so that one wake serves both.
    auto nextRound = start + kSendPeriod;
    auto nextRead = start + kReadPacing;
    bool timed = false;
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_bStop.load(std::memory_order_acquire)) {
        // The answers are read at the read pacing and whenever a wait ran out (a loss may be due),
        // always before the loss is judged, so that an answer waiting unread still counts.
        const auto now = SteadyClock::now();
        if (timed || now >= nextRead) {
            readAllAnswers();
            if (now >= nextRead) {
                nextRead += kReadPacing;
                if (nextRead <= now)
                    nextRead = now + kReadPacing;
            }
        }
        // The loss is checked before a round's requests go out, when the answer to the previous
        // one has had its period to come, and at the time the program's clock reaches it; a clock
        // that jumps (a test's) is seen at the next read.
        const auto untilLoss = markLost(platform::getTickCount());
        if (now >= nextRound) {
            for (const CEntry& entry : m_links) {
                if (!entry.link->lost.load(std::memory_order_acquire) && !entry.link->ended.load(std::memory_order_acquire))
                    send(*entry.link);
            }
            // The rounds keep their period; one that came late is not made up for.
            nextRound += kSendPeriod;
            if (nextRound <= now)
                nextRound = now + kSendPeriod;
        }
        const int timeoutMs = millisecondsUntil(std::min({nextRound, nextRead, now + untilLoss}), now);
        lock.unlock();
        const int ready = ::epoll_wait(m_nEnds, events, kEventsPerWait, timeoutMs);
        lock.lock();
        timed = ready == 0;
        if (ready < 0 && errno != EINTR) {
            // Back off instead of spinning on a watch that keeps failing; the rounds go on.
            trace("\nCKeepAliveSender: the watch failed (%d)", errno);
            lock.unlock();
            m_sockets.WaitReadable(m_stop.fd(), -1, CKeepAliveWatch::READ_PACING * 10);
            lock.lock();
            continue;
        }
        // A stream reported here has ended (or failed): what it still holds is read, then the
        // connection is told.
        for (int i = 0; i < ready; ++i)
            if (CEntry* entry = findEntry(events[i].data.u64))
                readAnswers(*entry->link, true);
    }
}
