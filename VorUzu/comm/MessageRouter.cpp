#include "VorUzu/comm/MessageRouter.h"

#include "VorUzu/comm/IServerSlotOwner.h"
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/SessionReplies.h"
#include "core/Prefetch.h"
#include "core/Trace.h"

#include <memory>

namespace {

// The datagram and the reply being taken apart, kept per routing thread rather than per
// connection: a listener routes the datagrams of every bridge one after another, and what it
// touched a moment ago is still in the cache, where a connection's own copies were last touched
// a whole gathering ago, by then long evicted. The datagram is read where it lies; only a reply,
// which is queued, is copied.
struct CRouteScratch {
    CACNPacket packet;
    CComMsgPacket reply;
};

CRouteScratch& routeScratch()
{
    // Made once per thread that routes, on the heap: the other threads of the program carry
    // nothing for it.
    thread_local std::unique_ptr<CRouteScratch> scratch;
    if (!scratch)
        scratch = std::make_unique<CRouteScratch>();
    return *scratch;
}

} // namespace

CMessageRouter::CMessageRouter(IServerSlotOwner* owner) : m_pOwner(owner)
{
}

void CMessageRouter::prefetchForRoute() const
{
    prefetchBytes(lineAt(&m_pOwner));
    prefetchBytes<PrefetchFor::writing>(lineAt(&m_fastMeterData));
    prefetchBytes<PrefetchFor::writing>(lineAt(&m_indicatorData));
}

void CMessageRouter::prefetchRecords() const
{
    m_fastMeterData.getRecords().prefetchForDecode();
    m_indicatorData.getRecords().prefetchForDecode();
}

void CMessageRouter::expectReply(uint32_t seqNr)
{
    m_nExpectedSeqNr.store(seqNr, std::memory_order_release);
    m_bAwaitingReply.store(true, std::memory_order_release);
}

void CMessageRouter::reset()
{
    m_nExpectedSeqNr.store(NO_REQUEST, std::memory_order_release);
    m_bAwaitingReply.store(false, std::memory_order_release);
    m_replies.clear();
}

bool CMessageRouter::mayAnswerRequest(const CComMsgView& message) const
{
    return message.getPayloadType() == IComMsg::PAYLOAD_REPLY && sessionreplies::isSessionReply(message.getMsgId())
        && message.getSeqNr() == m_nExpectedSeqNr.load(std::memory_order_acquire);
}

void CMessageRouter::route(const uint8_t* bytes, size_t length, const char* text)
{
    CRouteScratch& scratch = routeScratch();
    CACNPacket& packet = scratch.packet;
    if (!packet.readBytes(bytes, length))
        return;
    // Each message once, however many PDUs read it: PDUs that inherit their data from the PDU
    // before them carry the same message again. Handled again, it would only repeat itself (the
    // same status, the same records or reply a second time), while each such PDU, 6 bytes on the
    // wire, would cost a whole message's decoding and hand-on.
    const int32_t messages = packet.collectData(MESSAGE_VECTOR, MESSAGE_TYPE);
    for (int32_t index = 0; index < messages; ++index) {
        const uint8_t* data = nullptr;
        size_t size = 0;
        if (!packet.getCollectedData(index, data, size))
            break;
        CComMsgView message;
        if (!message.take(data, size))
            break;
        int event;
        bool taken;
        switch (message.getMsgId()) {
        case CBridgeStatusMsg::MSG_ID:
            event = IServerSlotOwner::EV_BRIDGE_STATUS;
            taken = message.decode(m_bridgeStatus);
            break;
        case CFastMeterDataMsg::MSG_ID:
            event = IServerSlotOwner::EV_FAST_METER;
            taken = message.decode(m_fastMeterData);
            break;
        case CIndicatorDataMsg::MSG_ID:
            event = IServerSlotOwner::EV_INDICATOR;
            taken = message.decode(m_indicatorData);
            break;
        default:
            event = IServerSlotOwner::EV_REPLY;
            taken = mayAnswerRequest(message);
            if (taken) {
                scratch.reply.serialize(data, size);
                m_replies.push(scratch.reply);
                if (sessionreplies::endsSession(message.getMsgId()))
                    endReplyWait();
            }
            break;
        }
        if (!taken) {
            if (event == IServerSlotOwner::EV_REPLY)
                refuse(m_nRefused, "a reply to no request in flight", message.getMsgId());
            else
                refuse(m_nUndecodable, "a message whose content does not decode", message.getMsgId());
            continue;
        }
        if (m_pOwner)
            m_pOwner->onServerEvent(event, text);
    }
}

void CMessageRouter::refuse(std::atomic<uint32_t>& counter, const char* what, uint32_t msgId)
{
    const uint32_t count = counter.fetch_add(1, std::memory_order_relaxed) + 1;
    if (isRefusalTraced(count))
        trace("\nCMessageRouter: refused %s, message id %u (%u so far)", what, msgId, count);
}

void CMessageRouter::addRefusals(CBridgeRefusals& refusals) const
{
    refusals.unaskedReplies += getRefusedMessages();
    refusals.undecodableMessages += getUndecodableMessages();
    refusals.repliesOverflowed += getDroppedReplies();
}

void CMessageRouter::getFastMeterData(CFastMeterDataMsg*& out)
{
    out = &m_fastMeterData;
}

void CMessageRouter::getIndicatorData(CIndicatorDataMsg*& out)
{
    out = &m_indicatorData;
}

void CMessageRouter::getBridgeStatus(CBridgeStatusMsg*& out)
{
    out = &m_bridgeStatus;
}
