#pragma once
// A byte frame of the amplifiers' own serial protocol, carried to an amplifier inside an
// amplifier command record: the request frame the program builds, the reply frame the bridge
// fills in, and the target amplifier.
//
// Frames:
//   command frame  0x80 | L, 'L', code, up to three parameter bytes   (L = bytes after byte 0)
//   data frame     N, data..., check            (N = data + 1, whole frame at most 31 bytes)
//                  0x00, N, data..., check      (longer frames)
//   memory request 0x20 | type, address high, address low, count  (the data of a data frame)
// The check byte is the second sum of Fletcher-16 over the data bytes.
//
// Replies are untrusted: every parse reads only as far as the reply's own bytes reach.
//
// Wire form of the record body: the request and the reply as byte vectors ("CSTLVector",
// version 1, u32 count, the bytes), then the u32 target.
#include "core/IPersistent.h"
#include "core/STLVector.h"

#include <cstdint>

class CSHIP : public IPersistent
{
public:
    using CBytes = CSTLVector<unsigned char>;

    // Reply kinds of parseReply.
    static constexpr int32_t REPLY_COMMAND_STATUS = 0;
    static constexpr int32_t REPLY_DATA = 1;
    static constexpr int32_t REPLY_COMMAND_OTHER = 2;

    // Device status of getStatus for a reply that carries none (empty, or a status frame cut
    // before its status byte).
    static constexpr int32_t STATUS_NO_REPLY = 15;

    // Results of getMemoryData.
    static constexpr int32_t MEMORY_OK = 0;
    static constexpr int32_t MEMORY_DEVICE_STATUS = 1;
    static constexpr int32_t MEMORY_UNREADABLE = 2;
    static constexpr int32_t MEMORY_NOT_DATA = 3;

    bool serialize(IArchive& archive) override;
    // The device status of the reply: byte 3 of a 'V' command-status reply, 0 for any other
    // reply; false with STATUS_NO_REPLY when the reply holds no status.
    virtual bool getStatus(int32_t& status) const;
    // The data of a memory reply without the echoed request and the check byte; one of the
    // MEMORY_ results.
    virtual int32_t getMemoryData(int32_t& status, CBytes& bytes) const;

    // Command frame of a code and up to six 4-bit parameter digits in p1 to p3; false for
    // more than six digits.
    bool buildCommand(uint8_t code, int32_t digits, uint8_t p1, uint8_t p2, uint8_t p3);
    // Memory request frame for count bytes from address in memory space type (0 to 15).
    bool buildMemoryRequest(uint8_t type, uint16_t address, uint8_t count);
    // Data frame of first's bytes followed by second's; false when the frame cannot state its
    // length (more than 254 data bytes).
    bool joinFrame(const CBytes& first, const CBytes& second);
    // Second sum of Fletcher-16 over bytes[0] to bytes[last].
    static uint8_t checksum(const uint8_t* bytes, int32_t last);
    // Splits the reply into its kind and payload; false when the reply is empty, of no known
    // form, or shorter than its own header announces.
    bool parseReply(int32_t& kind, CBytes& payload) const;

    CBytes& getRequest() { return m_request; }
    const CBytes& getRequest() const { return m_request; }
    CBytes& getReply() { return m_reply; }
    const CBytes& getReply() const { return m_reply; }
    uint32_t getTarget() const { return m_nTarget; }
    void setTarget(uint32_t target) { m_nTarget = target; }

private:
    CBytes m_request;
    CBytes m_reply;
    uint32_t m_nTarget = 0;
};
