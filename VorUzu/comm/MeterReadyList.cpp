/*
 * Keeps a duplicate-free list under a mutex and empties it by swapping vectors.
 */
#include "VorUzu/comm/MeterReadyList.h"

#include <algorithm>

void CMeterReadyList::add(CCmdExecuter* executer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (std::find(m_listed.begin(), m_listed.end(), executer) == m_listed.end())
        m_listed.push_back(executer);
}

void CMeterReadyList::take(std::vector<CCmdExecuter*>& out)
{
    // Without this, the swap would put out's old entries on the list.
    out.clear();
    std::lock_guard<std::mutex> lock(m_mutex);
    out.swap(m_listed);
}
