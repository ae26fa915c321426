#include "VorUzu/comm/Mute.h"

#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/PropAddr.h"

namespace {

const CCmdModuleChannels::SKind kMute = {I_MUTE_IND_TOT, &CDevSpecCmd::setMute, &CDevSpecCmd::getMuteState};

// The memory space of the mute byte.
constexpr uint8_t kMuteMemoryType = 3;
// The mute byte holds the flags of at most eight channels.
constexpr int32_t kFlagsPerByte = 8;

} // namespace

CMute::CMute(IDevice& device, int32_t selector, int32_t channelCount, const uint32_t& deviceNumber,
             uint16_t address, uint8_t bytes)
    : CCmdModuleChannels(kMute, device, selector, channelCount, deviceNumber),
      m_nAddress(address),
      m_nBytes(bytes)
{
}

bool CMute::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    switch (direction) {
    case DIRECTION_UPLOAD:
        return upload(sender, newState);
    case DIRECTION_DOWNLOAD:
        return download(sender, newState);
    default:
        return fail();
    }
}

bool CMute::upload(ISendSync& sender, int32_t newState)
{
    if (deviceNumber() == 0)
        return fail();
    CP1NLDevCmd read;
    if (!read.setMemoryRead(deviceNumber(), kMuteMemoryType, m_nAddress, m_nBytes))
        return fail();
    CSHIP::CBytes data;
    int32_t status = 0;
    // An answer without the mute byte is no answer.
    if (!sendCommand(sender, read, read) || !read.decodeMemoryData(data, status) || status != 0 || data.size() == 0)
        return fail();
    // What was read is what the amplifier holds: it becomes the confirmed state, known again.
    CActual held;
    for (int32_t i = 0; i < channelCount(); ++i)
        held.push_back(i < kFlagsPerByte && ((data[0] >> i) & 1) != 0);
    confirm(held);
    for (int32_t i = 0; i < channelCount(); ++i)
        if (IChannel* c = channel(i))
            c->setProperty(I_MUTE_IND, held[i]);
    return succeed(newState);
}
