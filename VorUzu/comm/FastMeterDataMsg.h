#pragma once
// Fast meter data (id 6, kind 1), sent by the bridge on its own: one 12-byte record per topology
// position.
#include "VorUzu/comm/MeterRecordsMsg.h"

class CFastMeterDataMsg : public CMeterRecordsMsg
{
public:
    static constexpr uint32_t MSG_ID = 6;
    static constexpr uint8_t MSG_KIND = 1;
    static constexpr uint32_t RECORD_SIZE = 12;

    CFastMeterDataMsg() : CMeterRecordsMsg(MSG_ID, MSG_KIND, RECORD_SIZE) {}
};
