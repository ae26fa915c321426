/*
 * A thread-local pointer to the current batch decides whether a request is only marked or wakes
 * the services at once; without services nothing happens.
 */
#include "VorUzu/comm/ServiceWake.h"

#include "VorUzu/model/SubSysServices.h"

namespace servicewake {

namespace {

thread_local CBatch* t_pBatch = nullptr;

void wakeNow()
{
    if (ISubSysServices* services = getSubSysServices())
        services->wakeServiceThread();
}

} // namespace

void request()
{
    if (t_pBatch)
        t_pBatch->m_bRequested = true;
    else
        wakeNow();
}

CBatch::CBatch()
{
    t_pBatch = this;
}

CBatch::~CBatch()
{
    // Cleared first, so a request made during the wake is not marked on the ending batch.
    t_pBatch = nullptr;
    if (m_bRequested)
        wakeNow();
}

} // namespace servicewake
