#pragma once
// A network service for the model's tests: the unique-identity factory and the device factory,
// with the test node classes plugged into the factory, installed as the service of the process
// for the object's lifetime. The locks do nothing: the tests run on one thread.
#include "VorUzu/model/ISubSysServices.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "tests/VorUzu/model/support/TestNodes.h"

namespace modeltest {

class CTestServices : public ISubSysServices {
public:
    // Channels of created devices listen to the tree unless told otherwise (the benchmark
    // measures dispatch without them).
    explicit CTestServices(bool channelsListen = true) : m_factory(nullptr, &m_uids)
    {
        m_factory.setBridgeCreator([](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* {
            return new CTestBridge(type, subnet);
        });
        for (int c = 0; c < CDeviceFactory::E_NODE_CLASSES; ++c) {
            const auto nodeClass = static_cast<CDeviceFactory::ENodeClass>(c);
            m_factory.setDeviceCreator(nodeClass, [nodeClass, channelsListen](const CDeviceTypeInfo& type, int number) -> IDevice* {
                return new CTestDevice(type, number, nodeClass, channelsListen);
            });
        }
        m_pPrevious = setSubSysServices(this);
    }
    ~CTestServices() override { setSubSysServices(m_pPrevious); }
    CTestServices(const CTestServices&) = delete;
    CTestServices& operator=(const CTestServices&) = delete;

    ITicker* getTicker() override { return nullptr; }
    IMeterDataService* getMeterDataService() override { return nullptr; }
    CDeviceFactory* getDeviceFactory() override { return &m_factory; }
    CUniqueIDFactory* getUniqueIDFactory() override { return &m_uids; }
    void lock() override {}
    void unlock() override {}
    void lockAll() override {}
    void unlockAll() override {}
    bool tryLockNet() override { return true; }
    void lockNet() override {}
    void unlockNet() override {}
    void wakeServiceThread() override {}

    CUniqueIDFactory m_uids;
    CDeviceFactory m_factory;

private:
    ISubSysServices* m_pPrevious = nullptr;
};

} // namespace modeltest
