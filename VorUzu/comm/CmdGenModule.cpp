/*
 * Holds at most one prepared message and controls when the next may be made. hasMessage and
 * peekMessage call prepareMessage while the slot is empty and report nothing while the module is
 * busy. takeMessage empties the slot and sets the busy flag, which stays set until setBusy(false).
 */
#include "VorUzu/comm/CmdGenModule.h"

uint32_t CCmdGenModule::hasMessage()
{
    if (isBusy())
        return 0;
    if (m_pPrepared)
        return m_nOrderNumber;
    if (m_nOrderNumber == 0)
        prepareMessage();
    return m_pPrepared ? m_nOrderNumber : 0;
}

IComMsg* CCmdGenModule::peekMessage()
{
    if (isBusy())
        return nullptr;
    if (!m_pPrepared && m_nOrderNumber == 0)
        prepareMessage();
    return m_pPrepared && m_nOrderNumber != 0 ? m_pPrepared : nullptr;
}

IComMsg* CCmdGenModule::takeMessage()
{
    IComMsg* message = peekMessage();
    if (message) {
        clearPrepared();
        // Blocks the next prepareMessage, which could otherwise overwrite the message object while
        // it is still in flight.
        setBusy(true);
    }
    return message;
}

bool CCmdGenModule::execute(ISendSync& sender, int32_t direction, int32_t newState)
{
    return runCommand(sender, direction, newState);
}

int32_t CCmdGenModule::getState()
{
    return m_nState.load();
}

void CCmdGenModule::reset()
{
    setState(STATE_IDLE);
    clearPrepared();
}

void CCmdGenModule::setPrepared(IComMsg* message, uint32_t orderNumber)
{
    m_pPrepared = message;
    m_nOrderNumber = orderNumber;
}

void CCmdGenModule::clearPrepared()
{
    setPrepared(nullptr, 0);
}

void CCmdGenModule::setBusy(bool busy)
{
    m_bBusy.store(busy);
    if (busy)
        m_idle.reset();
    else
        m_idle.set();
}
