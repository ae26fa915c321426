#pragma once
// The message exchange of one connected bridge.
class CComMsgPacket;

class ISlot {
public:
    // Ends the connection; always true.
    virtual bool disconnect() = 0;
    // Tells a connected bridge ahead that its connection ends; the disconnect that must follow
    // then keeps the notices' gap from this notice, so many bridges going at once pass it once.
    virtual void announceDisconnect() {}
    // Frames the message and sends it to the bridge; true when it was sent.
    virtual bool sendCommand(const CComMsgPacket& packet) = 0;
    // The oldest queued reply; false when none is queued or the bridge is not connected.
    virtual bool takeReply(CComMsgPacket& packet) = 0;
    // The running session ended without the reply that would have told the connection so (it
    // timed out or was given up): no reply is awaited any more.
    virtual void endReplyWait() {}
    virtual ~ISlot() = default;
};
