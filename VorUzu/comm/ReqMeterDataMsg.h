#pragma once
// Meter-data request (id 8, kind 1): the request carries the meter-data mode (the poll rate in
// updates per second), the reply nothing.
#include "VorUzu/comm/IComMsg.h"

class CReqMeterDataMsg : public IComMsg
{
public:
    static constexpr uint32_t MSG_ID = 8;
    static constexpr uint8_t MSG_KIND = 1;

    CReqMeterDataMsg() : IComMsg(MSG_ID, MSG_KIND, false) {}

    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    int32_t getMode() const { return m_nMode; }
    void setMode(int32_t mode) { m_nMode = mode; }

private:
    int32_t m_nMode = 0;
};
