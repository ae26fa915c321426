#pragma once
// The bounded queue of replies between the listener thread (one producer) and the command
// executer (one consumer): a ring of 101 slots holding at most 100 packets, allocated once.
// A reply that finds the ring full is dropped (and counted); push still reports success.
#include "VorUzu/comm/ComMsgPacket.h"
#include "core/GenericMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CMsgQueueItem {
public:
    CComMsgPacket m_packet;
};

class CMsgQueue {
public:
    static constexpr size_t SLOTS = 101;

    CMsgQueue();
    ~CMsgQueue();
    CMsgQueue(const CMsgQueue&) = delete;
    CMsgQueue& operator=(const CMsgQueue&) = delete;

    bool push(const CComMsgPacket& packet);
    // The oldest packet; false (the caller's packet unchanged) when the ring is empty.
    bool pop(CComMsgPacket& packet);
    void clear();
    // Packets dropped because the ring was full, since construction.
    uint32_t getDropped() const { return m_nDropped.load(std::memory_order_relaxed); }

private:
    struct CSlot {
        bool used = false;
        CMsgQueueItem item;
        CSlot* next = nullptr;
    };

    std::unique_ptr<CSlot[]> m_slots;
    // Positions are changed under the lock only; pop's emptiness test reads them without it,
    // which is sound for one consumer.
    std::atomic<CSlot*> m_pWrite{nullptr};
    std::atomic<CSlot*> m_pRead{nullptr};
    CGenericMutex m_mutexMsgQ;  // "mutexMsgQ"
    std::atomic<uint32_t> m_nDropped{0};
};
