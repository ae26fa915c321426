#pragma once
// Reads one window of an amplifier's memory: on request through the asynchronous path, reporting
// to a callback when the read has ended; synchronously for callers that wait (readSync); and,
// when asked to, as the module's upload command.
//
// requestRead runs on the owning device's thread, the issuer calls on the executer's side; the
// pending flag between them is guarded by the module's own lock.
#include "VorUzu/comm/CmdModuleAmp.h"
#include "VorUzu/comm/SHIP.h"
#include "core/GenericMutex.h"

class IMemoryReadCallback;

class CMemoryRead : public CCmdModuleAmp {
public:
    // The window: memory space type (0 to 3), address and byte count. readOnUpload: the upload
    // command reads the window (else it only takes the state). The callback may be null (then
    // only readSync and the upload read).
    CMemoryRead(IMemoryReadCallback* callback, const uint32_t& deviceNumber, uint8_t type, uint16_t address,
                uint8_t bytes, bool readOnUpload, int32_t context = 0);

    // Asks for one asynchronous read; false when there is no callback or a read is pending.
    bool requestRead();
    // Reads the window through the sender and waits; true with the data when the amplifier
    // answered with status 0.
    bool readSync(ISendSync& sender, CSHIP::CBytes& bytes);
    // The data of the last read's answer in the module's message; false unless the amplifier
    // answered with status 0 and at least one byte.
    bool getReadData(CSHIP::CBytes& bytes);

    void prepareMessage() override;
    bool handleReply(bool failed) override;
    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;

private:
    // The window's read request for the bound device; false while unbound.
    bool buildRead(CP1NLDevCmd& request) const;

    IMemoryReadCallback* m_pCallback;
    uint8_t m_nType;
    uint16_t m_nAddress;
    uint8_t m_nBytes;
    bool m_bReadOnUpload;
    bool m_bPending = false;  // under m_mutex
    CGenericMutex m_mutex;
    int32_t m_nContext;
};
