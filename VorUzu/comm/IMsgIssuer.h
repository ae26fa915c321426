#pragma once
// What a command executer asks of a node, a command generator or a command module for its next
// message to the bridge. Every prepared message carries an order number from the one process-wide
// counter; among several issuers the lowest number, the message prepared earliest, goes first.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include <cstdint>

class IComMsg;

class IMsgIssuer {
public:
    virtual ~IMsgIssuer() = default;
    // The order number of the prepared message (preparing one when the model asks for it), 0
    // when there is none or a message of this issuer is in flight.
    virtual uint32_t hasMessage() = 0;
    // The prepared message, left with the issuer; null when there is none.
    virtual IComMsg* peekMessage() = 0;
    // The prepared message, which the issuer no longer counts as prepared: from now on it is in
    // flight until handleReply.
    virtual IComMsg* takeMessage() = 0;
    // The session of the taken message has ended. Its reply has already been copied into the
    // message; failed means there was no usable reply (time-out, abort, undecodable reply).
    virtual bool handleReply(bool failed) = 0;
};
