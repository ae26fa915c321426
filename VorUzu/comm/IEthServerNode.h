#pragma once
// What the Ethernet server's listeners and registry need of a bridge connection.
#include <cstddef>
#include <cstdint>

struct CBridgeRefusals;
class CEthServer;
class CEthCtrlDatagram;

class IEthServerNode {
public:
    // A data datagram from the node's bridge (listener thread).
    virtual void onDataPacket(const uint8_t* bytes, size_t length, uint32_t sender) = 0;
    // A control datagram received on the node's adapter (listener thread).
    virtual void onControlDatagram(const CEthCtrlDatagram& datagram, uint32_t sender) = 0;
    virtual void setServer(CEthServer* server) = 0;
    virtual int32_t getAdapterId() const = 0;
    virtual uint32_t getBridgeIp() const = 0;
    virtual bool isQuerying() const = 0;
    virtual bool isConnected() const = 0;
    virtual bool isConnecting() const = 0;
    // A request went out and the reply that ends its session has not come yet: the listener
    // then reads each datagram the moment it arrives instead of letting datagrams gather.
    virtual bool awaitsReply() const { return false; }
    // A datagram from the node's bridge comes next (listener thread, the node's first cache line
    // asked for already): the node asks the processor for the rest of what its handling reads and
    // writes, so that the fetches for every datagram of a read overlap instead of each datagram
    // waiting for its own in turn. A hint: it changes nothing a caller sees.
    virtual void prefetchForDatagram() const {}
    // After prefetchForDatagram, once the lines it asked for are in: the same for what those lines
    // lead to (the blocks the messages are decoded into, whom the node hands them on to).
    virtual void prefetchForHandOn() const {}
    // Adds what the connection refused at the door; a node that routes nothing refuses nothing.
    virtual void addRefusals(CBridgeRefusals&) const {}
    virtual ~IEthServerNode() = default;
};
