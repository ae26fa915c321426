#pragma once
// The keep-alive of every connection of a server, kept by one thread: a request when a connection
// joins and one to each connection at every period after it, so that a connection never goes
// longer than the period without one; the answers of every connection read together at the read
// pacing (an answer counts from the read that finds it, as when each connection read its own
// stream at that pace); every connection's stream watched at once for its end, which is told at
// once; and a connection told when its answers have been missing for longer than the loss limit.
// Each connection's own thread only waits to be told (or stopped), and no thread wakes on a timer
// or an answer per connection: with 63 bridges that was about 190 wake-ups a second with nothing
// to do, then 63 a second for the answers alone, then still about 15 a second under load, as the
// answers to a round came in one after another. Now the thread wakes twice a second.
#include "core/Threads.h"
#include "platform/WakeEvent.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <vector>

class CSocketBase;

class CKeepAliveSender {
public:
    // One connection's part, owned by the connection.
    struct CLink {
        int socket = -1;
        // The program clock's time of the last answer read from the stream.
        std::atomic<uint32_t> lastAnswer{0};
        // Set, and wake signalled, when the answers have been missing for too long.
        std::atomic<bool> lost{false};
        // Set, and wake signalled, when the bridge ended the stream (or it failed).
        std::atomic<bool> ended{false};
        // What the connection's thread waits on.
        platform::WakeEvent wake;
    };

    explicit CKeepAliveSender(CSocketBase& sockets);
    // Stops and joins the thread; every link must have been removed.
    ~CKeepAliveSender();
    CKeepAliveSender(const CKeepAliveSender&) = delete;
    CKeepAliveSender& operator=(const CKeepAliveSender&) = delete;

    // Sends the link's first request at once, then keeps it in the rounds and reads its stream
    // until it is removed. The socket must not block. False when the thread or the watch of the
    // streams could not be had (nothing is sent then).
    bool add(CLink& link);
    // Takes the link out of the rounds and the watch; once this returns, the sender no longer
    // touches it or its socket.
    void remove(CLink& link);

private:
    static unsigned threadMain(void* self);
    void run();
    // Marks and wakes the links that are lost; the time until the earliest loss to come.
    std::chrono::milliseconds markLost(uint32_t now);
    void send(const CLink& link);
    // Reads the streams that hold something, noting answers at the program clock's time.
    void readAllAnswers();
    // Reads what the link's stream holds, noting answers; marks and wakes the link when the
    // stream has ended. hungUp: the watch saw the stream hung up or failed.
    void readAnswers(CLink& link, bool hungUp);
    // Tells the link that its stream is over and stops watching it.
    void endStream(CLink& link);
    // A link in the rounds, with the token its stream is watched under: a readiness reported
    // for a link removed meanwhile (and perhaps added again with another stream) is recognised.
    struct CEntry {
        CLink* link;
        uint64_t token;
    };

    bool watch(CLink& link, uint64_t token);
    void unwatch(const CLink& link);
    CEntry* findEntry(uint64_t token);

    CSocketBase& m_sockets;
    // The watch the thread waits on: the end of every link's stream and the thread's stop; -1
    // until the thread starts. Answers do not wake it.
    int m_nEnds = -1;
    // The streams that hold something to read, asked without waiting at each read.
    int m_nAnswers = -1;
    platform::WakeEvent m_stop;
    std::mutex m_mutex;
    std::vector<CEntry> m_links;  // under m_mutex
    uint64_t m_nNextToken = 1;    // under m_mutex; 0 is the stop's
    std::atomic<bool> m_bStop{false};
    ThreadHandle m_hThread = INVALID_THREAD_HANDLE;  // under m_mutex
    // The thread's read room, used under m_mutex.
    std::vector<uint8_t> m_readBuffer;
};
