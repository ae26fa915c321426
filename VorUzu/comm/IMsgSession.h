#pragma once
// One request to a bridge and the wait for its reply. The executer gives the session its
// sequence number, sends its request packet, hands it the matching reply or the news of a
// time-out, and ends it. Times are millisecond ticks of the program's clock; every interval is
// the unsigned difference now minus then, right across the wrap of the counter.
#include <cstdint>

class CComMsgPacket;

class IMsgSession {
public:
    static constexpr uint32_t RESEND_INTERVAL_MS = 400;

    virtual ~IMsgSession() = default;
    // The request packet once it has been serialised, else none.
    virtual const CComMsgPacket* getRequestPacket() const = 0;
    // The matching reply (failure false), or a time-out (no packet, failure true).
    virtual void onReply(const CComMsgPacket* reply, bool failure) = 0;
    // Milliseconds the executer waits for the reply, counted from the start.
    virtual uint32_t getTimeout() const = 0;
    // Stamps the sequence number and serialises the request; true when the packet is ready.
    virtual bool prepare(uint32_t sequenceNumber) = 0;
    // The executer ends the session; one without a reply counts as failed.
    virtual void abort() = 0;

    void startTimer();
    void markSent();
    bool isTimedOut() const;
    bool needsResend() const;
    static uint32_t elapsed(uint32_t then, uint32_t now) { return now - then; }

private:
    uint32_t m_nStartTime = 0;
    uint32_t m_nLastSendTime = 0;
};
