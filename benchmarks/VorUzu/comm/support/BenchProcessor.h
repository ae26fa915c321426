#pragma once
// Stands in for a bridge's binding hub in the meter benchmarks: an amplifier of the same channel
// count bound at every topology position of one bridge, laid out once, and a decoder that the
// benchmark gives (Decode: a callable taking a CMDProcSet::CMDCluster&) writing each listed
// cluster's channel words from its records.
#include <cstdint>

#include "VorUzu/comm/IMDSProcessor.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"

namespace benchsupport {

template <class Decode>
class BenchProcessor : public IMDSProcessor {
public:
    BenchProcessor(uint32_t bridge, uint32_t devices, uint32_t channels, uint32_t topologyKey)
        : m_nTopologyKey(topologyKey)
    {
        for (uint32_t d = 0; d < devices; ++d) {
            for (uint32_t c = 1; c <= channels; ++c) {
                m_addresses.push_back(withChannel(withDevice(makeBridgeAddr(bridge), d + 1), c));
                m_positions.push_back(d);
            }
        }
    }

    void getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) override
    {
        version = VERSION;
        addresses = m_addresses;
    }

    uint32_t getListVersion() override { return VERSION; }
    int process(CMDProcSet& set) override
    {
        if (set.getTopologyKey() != m_nTopologyKey)
            return PROCESS_OTHER_TOPOLOGY;
        if (set.getVersion() != VERSION)
            set.setup(VERSION, m_addresses, m_positions);
        for (size_t k = 0; k < set.getClusterListSize(); ++k)
            Decode{}(*set.getListedCluster(k));
        set.commit();
        return PROCESS_OK;
    }

private:
    static constexpr uint32_t VERSION = 1;

    uint32_t m_nTopologyKey;
    CSTLVector<tagPROP_ADDR_BF> m_addresses;
    CSTLVector<uint32_t> m_positions;
};

} // namespace benchsupport
