#pragma once
// The messages whose payload is a 32-bit value followed by one payload object: the request
// value in a request (payload type 2), the reply value in a reply (type 1). Subnet control,
// bridge settings and the security password differ only in id and payload object.
#include "VorUzu/comm/IComMsg.h"

#include <cstdint>

class IPersistent;

class CRequestReplyMsg : public IComMsg
{
public:
    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    int32_t getRequestValue() const { return m_nRequestValue; }
    void setRequestValue(int32_t value) { m_nRequestValue = value; }
    int32_t getReplyValue() const { return m_nReplyValue; }
    void setReplyValue(int32_t value) { m_nReplyValue = value; }

protected:
    CRequestReplyMsg(uint32_t msgId, int32_t initialValue);
    CRequestReplyMsg(const CRequestReplyMsg&) = default;
    CRequestReplyMsg& operator=(const CRequestReplyMsg&) = default;

    // The payload object of the derived message.
    virtual IPersistent& payloadObject() = 0;

private:
    int32_t m_nRequestValue;
    int32_t m_nReplyValue;
};
