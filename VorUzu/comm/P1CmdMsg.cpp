#include "VorUzu/comm/P1CmdMsg.h"

#include "VorUzu/comm/EthMemArchive.h"
#include "core/Trace.h"

namespace {

// The shortest record on the wire: kind, result and a four-value power body.
constexpr uint64_t kMinRecordSize = 4 + 4 + 16;

} // namespace

CP1CmdMsg::CP1CmdMsg()
    : IComMsg(MSG_ID, MSG_KIND, false)
{
}

bool CP1CmdMsg::serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType)
{
    if (payloadType != PAYLOAD_REQUEST && payloadType != PAYLOAD_REPLY)
        return false;

    if (storing) {
        trace("\nCP1CmdMsg::serializePayload(): Storing, seq_nr= %u, size= %u", getSeqNr(),
              static_cast<unsigned>(m_commands.size()));
        if ((archive << static_cast<uint32_t>(m_commands.size())) != IArchive::AR_OK)
            return false;
        for (CP1NLDevCmd& command : m_commands)
            if (!command.serialize(archive))
                return false;
        return true;
    }

    uint32_t count = 0;
    if ((archive >> count) != IArchive::AR_OK)
        return false;
    trace("\nCP1CmdMsg::serializePayload(): Loading, seq_nr= %u, size= %u", getSeqNr(), count);
    // The count is untrusted: it must fit the payload before anything is allocated, and a reply
    // must answer each command that was sent, no more and no fewer.
    if (count * kMinRecordSize > archive.getRemaining())
        return false;
    if (payloadType == PAYLOAD_REPLY && count != m_commands.size())
        return false;
    m_commands.resize(count);
    for (CP1NLDevCmd& command : m_commands)
        if (!command.serialize(archive))
            return false;
    return true;
}
