#pragma once
// What a bridge's meter-data buffer asks of the part that knows which bound device stands at
// which topology position (the bridge's binding hub): the meter addresses to lay the data out
// for, and the decoding of each device's records.
//
// The order of the virtual operations is fixed: add new ones only at the end.
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"

#include <cstdint>

class CMDProcSet;

class IMDSProcessor {
public:
    // Results of process.
    enum : int {
        PROCESS_OK = 0,
        PROCESS_OTHER_TOPOLOGY = 1,  // the set's topology key is not the current topology's
    };

    // The version of the registry of bound devices, and the meter addresses of those devices,
    // the addresses of one device adjacent.
    virtual void getAddressList(uint32_t& version, CSTLVector<tagPROP_ADDR_BF>& addresses) = 0;
    // Lays the set out again when its version is not the registry's (CMDProcSet::setup), lets
    // each bound device decode its cluster, and commits the set (CMDProcSet::commit).
    virtual int process(CMDProcSet& set) = 0;
    // The version getAddressList would give, without building the list: the meter-data service
    // asks for it on every refresh that finds no new data.
    virtual uint32_t getListVersion() = 0;

protected:
    ~IMDSProcessor() = default;
};
