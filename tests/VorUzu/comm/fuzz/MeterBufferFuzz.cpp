// Live data from the network into a bridge's meter-data buffer and on into a subscription set.
// The input is a script of steps, each a step byte and its arguments:
//   0 fast meter message, 1 indicator message, 2 both as a pair: sequence, topology key (low 2
//     bits), record count (up to 47), then 12 or 13 bytes per record (missing bytes read 0)
//   3 refresh the set   4 new topology and bindings: key, device count (up to 39), then each
//     device's channel count (up to 8)   5 reset the buffer   6 update the service's lists
//   7 a new set of the bound channels and a few channels nobody supplies
// Whatever the counts, keys and layouts, nothing is read or written out of bounds and every
// record the set holds stays its own.
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/MeterDataService.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

class Script {
public:
    Script(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    bool done() const { return m_at >= m_size; }
    uint8_t next() { return m_at < m_size ? m_data[m_at++] : 0; }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_at = 0;
};

tagPROP_ADDR_BF channelAddr(uint32_t device, uint32_t channel)
{
    return withChannel(withDevice(makeBridgeAddr(7), device), channel);
}

// The binding hub's part: devices bound at consecutive positions; each entry's words are the
// record's bytes at the entry's place, so that every decoded word comes from inside a record.
class FuzzProcessor : public IMDSProcessor {
public:
    uint32_t key = 0x100;
    uint32_t version = 1;
    std::vector<uint32_t> channels;  // per topology position

    void getAddressList(uint32_t& listVersion, CSTLVector<tagPROP_ADDR_BF>& addresses) override
    {
        listVersion = version;
        addresses.resize(0);
        for (uint32_t d = 0; d < channels.size(); ++d) {
            for (uint32_t c = 1; c <= channels[d]; ++c)
                addresses.push_back(channelAddr(d + 1, c));
        }
    }

    uint32_t getListVersion() override { return version; }

    int process(CMDProcSet& set) override
    {
        if (set.getTopologyKey() != key)
            return PROCESS_OTHER_TOPOLOGY;
        if (set.getVersion() != version) {
            CSTLVector<tagPROP_ADDR_BF> addresses;
            CSTLVector<uint32_t> positions;
            for (uint32_t d = 0; d < channels.size(); ++d) {
                for (uint32_t c = 1; c <= channels[d]; ++c) {
                    addresses.push_back(channelAddr(d + 1, c));
                    positions.push_back(d);
                }
            }
            set.setup(version, addresses, positions);
        }
        for (size_t k = 0; k < set.getClusterListSize(); ++k) {
            CMDProcSet::CMDCluster& cluster = *set.getListedCluster(k);
            const auto entries = cluster.getEntries();
            for (size_t e = 0; e < entries.size(); ++e) {
                if (cluster.isNewFast())
                    entries[e].fastMeterWord = cluster.getFastMeterRecord()[e % CMDProcSet::FAST_RECORD_SIZE];
                if (cluster.isNewIndicator())
                    entries[e].indicatorWord = cluster.getIndicatorRecord()[e % CMDProcSet::INDICATOR_RECORD_SIZE];
            }
        }
        set.commit();
        return PROCESS_OK;
    }
};

template <typename TMsg>
void readMessage(Script& script, TMsg& message)
{
    message.setSeqNr(script.next());
    message.setTopologyKey(0x100 + (script.next() & 3));
    const int32_t count = script.next() % 48;
    message.getRecords().resize(count);
    for (int32_t r = 0; r < count; ++r) {
        uint8_t* record = message.getRecords().getRecord(r);
        for (uint32_t i = 0; i < TMsg::RECORD_SIZE; ++i)
            record[i] = script.next();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script script(data, size);
    FuzzProcessor processor;
    processor.channels = {4, 2, 8};
    CMeterDataService service;
    CBridgeMDS supplier(&processor);
    supplier.connectService(&service);
    IMeterDataService::CSetHandle set;
    bool haveSet = false;

    for (int steps = 0; steps < 4096 && !script.done(); ++steps) {
        switch (script.next() % 8) {
        case 0: {
            CFastMeterDataMsg fast;
            readMessage(script, fast);
            supplier.putFastMeterData(fast);
            break;
        }
        case 1: {
            CIndicatorDataMsg indicator;
            readMessage(script, indicator);
            supplier.putIndicatorData(indicator, nullptr);
            break;
        }
        case 2: {
            CIndicatorDataMsg indicator;
            CFastMeterDataMsg fast;
            readMessage(script, indicator);
            readMessage(script, fast);
            supplier.putIndicatorData(indicator, &fast);
            break;
        }
        case 3:
            if (haveSet && !service.refreshSet(set.setNumber))
                std::abort();
            break;
        case 4: {
            processor.key = 0x100 + (script.next() & 3);
            processor.channels.assign(script.next() % 40, 0);
            for (uint32_t& count : processor.channels)
                count = script.next() % 9;
            ++processor.version;
            break;
        }
        case 5:
            supplier.reset();
            break;
        case 6:
            service.updateLists();
            break;
        default: {
            if (haveSet)
                service.deleteSet(set.setNumber);
            uint32_t version = 0;
            CSTLVector<tagPROP_ADDR_BF> addresses;
            processor.getAddressList(version, addresses);
            addresses.push_back(channelAddr(60, 1));
            addresses.push_back(channelAddr(1, 9));
            service.createSet(set, addresses, CSTLVector<tagPROP_ADDR_BF>());
            haveSet = true;
            if (set.values->size() != static_cast<size_t>(addresses.size()))
                std::abort();
            break;
        }
        }
    }
    if (haveSet) {
        for (const IMeterDataService::CMDValue* value : *set.values) {
            if (value->references == 0 || *value->fastChanged > 1)
                std::abort();
        }
    }
    return 0;
}
