#include "VorUzu/comm/MsgQueue.h"

#include "VorUzu/comm/BridgeRefusals.h"
#include "core/Trace.h"

#include <mutex>

bool CMsgQueue::grow()
{
    if (m_slots.size() >= SLOTS)
        return false;
    m_slots.push_back(std::make_unique<CSlot>());
    CSlot* added = m_slots.back().get();
    CSlot* write = m_pWrite.load(std::memory_order_relaxed);
    if (!write) {
        // The first slot: a ring of one, the free slot.
        added->next = added;
        m_pRead.store(added, std::memory_order_release);
        m_pWrite.store(added, std::memory_order_release);
        return true;
    }
    // Between the free slot at the write position and the oldest packet: the packets keep
    // their order, and the consumer, which touches slots only under the lock, sees no change.
    added->next = write->next;
    write->next = added;
    return true;
}

bool CMsgQueue::push(const CComMsgPacket& packet)
{
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    if (!m_pWrite.load(std::memory_order_relaxed))
        grow();
    CSlot* write = m_pWrite.load(std::memory_order_relaxed);
    if (write->next == m_pRead.load(std::memory_order_relaxed) && !grow()) {
        const uint32_t dropped = m_nDropped.fetch_add(1, std::memory_order_relaxed) + 1;
        if (isRefusalTraced(dropped))
            trace("\nCMsgQueue: full, reply dropped (%u so far)", dropped);
        return true;
    }
    write->item.m_packet = packet;
    m_pWrite.store(write->next, std::memory_order_release);
    return true;
}

bool CMsgQueue::pop(CComMsgPacket& packet)
{
    if (m_pWrite.load(std::memory_order_acquire) == m_pRead.load(std::memory_order_acquire))
        return false;
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    CSlot* read = m_pRead.load(std::memory_order_relaxed);
    // A clear between the test and the lock may have emptied the ring.
    if (read == m_pWrite.load(std::memory_order_relaxed))
        return false;
    packet = read->item.m_packet;
    m_pRead.store(read->next, std::memory_order_release);
    return true;
}

void CMsgQueue::clear()
{
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    m_pWrite.store(nullptr, std::memory_order_release);
    m_pRead.store(nullptr, std::memory_order_release);
    m_slots.clear();
}

size_t CMsgQueue::getSlotCount()
{
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    return m_slots.size();
}
