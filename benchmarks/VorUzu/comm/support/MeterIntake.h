#pragma once
// A bridge's meter datagram as the meter benchmarks send it, and its intake as the program takes
// it: the indicator message and the fast meter message of one period in one datagram; received,
// the datagram is checked and walked PDU by PDU (checksum, headers, payloads into the
// connection's message objects), then the pair goes into the bridge's double buffer, where its
// processor lays it out and decodes it.
#include <cstdint>
#include <vector>

#include "VorUzu/comm/ACNPacket.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/ComMsgPacket.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"

namespace benchsupport {

inline constexpr uint16_t METER_VECTOR = 0xFF00;
inline constexpr uint16_t METER_TYPE = 1;

// The pair as one datagram; empty when a message does not fit.
inline std::vector<uint8_t> meterDatagram(CIndicatorDataMsg& indicator, CFastMeterDataMsg& fastMeter)
{
    CComMsgPacket first, second;
    CACNPacket datagram;
    if (!first.serialize(indicator, IComMsg::PAYLOAD_UNSOLICITED)
        || !second.serialize(fastMeter, IComMsg::PAYLOAD_UNSOLICITED)
        || !datagram.build(METER_VECTOR, METER_TYPE, first.getLinear(), first.getLinearLength())
        || !datagram.addPdu(METER_VECTOR, METER_TYPE, second.getLinear(), second.getLinearLength()))
        return {};
    return std::vector<uint8_t>(datagram.getBytes(), datagram.getBytes() + datagram.getSize());
}

// What one bridge's connection keeps for receiving; its buffers grow once, to the largest
// datagram.
class CMeterIntake {
public:
    CMeterIntake() { m_pdu.reserve(CACNPacket::kMaxDatagram); }

    // The connection's decoding, then the bridge's processing step with the pair; false when the
    // datagram is not a meter pair.
    bool receive(const std::vector<uint8_t>& datagram, CBridgeMDS& mds)
    {
        if (!m_packet.setBytes(datagram.data(), datagram.size(), true))
            return false;
        const int32_t count = m_packet.getPduCount();
        bool gotFast = false, gotIndicator = false;
        for (int32_t i = 0; i < count; ++i) {
            uint16_t vector = 0, type = 0;
            if (!m_packet.getPdu(i, vector, type, m_pdu) || vector != METER_VECTOR || type != METER_TYPE
                || !m_message.serialize(m_pdu.data(), m_pdu.size()))
                return false;
            if (m_message.getMsgId() == CFastMeterDataMsg::MSG_ID)
                gotFast = m_message.serialize(m_fastMeter);
            else if (m_message.getMsgId() == CIndicatorDataMsg::MSG_ID)
                gotIndicator = m_message.serialize(m_indicator);
        }
        if (!gotFast || !gotIndicator)
            return false;
        mds.putIndicatorData(m_indicator,
                             m_indicator.getTopologyKey() == m_fastMeter.getTopologyKey() ? &m_fastMeter : nullptr);
        return true;
    }

private:
    CACNPacket m_packet;
    std::vector<uint8_t> m_pdu;
    CComMsgPacket m_message;
    CFastMeterDataMsg m_fastMeter;
    CIndicatorDataMsg m_indicator;
};

} // namespace benchsupport
