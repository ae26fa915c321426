#pragma once
// The wake of the network service's processing thread, asked for whenever a connection queues
// meter data for it. A listener that hands on a batch of datagrams joins the wakes its batch
// asks for into one, given when the batch is through: the processing thread then takes the
// whole batch in one pass instead of waking for each message of each datagram.
namespace servicewake {

// Wakes the processing thread now, or at the end of the calling thread's batch.
void request();

// Joins the wakes asked for on the constructing thread while it exists into one, given at its
// end. Batches do not nest; one lives on one thread.
class CBatch {
public:
    CBatch();
    ~CBatch();
    CBatch(const CBatch&) = delete;
    CBatch& operator=(const CBatch&) = delete;

private:
    friend void request();
    bool m_bRequested = false;
};

} // namespace servicewake
