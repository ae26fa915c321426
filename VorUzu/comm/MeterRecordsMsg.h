#pragma once
// The unsolicited live-data messages: a 32-bit topology key (the id of the bridge topology whose
// order the records follow), then a count and one fixed-size record per topology position. Only
// payload type 0 is taken. Fast meter data and indicator data differ in id, kind and record size.
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/MsgRecords.h"

class CMeterRecordsMsg : public IComMsg
{
public:
    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    uint32_t getTopologyKey() const { return m_nTopologyKey; }
    void setTopologyKey(uint32_t key) { m_nTopologyKey = key; }
    CMsgRecords& getRecords() { return m_records; }
    // Becomes the other message and leaves it this one's former records (of a message of the
    // same kind) to decode the next message over: handing a message on moves its records
    // instead of copying them.
    void takeFrom(CMeterRecordsMsg& other);
    const CMsgRecords& getRecords() const { return m_records; }

protected:
    CMeterRecordsMsg(uint32_t msgId, uint8_t msgKind, uint32_t recordSize);

private:
    uint32_t m_nTopologyKey = 0;
    CMsgRecords m_records;
};
