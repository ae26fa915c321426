#include "VorUzu/comm/MsgQueue.h"

#include "VorUzu/comm/BridgeRefusals.h"
#include "core/Trace.h"

#include <mutex>

CMsgQueue::CMsgQueue() : m_slots(new CSlot[SLOTS])
{
    clear();
}

CMsgQueue::~CMsgQueue()
{
    clear();
}

bool CMsgQueue::push(const CComMsgPacket& packet)
{
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    CSlot* write = m_pWrite.load(std::memory_order_relaxed);
    if (write->next == m_pRead.load(std::memory_order_relaxed)) {
        const uint32_t dropped = m_nDropped.fetch_add(1, std::memory_order_relaxed) + 1;
        if (isRefusalTraced(dropped))
            trace("\nCMsgQueue: full, reply dropped (%u so far)", dropped);
        return true;
    }
    write->item.m_packet = packet;
    write->used = true;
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
    read->used = false;
    m_pRead.store(read->next, std::memory_order_release);
    return true;
}

void CMsgQueue::clear()
{
    std::lock_guard<CGenericMutex> lock(m_mutexMsgQ);
    for (size_t k = 0; k < SLOTS; ++k) {
        m_slots[k].used = false;
        m_slots[k].next = &m_slots[(k + 1) % SLOTS];
    }
    m_pWrite.store(&m_slots[0], std::memory_order_release);
    m_pRead.store(&m_slots[0], std::memory_order_release);
}
