#pragma once
// The session of one message whose sender waits for the outcome. It lives on the sender's stack;
// after it has ended the sender reads whether it failed.
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/IMsgSession.h"

class IComMsg;

class CSyncMsgSession : public IMsgSession {
public:
    explicit CSyncMsgSession(IComMsg& message) : m_message(message) {}

    const CComMsgPacket* getRequestPacket() const override { return m_bPacketReady ? &m_packet : nullptr; }
    void onReply(const CComMsgPacket* reply, bool failure) override;
    uint32_t getTimeout() const override;
    bool prepare(uint32_t sequenceNumber) override;
    void abort() override;

    bool isFailed() const { return m_bFailed; }

private:
    IComMsg& m_message;
    CComMsgPacket m_packet;
    bool m_bPacketReady = false;
    bool m_bReplied = false;
    bool m_bFailed = false;
};
