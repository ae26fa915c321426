#pragma once
// Indicator data (id 7, kind 2), sent by the bridge on its own: one 13-byte record per topology
// position.
#include "VorUzu/comm/MeterRecordsMsg.h"

class CIndicatorDataMsg : public CMeterRecordsMsg
{
public:
    static constexpr uint32_t MSG_ID = 7;
    static constexpr uint8_t MSG_KIND = 2;
    static constexpr uint32_t RECORD_SIZE = 13;

    CIndicatorDataMsg() : CMeterRecordsMsg(MSG_ID, MSG_KIND, RECORD_SIZE) {}
};
