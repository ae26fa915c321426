#pragma once
// One message of the bridge protocol: a fixed class with its message id, kind and unsolicited
// flag, a sequence number, a reply time-out, and a payload that it writes to and reads from the
// network archive. Payload type 2 is a request from the program, 1 the bridge's reply to it,
// 0 data the bridge sends on its own.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include <cstdint>

class CEthMemArchive;

class IComMsg
{
public:
    static constexpr uint8_t PAYLOAD_UNSOLICITED = 0;
    static constexpr uint8_t PAYLOAD_REPLY = 1;
    static constexpr uint8_t PAYLOAD_REQUEST = 2;

    static constexpr uint32_t DEFAULT_TIMEOUT_MS = 1500;

    virtual ~IComMsg() = default;

    virtual void setTimeout(uint32_t milliseconds);
    virtual uint32_t getTimeout() const;
    virtual void setSeqNr(uint32_t value);
    // Adds 1; the number wraps after 2^32 - 1.
    virtual void incSeqNr();
    virtual uint32_t getSeqNr() const;
    virtual bool isUnsolicited() const;
    virtual uint32_t getMsgId() const;
    virtual uint8_t getMsgKind() const;
    // Writes (storing) or reads the payload for the given payload type; false for a payload type
    // the class does not take and for any archive failure. Reading leaves what was read before
    // a failure in the message.
    virtual bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) = 0;

protected:
    IComMsg(uint32_t msgId, uint8_t msgKind, bool unsolicited);
    IComMsg(const IComMsg&) = default;
    IComMsg& operator=(const IComMsg&) = default;

private:
    uint32_t m_nTimeout = DEFAULT_TIMEOUT_MS;
    uint32_t m_nSeqNr = 0;
    uint32_t m_nMsgId;
    uint8_t m_nMsgKind;
    bool m_bUnsolicited;
};
