#pragma once
// What a connected bridge sends over UDP, taken apart on the listener thread. Each datagram's
// PDUs are walked once, and each message in it is handled once, however many PDUs inherit it; a
// message that can answer the request in flight goes to the reply queue;
// bridge status, fast meter and indicator data are decoded into the latest message of their kind;
// the owner hears of each.
//
// A message can answer the request in flight when it is a reply (payload type 1) of an id that
// sessions act on and carries the request's sequence number. Anything else is refused at the door
// and counted (a status or meter message whose content does not decode, too): whoever sends from the bridge's address cannot fill the reply queue with messages
// no session waits for, and so cannot starve the session that does wait.
#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/BridgeRefusals.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MsgQueue.h"

#include <atomic>
#include <cstddef>
#include <cstdint>

class IServerSlotOwner;

class CMessageRouter {
public:
    // Every message travels in a PDU of this vector and type.
    static constexpr uint16_t MESSAGE_VECTOR = 0xFF00;
    static constexpr uint16_t MESSAGE_TYPE = 1;

    explicit CMessageRouter(IServerSlotOwner* owner);
    CMessageRouter(const CMessageRouter&) = delete;
    CMessageRouter& operator=(const CMessageRouter&) = delete;

    // One datagram from the bridge; the text goes with the events. Only one thread routes at a
    // time (the listeners dispatch under the server's registry lock), and the owner's handlers
    // never route.
    void route(const uint8_t* bytes, size_t length, const char* text);

    // Asks the processor for the router's own state that route reads and writes (the latest
    // messages' heads), ahead of a datagram; a hint only.
    void prefetchForRoute() const;
    // After prefetchForRoute, once those heads are in: the blocks the latest meter messages' next
    // records are decoded into (the block a queue slot gave back, last read by the processing
    // thread on another core).
    void prefetchRecords() const;

    // The request just sent: from now on only its replies are queued.
    void expectReply(uint32_t seqNr);
    // Whether a reply that ends the request's session is still to come: set by expectReply,
    // cleared by that reply, by endReplyWait (the session ended otherwise) and by reset.
    bool awaitsReply() const { return m_bAwaitingReply.load(std::memory_order_acquire); }
    void endReplyWait() { m_bAwaitingReply.store(false, std::memory_order_release); }
    // A new connection: no request in flight, no reply queued.
    void reset();
    bool takeReply(CComMsgPacket& packet) { return m_replies.pop(packet); }

    // The latest message of each kind, for the owner's handler of its event.
    void getFastMeterData(CFastMeterDataMsg*& out);
    void getIndicatorData(CIndicatorDataMsg*& out);
    void getBridgeStatus(CBridgeStatusMsg*& out);

    // Replies dropped because the reply queue was full.
    uint32_t getDroppedReplies() const { return m_replies.getDropped(); }
    // Messages refused because they could not answer the request in flight.
    uint32_t getRefusedMessages() const { return m_nRefused.load(std::memory_order_relaxed); }
    // Status and meter messages refused because their content did not decode.
    uint32_t getUndecodableMessages() const { return m_nUndecodable.load(std::memory_order_relaxed); }
    void addRefusals(CBridgeRefusals& refusals) const;

private:
    static constexpr uint64_t NO_REQUEST = UINT64_MAX;

    bool mayAnswerRequest(const CComMsgView& message) const;
    // Counts a refused message and traces it when the count calls for a line.
    static void refuse(std::atomic<uint32_t>& counter, const char* what, uint32_t msgId);

    IServerSlotOwner* m_pOwner;
    std::atomic<uint64_t> m_nExpectedSeqNr{NO_REQUEST};
    std::atomic<bool> m_bAwaitingReply{false};
    std::atomic<uint32_t> m_nRefused{0};
    std::atomic<uint32_t> m_nUndecodable{0};

    CMsgQueue m_replies;
    // The latest message of each kind, written by route and read by the owner's handler of its
    // event inside route: only ever touched by the one thread routing, so they need no lock.
    CFastMeterDataMsg m_fastMeterData;
    CIndicatorDataMsg m_indicatorData;
    CBridgeStatusMsg m_bridgeStatus;
};
