#include "VorUzu/comm/Solo.h"

#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/PropAddr.h"

namespace {

const CCmdModuleChannels::SKind kSolo = {I_SOLO_TOT, &CDevSpecCmd::setSolo, &CDevSpecCmd::getSoloState};

} // namespace

CSolo::CSolo(IDevice& device, int32_t selector, int32_t channelCount, const uint32_t& deviceNumber)
    : CCmdModuleChannels(kSolo, device, selector, channelCount, deviceNumber)
{
}

void CSolo::clearActual()
{
    for (int32_t i = 0; i < channelCount(); ++i)
        actual()[i] = false;
}

bool CSolo::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    switch (direction) {
    case DIRECTION_UPLOAD:
        // Needs no physical amplifier: nothing is sent. What the amplifier holds is unknown
        // from here on, so the next turn sends the model's solo (even "none").
        clearActual();
        forgetActual();
        for (int32_t i = 0; i < channelCount(); ++i)
            if (IChannel* c = channel(i))
                c->setProperty(I_SOLO_IND, false);
        return succeed(newState);
    case DIRECTION_DOWNLOAD:
        return download(sender, newState);
    default:
        return fail();
    }
}
