#pragma once
// A meter-data service that only keeps its sources, for the group tests: a group registers
// its concentrator under its address when it enters the tree and withdraws it when it leaves.
// The set operations are not used by the model.
#include <map>

#include "VorUzu/model/IMeterDataConcentrator.h"
#include "VorUzu/model/IMeterDataService.h"

namespace grouptest {

class CRecordingMeterDataService : public IMeterDataService {
public:
    void createSet(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&, const CSTLVector<tagPROP_ADDR_BF>&) override {}
    bool refreshSet(uint32_t) override { return false; }
    bool deleteSet(uint32_t) override { return false; }
    bool appendSetGroups(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool appendSetAddresses(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool removeSetGroups(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool removeSetAddresses(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool replaceSetAddresses(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool editSetAddresses(CSetHandle&, const CSTLVector<tagPROP_ADDR_BF>&) override { return false; }
    bool setWordsRead(uint32_t, uint32_t) override { return false; }
    bool resetSet(uint32_t) override { return false; }
    void updateLists() override {}
    bool addProvider(IMeterDataSupplier*) override { return false; }
    bool removeProvider(IMeterDataSupplier*) override { return false; }

    bool addSource(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress) override
    {
        return concentrator && sources.try_emplace(groupAddress, concentrator).second;
    }
    bool removeSource(IMeterDataConcentrator* concentrator) override
    {
        for (auto source = sources.begin(); source != sources.end(); ++source) {
            if (source->second == concentrator) {
                sources.erase(source);
                return true;
            }
        }
        return false;
    }

    std::map<tagPROP_ADDR_BF, IMeterDataConcentrator*> sources;
};

} // namespace grouptest
