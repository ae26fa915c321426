#pragma once
// Topology (id 4, kind 1). The request carries nothing; the reply carries the topology id, a
// flag and one 28-byte record per topology position.
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/MsgRecords.h"

class CTopologyMsg : public IComMsg
{
public:
    static constexpr uint32_t MSG_ID = 4;
    static constexpr uint8_t MSG_KIND = 1;
    static constexpr uint32_t RECORD_SIZE = 28;

    CTopologyMsg();

    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    uint32_t getTopologyId() const { return m_nTopologyId; }
    void setTopologyId(uint32_t id) { m_nTopologyId = id; }
    bool getValueB() const { return m_bValueB; }
    void setValueB(bool value) { m_bValueB = value; }
    CMsgRecords& getRecords() { return m_records; }
    const CMsgRecords& getRecords() const { return m_records; }

private:
    uint32_t m_nTopologyId = 0;
    bool m_bValueB = false;
    CMsgRecords m_records;
};
