/*
 * Sends the model's channel flags as one mask and remembers which mask the amplifier accepted. On
 * the asynchronous path prepareMessage, takeMessage and handleReply work in turn on one kept frame
 * object, while download builds its own frame and waits for the answer. Both paths pass through
 * acceptedMask before confirm updates the flags that readTotals compares against.
 */
#include "VorUzu/comm/CmdModuleChannels.h"

#include "VorUzu/comm/P1DevSpecCmd.h"
#include "VorUzu/comm/P34DevSpecCmd.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IDevice.h"

#include <algorithm>

CCmdModuleChannels::CCmdModuleChannels(const SKind& kind, IDevice& device, int32_t selector,
                                       int32_t channelCount, const uint32_t& deviceNumber)
    : CCmdModuleAmp(deviceNumber),
      m_kind(kind),
      m_nSelector(selector),
      m_nChannelCount(std::max(channelCount, 0))
{
    device.getChannels(m_channels);
    // The flags start as false and count as known, so a model whose totals are all false sends
    // nothing at first.
    m_actual.resize(m_nChannelCount, false);
}

IChannel* CCmdModuleChannels::channel(int32_t i) const
{
    IChannel* found = nullptr;
    return m_channels.getAt(i, found) ? found : nullptr;
}

std::unique_ptr<CDevSpecCmd> CCmdModuleChannels::makeFrame() const
{
    switch (m_nSelector) {
    case SELECTOR_P1:
        return std::make_unique<CP1DevSpecCmd>();
    case SELECTOR_P34:
        return std::make_unique<CP34DevSpecCmd>();
    default:
        return nullptr;
    }
}

CDevSpecCmd* CCmdModuleChannels::frame()
{
    if (!m_pFrame)
        m_pFrame = makeFrame();
    return m_pFrame.get();
}

bool CCmdModuleChannels::readTotals(CActual& totals)
{
    totals.resize(m_nChannelCount, false);
    // Unknown flags count as a difference before any channel is compared. The loop still visits
    // every channel, because callers build the frame from the complete totals.
    bool differs = !m_bActualKnown;
    for (int32_t i = 0; i < m_nChannelCount; ++i) {
        bool total = false;
        if (IChannel* c = channel(i))
            c->getProperty(m_kind.totalIndex, total);
        totals[i] = total;
        differs = differs || total != m_actual[i];
    }
    return differs;
}

bool CCmdModuleChannels::isInStep()
{
    CActual totals;
    return !readTotals(totals);
}

void CCmdModuleChannels::confirm(const CActual& mask)
{
    // Bounded by both sizes: an eight-flag mask on a four-channel module updates four flags, and a
    // shorter mask leaves the remaining flags as they were.
    for (int32_t i = 0; i < std::min(m_nChannelCount, mask.size()); ++i)
        m_actual[i] = mask[i];
    m_bActualKnown = true;
}

bool CCmdModuleChannels::buildFrame(CDevSpecCmd& command, CActual totals) const
{
    // totals is a copy, so the caller's flags keep their size. Two totals {true, false} become
    // {true, false, false, false} in a four-channel frame.
    totals.resize(command.getChannelCount(), false);
    return (command.*m_kind.build)(deviceNumber(), totals);
}

bool CCmdModuleChannels::acceptedMask(const CDevSpecCmd& command, CActual& mask) const
{
    int32_t status = 0;
    int32_t result = 0;
    return (command.*m_kind.sent)(mask) && command.getFrameStatus(status, result) && status == 0;
}

void CCmdModuleChannels::prepareMessage()
{
    if (!isOnlineState(getState()) || deviceNumber() == 0)
        return;
    CActual totals;
    if (!readTotals(totals))
        return;
    CDevSpecCmd* prepared = frame();
    if (prepared && buildFrame(*prepared, totals))
        prepareCommand(*prepared);
}

IComMsg* CCmdModuleChannels::takeMessage()
{
    IComMsg* taken = CCmdModuleAmp::takeMessage();
    if (!taken)
        return nullptr;
    CActual totals;
    readTotals(totals);
    CDevSpecCmd* current = frame();
    // Rewrites the command inside the message already taken, so the returned pointer stays valid.
    // If the build fails, the command goes out as it was prepared.
    if (current && buildFrame(*current, totals))
        command() = *current;
    return taken;
}

bool CCmdModuleChannels::handleReply(bool failed)
{
    setBusy(false);
    const bool superseded = m_bReplySuperseded;
    // Cleared before the early return, since the mark concerns this one reply; left set, it would
    // discard the next answer too.
    m_bReplySuperseded = false;
    if (failed || superseded || !isOnlineState(getState()))
        return true;
    CDevSpecCmd* answered = frame();
    if (!answered)
        return true;
    // The answer joins the states that the prepared command keeps.
    static_cast<CP1NLDevCmd&>(*answered) = command();
    CActual mask;
    if (acceptedMask(*answered, mask))
        confirm(mask);
    return true;
}

bool CCmdModuleChannels::download(ISendSync& sender, int32_t newState)
{
    if (deviceNumber() == 0)
        return fail();
    if (mayKeepInStep(newState) && isInStep())
        return succeed(newState);
    // A command object of its own: a prepared command may be in flight meanwhile.
    const std::unique_ptr<CDevSpecCmd> request = makeFrame();
    CActual totals;
    readTotals(totals);
    if (!request || !buildFrame(*request, totals))
        return fail();
    // A command the amplifier refused is no synchronisation, even though the bridge answered.
    CActual mask;
    // request also receives the reply. That works because sendCommand copies it into a message
    // before overwriting it.
    if (!sendCommand(sender, *request, *request) || !acceptedMask(*request, mask))
        return fail();
    confirm(mask);
    m_bReplySuperseded = isBusy();
    return succeed(newState);
}
