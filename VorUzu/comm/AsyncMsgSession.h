#pragma once
// The session of messages that command modules prepared. When it is prepared it takes the oldest
// prepared message of its candidates; a run of amplifier command messages (id 2) that follow one
// another in order-number order goes as one merged message holding the first command of each.
// The executer owns the session until it is collected; collecting tells every issuer whose message
// was taken how the session ended.
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/IMsgSession.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/P1CmdMsg.h"

#include <vector>

class CCmdGenerator;
class IComMsg;

class CAsyncMsgSession : public IMsgSession {
public:
    explicit CAsyncMsgSession(CCmdGenerator& generator);
    explicit CAsyncMsgSession(const CMsgIssuerVec& candidates);

    const CComMsgPacket* getRequestPacket() const override { return m_bPacketReady ? &m_packet : nullptr; }
    void onReply(const CComMsgPacket* reply, bool failure) override;
    uint32_t getTimeout() const override { return m_nTimeout; }
    bool prepare(uint32_t sequenceNumber) override;
    void abort() override;

    bool isDone() const { return m_bPrepared && m_bEnded; }
    bool isFailed() const { return m_bFailed; }
    // Tells every issuer whose message was taken, in the order taken.
    void notifyIssuers(bool failure);

private:
    void reset();
    // Takes the run of amplifier command messages that starts with the selected issuer.
    bool mergeCommands(IMsgIssuer* issuer, uint32_t orderNumber);

    CMsgIssuerVec m_taken;
    std::vector<CP1CmdMsg*> m_mergedSources;
    CMsgIssuerVec m_candidates;
    uint32_t m_nTimeout = 0;
    CP1CmdMsg m_merged;
    IComMsg* m_pMessage = nullptr;
    CComMsgPacket m_packet;
    bool m_bPacketReady = false;
    bool m_bPrepared = false;
    bool m_bEnded = false;
    bool m_bFailed = true;
};
