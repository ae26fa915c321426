#pragma once
// What the meter-data tests share: a processor standing in for the bridge's binding hub, hand-
// made meter messages whose records carry the words to decode, and a channel group standing in
// for the output group as concentrator.
//
// The records of these tests carry the words themselves: the fast meter record of a device holds
// the fast meter words of its channels as 16-bit little-endian values from byte 4 (at most four
// channels), the indicator record the indicator words the same way.
#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/model/IMeterDataConcentrator.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace metertest {

using AddressList = CSTLVector<tagPROP_ADDR_BF>;
// Per topology position, the words of the device's channels.
using DeviceWords = std::vector<std::vector<uint16_t>>;

constexpr uint32_t MAX_CHANNELS = 4;

tagPROP_ADDR_BF channelAddr(uint32_t bridge, uint32_t device, uint32_t channel);
AddressList addressList(std::initializer_list<tagPROP_ADDR_BF> addresses);

// A message of the topology with one record per position.
CFastMeterDataMsg fastMeterMsg(uint32_t sequence, uint32_t topologyKey, const DeviceWords& words);
CIndicatorDataMsg indicatorMsg(uint32_t sequence, uint32_t topologyKey, const DeviceWords& words);

// Stands in for the binding hub: the devices bound at each topology position with their meter
// addresses (an empty list: nobody bound there), a registry version, and a decoder that writes
// the words of the test records.
class TestProcessor : public IMDSProcessor {
public:
    uint32_t topologyKey = 0x7001;
    uint32_t version = 1;
    std::vector<AddressList> devices;  // per topology position
    std::atomic<int> layouts{0};
    std::atomic<int> decoded{0};       // clusters decoded
    std::atomic<int> listFetches{0};   // address lists built

    // Binds a device of the given channel count at the next topology position.
    void bindDevice(uint32_t bridge, uint32_t device, uint32_t channels);

    void getAddressList(uint32_t& listVersion, AddressList& addresses) override;
    int process(CMDProcSet& set) override;
    uint32_t getListVersion() override { return version; }
};

// Stands in for an output group: the summary rule of a channel group over its members.
class TestGroup : public IMeterDataConcentrator {
public:
    uint32_t version = 1;
    AddressList members;
    int memberFetches = 0;

    void getMemberAddresses(uint32_t& listVersion, AddressList& addresses) override;
    int summarize(uint32_t listVersion, IMeterDataService::CMDSummary& summary,
                  const std::vector<IMeterDataService::CMDValue*>& records) override;
    int summarizeFolded(uint32_t listVersion, IMeterDataService::CMDSummary& summary,
                        const IMeterDataService::CMDPartial& members) override;
};

// Fast meter words.
constexpr uint16_t fastWord(uint32_t flags, uint32_t level)
{
    return static_cast<uint16_t>((flags & 0x1F) | ((level & 0x1F) << 5));
}
constexpr uint32_t levelOf(uint32_t word) { return CChannelIndicatorWord::level(word); }

} // namespace metertest
