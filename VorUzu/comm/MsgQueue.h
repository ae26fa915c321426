#pragma once
// The bounded queue of replies between the listener thread (one producer) and the command
// executer (one consumer): a ring holding at most 100 packets. The ring grows a slot at a time,
// when a reply finds it full, up to 101 slots (one always stays free), and clear gives every slot
// back: a bridge that never connects holds none, and a connection holds only as many as its
// replies ever waited at once, usually one or two. A reply that finds the ring full at its bound
// is dropped (and counted); push still reports success.
#include "VorUzu/comm/ComMsgPacket.h"
#include "core/GenericMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

class CMsgQueueItem {
public:
    CComMsgPacket m_packet;
};

class CMsgQueue {
public:
    static constexpr size_t SLOTS = 101;

    CMsgQueue() = default;
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    bool push(const CComMsgPacket& packet);
    // The oldest packet; false (the caller's packet unchanged) when the ring is empty.
    bool pop(CComMsgPacket& packet);
    // Empties the ring and frees its slots.
    void clear();
    // Packets dropped because the ring was full, since construction.
    uint32_t getDropped() const { return m_nDropped.load(std::memory_order_relaxed); }
    // Slots the ring holds now (for tests of its growth).
    size_t getSlotCount();

private:
    struct CSlot {
        CMsgQueueItem item;
        CSlot* next = nullptr;
    };

    // Links a new slot in after the write position; false at the bound. Under the lock.
    bool grow();

    std::vector<std::unique_ptr<CSlot>> m_slots;  // under the lock
    // Positions are changed under the lock only; pop's emptiness test reads them without it,
    // which is sound for one consumer. Both are null while the ring holds no slot.
    std::atomic<CSlot*> m_pWrite{nullptr};
    std::atomic<CSlot*> m_pRead{nullptr};
    CGenericMutex m_mutexMsgQ;  // "mutexMsgQ"
    std::atomic<uint32_t> m_nDropped{0};
};
