/*
 * Presents several modules as one issuer by borrowing their messages instead of making its own.
 * prepareMessage picks a module and remembers it in m_pCurrent, takeMessage marks both the
 * generator and that module as busy, and handleReply passes the outcome back before freeing the
 * generator.
 */
#include "VorUzu/comm/CmdGenerator.h"

void CCmdGenerator::addModule(ICmdGenModule& module)
{
    m_issuers.push_back(&module);
    m_modules.push_back(&module);
}

void CCmdGenerator::prepareMessage()
{
    int32_t index = 0;
    uint32_t orderNumber = 0;
    IMsgIssuer* issuer = nullptr;
    // hasMessage and peekMessage do not get here while busy, so m_pCurrent still names the right
    // module when the reply comes.
    if (!m_issuers.selectIssuer(0, index, orderNumber, issuer)) {
        m_pCurrent = nullptr;
        return;
    }
    // A number without a message would stop the generator from ever preparing again.
    IComMsg* message = issuer->peekMessage();
    m_pCurrent = message ? m_modules[static_cast<size_t>(index)] : nullptr;
    if (message)
        setPrepared(message, orderNumber);
}

IComMsg* CCmdGenerator::takeMessage()
{
    IComMsg* message = CCmdGenModule::takeMessage();
    if (message)
        m_pCurrent->takeMessage();
    return message;
}

bool CCmdGenerator::handleReply(bool failed)
{
    if (!m_pCurrent || !isBusy())
        return false;
    m_pCurrent->handleReply(failed);
    setBusy(false);
    return true;
}

int32_t CCmdGenerator::getState()
{
    if (m_modules.empty())
        return CCmdGenModule::getState();
    const int32_t state = m_modules.front()->getState();
    for (ICmdGenModule* module : m_modules)
        if (module->getState() != state)
            return STATE_MIXED;
    return state;
}

void CCmdGenerator::reset()
{
    for (ICmdGenModule* module : m_modules)
        module->reset();
    CCmdGenModule::reset();
}

bool CCmdGenerator::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    bool allSucceeded = true;
    // execute stands left of && so that an earlier failure cannot short-circuit the call.
    for (ICmdGenModule* module : m_modules)
        allSucceeded = module->execute(sender, direction, newState) && allSucceeded;
    return allSucceeded;
}
