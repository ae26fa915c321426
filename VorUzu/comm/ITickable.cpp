/*
 * Flips the ticking flag before the ticker adds or removes the object; with a null ticker only the
 * flag changes.
 */
#include "VorUzu/comm/ITickable.h"

#include "VorUzu/comm/ITicker.h"

void ITickable::startTicking()
{
    m_bTicking.store(true, std::memory_order_release);
    if (m_pTicker)
        m_pTicker->addTickable(this);
}

void ITickable::requestTicks()
{
    if (m_pTicker)
        m_pTicker->wake();
}

void ITickable::stopTicking()
{
    m_bTicking.store(false, std::memory_order_release);
    if (m_pTicker)
        m_pTicker->removeTickable(this);
}
