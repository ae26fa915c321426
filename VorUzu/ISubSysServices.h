#pragma once
// What the network model and the bridge communication ask of the network service: its parts,
// and its locks. The tree has no lock of its own; every entry into it from outside lies
// between lock and unlock.
class ITicker;
class IMeterDataService;
class CDeviceFactory;
class CUniqueIDFactory;

class ISubSysServices {
public:
    virtual ~ISubSysServices() = default;

    virtual ITicker* getTicker() = 0;
    virtual IMeterDataService* getMeterDataService() = 0;
    virtual CDeviceFactory* getDeviceFactory() = 0;
    virtual CUniqueIDFactory* getUniqueIDFactory() = 0;
    // The tree lock.
    virtual void lock() = 0;
    virtual void unlock() = 0;
    // All three locks in the service's fixed order (tree, net, processing), released in reverse.
    virtual void lockAll() = 0;
    virtual void unlockAll() = 0;
    virtual bool tryLockNet() = 0;
    virtual void lockNet() = 0;
    virtual void unlockNet() = 0;
    // Wakes the service's event-driven processing thread; never blocks.
    virtual void wakeServiceThread() = 0;
};
