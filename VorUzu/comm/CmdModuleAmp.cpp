#include "VorUzu/comm/CmdModuleAmp.h"

#include "VorUzu/comm/ISendSync.h"

CCmdModuleAmp::CCmdModuleAmp(const uint32_t& deviceNumber)
    : m_nDeviceNumber(deviceNumber)
{
}

CP1NLDevCmd& CCmdModuleAmp::command()
{
    // Made when the module first uses it and kept: in a large network most modules never send,
    // and a module that does reuses its record for every later command.
    std::vector<CP1NLDevCmd>& commands = m_message.getCommands();
    if (commands.empty())
        commands.resize(1);
    return commands.front();
}

void CCmdModuleAmp::prepareCommand(const CP1NLDevCmd& request)
{
    command() = request;
    setPrepared(&m_message, m_order.nextOrderNumber());
}

bool CCmdModuleAmp::sendCommand(ISendSync& sender, const CP1NLDevCmd& request, CP1NLDevCmd& reply)
{
    CP1CmdMsg message;
    message.getCommands().push_back(request);
    // A decoded reply holds exactly the commands that were sent.
    if (!sender.sendSync(message) || message.getCommands().size() != 1)
        return false;
    reply = message.getCommands().front();
    return true;
}

bool CCmdModuleAmp::succeed(int32_t newState)
{
    setState(newState);
    return true;
}

bool CCmdModuleAmp::fail()
{
    setState(STATE_IDLE);
    return false;
}

bool CCmdModuleAmp::mayKeepInStep(int32_t newState)
{
    switch (getState()) {
    case STATE_ONLINE_SYNC:
        return newState == STATE_IDLE || newState == STATE_ONLINE;
    case STATE_ONLINE:
        return newState == STATE_IDLE || newState == STATE_ONLINE_SYNC;
    default:
        return false;
    }
}
