#pragma once
// A network service that has nothing and locks nothing: no ticker, no meter-data service, no
// factories, locks that do nothing (the tests and benchmarks that use it either run on one thread
// or guard their own state). Test services derive from it and override only what they provide.
#include "VorUzu/model/ISubSysServices.h"

namespace nettest {

class CIdleServices : public ISubSysServices {
public:
    ITicker* getTicker() override { return nullptr; }
    IMeterDataService* getMeterDataService() override { return nullptr; }
    CDeviceFactory* getDeviceFactory() override { return nullptr; }
    CUniqueIDFactory* getUniqueIDFactory() override { return nullptr; }
    void lock() override {}
    void unlock() override {}
    void lockAll() override {}
    void unlockAll() override {}
    bool tryLockNet() override { return true; }
    void lockNet() override {}
    void unlockNet() override {}
    void wakeServiceThread() override {}
};

} // namespace nettest
