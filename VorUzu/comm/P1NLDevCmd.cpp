/*
 * Fills, transfers and reads back one command record, in which m_nKind decides whether the frame
 * or the power body counts. A setter picks the kind and prepares that body, serialize carries
 * kind, result and the chosen body, and the getters refuse a record of another kind. The same
 * record can hold the request and then its reply, so setPower and setMemoryRead also clear an
 * earlier answer.
 */
#include "VorUzu/comm/P1NLDevCmd.h"

#include "VorUzu/comm/ArchiveTransfer.h"

bool CP1NLDevCmd::CPwrCmd::serialize(IArchive& archive)
{
    return transferAll(archive, m_nToken, m_nDevice, m_nValue, m_nStatus);
}

bool CP1NLDevCmd::serialize(IArchive& archive)
{
    if (!transferAll(archive, m_nKind, m_nResult))
        return false;
    switch (m_nKind) {
    case KIND_FRAME:
        return m_frame.serialize(archive);
    case KIND_POWER_SET:
    case KIND_POWER_QUERY:
        return m_power.serialize(archive);
    default:
        return false;
    }
}

void CP1NLDevCmd::setPower(int32_t kind, uint32_t device, uint32_t token, int32_t value)
{
    m_nKind = kind;
    m_power.setDevice(device);
    m_power.setToken(token);
    m_power.setValue(value);
    // Until a reply overwrites this status, getPowerAnswer returns false, so a request is not
    // taken for its own answer.
    m_power.setStatus(POWER_NO_ANSWER);
}

void CP1NLDevCmd::setPowerCommand(uint32_t device, uint32_t token, int32_t value)
{
    setPower(KIND_POWER_SET, device, token, value);
}

void CP1NLDevCmd::setPowerQuery(uint32_t device)
{
    setPower(KIND_POWER_QUERY, device, 0, 0);
}

bool CP1NLDevCmd::getPowerAnswer(int32_t kind, uint32_t& token, int32_t& value, int32_t& status) const
{
    // Another kind leaves the outputs untouched; a missing answer fills them, with status -1, and
    // still returns false.
    if (m_nKind != kind)
        return false;
    token = m_power.getToken();
    value = m_power.getValue();
    status = m_power.getStatus();
    return status != POWER_NO_ANSWER;
}

bool CP1NLDevCmd::getPowerReply(uint32_t& token, int32_t& value, int32_t& status) const
{
    return getPowerAnswer(KIND_POWER_SET, token, value, status);
}

bool CP1NLDevCmd::getPowerQueryReply(uint32_t& token, int32_t& value, int32_t& status) const
{
    return getPowerAnswer(KIND_POWER_QUERY, token, value, status);
}

void CP1NLDevCmd::setFrameCommand(uint32_t target)
{
    m_nKind = KIND_FRAME;
    m_frame.setTarget(target);
}

bool CP1NLDevCmd::setMemoryRead(uint32_t target, uint8_t type, uint16_t address, uint8_t count)
{
    if (type > MAX_MEMORY_TYPE)
        return false;
    setFrameCommand(target);
    // An earlier reply left here could be decoded as the data of this read.
    m_frame.getReply().resize(0);
    return m_frame.buildMemoryRequest(type, address, count);
}

bool CP1NLDevCmd::decodeMemoryData(CSHIP::CBytes& bytes, int32_t& status) const
{
    if (m_nKind != KIND_FRAME)
        return false;
    return m_frame.getMemoryData(status, bytes) == CSHIP::MEMORY_OK;
}

bool CP1NLDevCmd::getFrameStatus(int32_t& status, int32_t& result) const
{
    if (m_nKind != KIND_FRAME)
        return false;
    result = m_nResult;
    return m_frame.getStatus(status);
}
