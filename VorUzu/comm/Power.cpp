/*
 * Brings the amplifier's power and the desired power together along two paths that share the
 * reported state and the token. On the first, prepareMessage prepares a command when the two
 * differ, takeMessage refreshes it and handleReply takes in the answer. On the second, runCommand
 * exchanges commands through sendCommand: a download sends the desired power, an upload queries
 * the amplifier and makes the model follow.
 */
#include "VorUzu/comm/Power.h"

#include "VorUzu/model/IUcaContainer.h"
#include "VorUzu/model/PropAddr.h"

#include <chrono>
#include <thread>

namespace {

// Statuses of a power reply.
constexpr int32_t kPowerDone = 0;
constexpr int32_t kPowerOtherState = 1;

} // namespace

CPower::CPower(IUcaContainer& device, const uint32_t& deviceNumber)
    : CCmdModuleAmp(deviceNumber),
      m_device(device),
      m_wait([](uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); })
{
}

bool CPower::readDesired(bool& on)
{
    return m_device.getProperty(I_DESIRED_PWR_ON, on);
}

bool CPower::isInStep()
{
    bool on = false;
    return readDesired(on) && on == m_bActual;
}

CP1NLDevCmd CPower::powerCommand(bool on) const
{
    CP1NLDevCmd command;
    command.setPowerCommand(deviceNumber(), m_nToken, on ? CP1NLDevCmd::POWER_SWITCH_ON : CP1NLDevCmd::POWER_SWITCH_OFF);
    return command;
}

void CPower::takeAnswer(uint32_t token, int32_t value, bool modelFollows)
{
    // Requests and replies use different values: a request for on carries 3, a reply reports on as
    // 1, and any other reply value counts as off.
    m_bActual = value == CP1NLDevCmd::POWER_IS_ON;
    m_nToken = token;
    if (modelFollows)
        m_device.setProperty(I_DESIRED_PWR_ON, m_bActual);
}

void CPower::prepareMessage()
{
    bool on = false;
    if (!isOnlineState(getState()) || deviceNumber() == 0 || !readDesired(on) || on == m_bActual)
        return;
    prepareCommand(powerCommand(on));
}

IComMsg* CPower::takeMessage()
{
    IComMsg* taken = CCmdModuleAmp::takeMessage();
    bool on = false;
    // If the desired power cannot be read, the command goes out as it was prepared.
    if (taken && readDesired(on))
        command() = powerCommand(on);
    return taken;
}

bool CPower::handleReply(bool failed)
{
    setBusy(false);
    if (failed || !isOnlineState(getState()))
        return true;
    uint32_t token = 0;
    int32_t value = 0;
    int32_t status = 0;
    // Without an answer the reported state stays as it was, so prepareMessage still sees the
    // difference and can prepare the command again.
    if (!command().getPowerReply(token, value, status))
        return true;
    // With status 1 the wish gives way: if on was desired and the value is 0, both states become
    // off and prepareMessage finds nothing to send.
    if (status == kPowerDone || status == kPowerOtherState)
        takeAnswer(token, value, status == kPowerOtherState);
    return true;
}

bool CPower::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    if (deviceNumber() == 0)
        return fail();
    switch (direction) {
    case DIRECTION_DOWNLOAD:
        return download(sender, newState);
    case DIRECTION_UPLOAD:
        return upload(sender, newState);
    default:
        return fail();
    }
}

bool CPower::download(ISendSync& sender, int32_t newState)
{
    if (mayKeepInStep(newState) && isInStep())
        return succeed(newState);
    bool on = false;
    if (!readDesired(on))
        return fail();
    CP1NLDevCmd command = powerCommand(on);
    uint32_t token = 0;
    int32_t value = 0;
    int32_t status = 0;
    if (!sendCommand(sender, command, command) || !command.getPowerReply(token, value, status) || status != kPowerDone)
        return fail();
    m_nToken = token;
    return succeed(newState);
}

bool CPower::upload(ISendSync& sender, int32_t newState)
{
    // A budget of 5 allows six queries with five waits between them, 3.75 s of waiting in all; at
    // budget 0 a missing answer falls through to the failure below.
    for (int32_t budget = RETRY_BUDGET;; --budget) {
        CP1NLDevCmd query;
        query.setPowerQuery(deviceNumber());
        if (!sendCommand(sender, query, query) || query.getKind() != CP1NLDevCmd::KIND_POWER_QUERY)
            return fail();
        const CP1NLDevCmd::CPwrCmd& answer = query.getPower();
        if (answer.getStatus() == CP1NLDevCmd::POWER_NO_ANSWER && budget > 0) {
            m_wait(RETRY_WAIT_MS);
            continue;
        }
        if (answer.getStatus() != kPowerDone)
            return fail();
        takeAnswer(answer.getToken(), answer.getValue(), true);
        return succeed(newState);
    }
}
