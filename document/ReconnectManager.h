#pragma once
// Offers the user, one bridge at a time, to reconnect the bridges that lost their connection
// while the program was online, and takes the program offline when no bridge is connected any
// more. The main frame queues a bridge when its connection state falls, clears the queue when
// going offline and runs a step on its one-second timer.
//
// The queue holds each bridge once: a connection that flaps before the next step is offered
// once. A queued bridge that is connected again by the time its turn comes, or that left the
// configuration, is dropped without a dialog.
//
// addBridge, clear, takeNext and isEmpty may be called from any thread; step runs on the
// user-interface thread, and a step that arrives while the dialog of another runs returns at
// once.
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "core/GenericMutex.h"

class CTarnixDoc;

class CReconnectManager : public CGenericMutex {
public:
    explicit CReconnectManager(CTarnixDoc& document) : m_document(document) {}

    // Queues the bridge of the address (its node part) as the newest entry; true when it is
    // queued (also when it was already).
    bool addBridge(const tagPROP_ADDR_BF& address);
    void clear();
    // The oldest entry, taken off the queue; false when the queue is empty.
    bool takeNext(tagPROP_ADDR_BF& address);
    bool isEmpty();
    void step();

private:
    bool isConnected(const tagPROP_ADDR_BF& bridge);
    bool anyBridgeConnected();

    CTarnixDoc& m_document;
    // Newest first, oldest last.
    std::vector<tagPROP_ADDR_BF> m_queue;
    bool m_bBusy = false;
};
