/*
 * Runs one fixed memory read along three paths that share buildRead. An asynchronous read is
 * marked pending by requestRead, sent by prepareMessage and ended by handleReply, which calls the
 * callback; readSync works on a local command instead, and the upload in runCommand fills the
 * module's own message, from which getReadData decodes.
 */
#include "VorUzu/comm/MemoryRead.h"

#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/ISendSync.h"

#include <mutex>

CMemoryRead::CMemoryRead(IMemoryReadCallback* callback, const uint32_t& deviceNumber, uint8_t type,
                         uint16_t address, uint8_t bytes, bool readOnUpload, int32_t context)
    : CCmdModuleAmp(deviceNumber),
      m_pCallback(callback),
      m_nType(type),
      m_nAddress(address),
      m_nBytes(bytes),
      m_bReadOnUpload(readOnUpload),
      m_nContext(context)
{
}

bool CMemoryRead::buildRead(CP1NLDevCmd& request) const
{
    return deviceNumber() != 0 && request.setMemoryRead(deviceNumber(), m_nType, m_nAddress, m_nBytes);
}

bool CMemoryRead::requestRead()
{
    std::lock_guard<CGenericMutex> guard(m_mutex);
    if (!m_pCallback || m_bPending)
        return false;
    m_bPending = true;
    return true;
}

bool CMemoryRead::readSync(ISendSync& sender, CSHIP::CBytes& bytes)
{
    CP1NLDevCmd read;
    int32_t status = 0;
    // The same object goes in as request and answer, so the decode reads what sendCommand left in
    // it; a nonzero status counts as failure.
    return buildRead(read) && sendCommand(sender, read, read) && read.decodeMemoryData(bytes, status) && status == 0;
}

bool CMemoryRead::getReadData(CSHIP::CBytes& bytes)
{
    int32_t status = 0;
    return command().decodeMemoryData(bytes, status) && status == 0 && bytes.size() > 0;
}

void CMemoryRead::prepareMessage()
{
    if (!isOnlineState(getState()))
        return;
    std::lock_guard<CGenericMutex> guard(m_mutex);
    CP1NLDevCmd read;
    // Preparing leaves the flag set, so each later call prepares the read again until handleReply
    // clears it.
    if (m_bPending && buildRead(read))
        prepareCommand(read);
}

bool CMemoryRead::handleReply(bool failed)
{
    setBusy(false);
    // A reply that arrives after the module left the online states reports nothing: the read
    // stays pending and goes out again once the module is back online.
    if (!failed && !isOnlineState(getState()))
        return true;
    // Called before the lock is taken and with the read still pending, so a requestRead from
    // inside the callback returns false. A failed read is reported even when offline.
    if (m_pCallback)
        m_pCallback->onMemoryRead(m_nContext, failed);
    std::lock_guard<CGenericMutex> guard(m_mutex);
    m_bPending = false;
    return true;
}

bool CMemoryRead::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    if (deviceNumber() == 0)
        return false;
    switch (direction) {
    case DIRECTION_UPLOAD: {
        if (!m_bReadOnUpload)
            return succeed(newState);
        // Read into the module's own message, where getReadData finds the answer.
        CSHIP::CBytes bytes;
        int32_t status = 0;
        // The decoded bytes serve only as a check here and are dropped.
        if (!buildRead(command()) || !sender.sendSync(getMessage()) || getMessage().getCommands().size() != 1 ||
            !command().decodeMemoryData(bytes, status) || status != 0)
            return fail();
        return succeed(newState);
    }
    case DIRECTION_DOWNLOAD:
        return succeed(newState);
    default:
        return fail();
    }
}
