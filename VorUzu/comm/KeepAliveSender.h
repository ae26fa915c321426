#pragma once
// The keep-alive requests of every connection of a server, sent by one thread: a request when a
// connection joins and one to each connection at every period after it, so that a connection
// never goes longer than the period without one. The same thread tells a connection whose answers
// have been missing for longer than the loss limit that it is lost. Each connection's own thread
// only waits for answers, the end of its stream, the loss or a stop, and no thread wakes on a
// timer per connection: with 63 bridges that was about 190 wake-ups a second with nothing to do.
#include "core/Threads.h"
#include "platform/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

class CSocketBase;

class CKeepAliveSender {
public:
    // One connection's part, owned by the connection.
    struct CLink {
        int socket = -1;
        // The program clock's time of the last answer, noted by the connection's reader.
        std::atomic<uint32_t> lastAnswer{0};
        // Set, and wake signalled, when the answers have been missing for too long.
        std::atomic<bool> lost{false};
        // What the connection's reader watches next to its socket.
        platform::WakeEvent wake;
    };

    explicit CKeepAliveSender(CSocketBase& sockets);
    // Stops and joins the thread; every link must have been removed.
    ~CKeepAliveSender();
    CKeepAliveSender(const CKeepAliveSender&) = delete;
    CKeepAliveSender& operator=(const CKeepAliveSender&) = delete;

    // Sends the link's first request at once and keeps it in the rounds until it is removed. The
    // socket must not block. False when the thread could not be started (nothing is sent then).
    bool add(CLink& link);
    // Takes the link out of the rounds; once this returns, the sender no longer touches it or
    // its socket.
    void remove(CLink& link);

private:
    static unsigned threadMain(void* self);
    void run();
    // Marks and wakes the links that are lost; the time until the earliest loss to come.
    std::chrono::milliseconds markLost(uint32_t now);
    void send(const CLink& link);

    CSocketBase& m_sockets;
    std::mutex m_mutex;
    std::condition_variable m_stopped;
    std::vector<CLink*> m_links;  // under m_mutex
    bool m_bStop = false;         // under m_mutex
    ThreadHandle m_hThread = INVALID_THREAD_HANDLE;  // under m_mutex
};
