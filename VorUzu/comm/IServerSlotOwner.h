#pragma once
// The owner of a bridge connection (the command executer), told of the connection's events. The
// events come from the listener, connection and connecting threads: the owner accepts every
// one of them on any of these threads.
//
// Events 3 to 6 arrive on a listener thread that holds the server's registry lock (so that the
// node cannot go away under it). A handler of them must therefore never create or destroy a
// bridge connection (which registers or unregisters with the server), nor wait for a thread that
// does: either deadlocks the listener. Copying the data and waking another thread is what they
// are for.
class IServerSlotOwner {
public:
    // Event codes.
    enum : int {
        EV_CONNECTED = 0,       // text: the status text
        EV_DISCONNECTED = 1,    // the connection ended; text: the status text
        EV_REPLY = 3,           // a reply was queued
        EV_FAST_METER = 4,      // new fast meter data
        EV_INDICATOR = 5,       // new indicator data
        EV_BRIDGE_STATUS = 6,   // new bridge status
        EV_THREAD_FAILED = 7,   // a connection thread could not start; text: the bridge address or
                                // the status text
    };

    virtual void onServerEvent(int code, const char* text) = 0;
    // Meter events come next (listener thread, under the registry lock, the owner's first cache
    // line asked for already): the owner asks the processor for what its handling of them
    // touches. A hint: it changes nothing a caller sees.
    virtual void prefetchForEvents() const {}
    virtual ~IServerSlotOwner() = default;
};
