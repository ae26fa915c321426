// The network service's life: its parts, its locks, its two service threads, online and
// offline, and the process-wide instance.
#include "VorUzu/Network.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <mutex>

#include "VorUzu/AmplifierNodeClasses.h"
#include "VorUzu/BridgeP21.h"
#include "VorUzu/DeviceUnknownNode.h"
#include "VorUzu/EthCfg.h"
#include "VorUzu/NetworkLocks.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/MeterDataService.h"
#include "VorUzu/comm/Ticker.h"
#include "VorUzu/comm/UnknownDeviceReader.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLVector.h"

namespace {

CNetwork* g_pInstance = nullptr;

// Runs after main has returned, so after the user interface has stopped, and before the
// process-wide objects of the libraries are destroyed (they were constructed before the
// handler was registered on the first getInstance).
void shutdownInstanceAtExit()
{
    CNetwork* network = g_pInstance;
    if (network == nullptr)
        return;
    if (network->isOnline())
        network->goOffline();
    network->shutdown();
    g_pInstance = nullptr;
    delete network;
}

} // namespace

CNetwork* CNetwork::getInstance()
{
    if (g_pInstance == nullptr) {
        // The Ethernet settings are read once, when the service starts.
        auto* network = new CNetwork(CEthCfg::readStored());
        network->init();
        g_pInstance = network;
        std::atexit(shutdownInstanceAtExit);
    }
    return g_pInstance;
}

CNetwork::CNetwork(const CEthServer::CEthSettings& ethSettings, platform::IClock& clock)
    : m_ethSettings(ethSettings), m_clock(clock)
{
    // The processing loop sleeps until the first wake.
    m_wakeEvent.reset();
}

CNetwork::~CNetwork()
{
    shutdown();
}

void CNetwork::init()
{
    if (m_bRunning)
        return;
    {
        CAllLock all(*this);
        m_pTicker = std::make_unique<CTicker>();
        m_pEthServer = std::make_unique<CEthServer>(m_ethSettings);
        m_pMeterDataService = std::make_unique<CMeterDataService>();
        m_pUIDFactory = std::make_unique<CUniqueIDFactory>();
        m_pDeviceFactory = std::make_unique<CDeviceFactory>(m_pEthServer.get(), m_pUIDFactory.get());
        installAmplifierNodeClasses(*m_pDeviceFactory);
        // Devices of models the program does not know read their memory through their
        // bridge's command executer.
        m_pUnknownDeviceReader = std::make_unique<CUnknownDeviceReader>(
            [](IBridge& bridge) -> ISendSync* { return bridge.getCmdExecuter(); });
        m_pDeviceFactory->setDeviceCreator(
            CDeviceFactory::E_NODE_UNKNOWN, [reader = m_pUnknownDeviceReader.get()](const CDeviceTypeInfo& type, int number) -> IDevice* {
                return new CDeviceUnknownNode(type, number, reader);
            });
        CBridgeP21::registerWith(*m_pDeviceFactory);
        // Nodes reach the factory and the locks through the installed service, from the
        // root's creation on.
        m_pPreviousServices = setSubSysServices(this);
        m_pRoot = std::make_unique<CRoot>();
        m_bStopProcessing = false;
        m_bStopService = false;
        m_bRunning = true;
    }
    m_hProcessingThread = startThread(&CNetwork::processingThreadMain, 0, this, THREAD_LEVEL_NORMAL, "net-process");
    m_hServiceThread = startThread(&CNetwork::serviceThreadMain, 0, this, THREAD_LEVEL_NORMAL, "net-service");
}

void CNetwork::shutdown()
{
    if (!m_bRunning)
        return;
    // Both flags first, then the wake, so the processing loop's last pass sees its flag.
    m_bStopProcessing = true;
    {
        std::lock_guard<std::mutex> pause(m_pauseMutex);
        m_bStopService = true;
    }
    m_pauseChanged.notify_all();
    m_wakeEvent.set();
    if (m_hProcessingThread != INVALID_THREAD_HANDLE && joinThread(m_hProcessingThread))
        m_hProcessingThread = INVALID_THREAD_HANDLE;
    if (m_hServiceThread != INVALID_THREAD_HANDLE && joinThread(m_hServiceThread))
        m_hServiceThread = INVALID_THREAD_HANDLE;

    // The bridges' sessions write their replies into the devices' commands from the ticker's
    // thread, so it ends before the tree does.
    if (m_pTicker)
        m_pTicker->stop();
    CAllLock all(*this);
    m_meterSets.clear();
    m_pRoot.reset();
    m_pDeviceFactory.reset();
    m_pUnknownDeviceReader.reset();
    m_pUIDFactory.reset();
    m_pMeterDataService.reset();
    m_pEthServer.reset();
    m_pTicker.reset();
    if (getSubSysServices() == this)
        setSubSysServices(m_pPreviousServices);
    m_bOnline = false;
    m_bRunning = false;
}

// ---- Parts and locks ---------------------------------------------------------------------------

ITicker* CNetwork::getTicker()
{
    return m_pTicker.get();
}

IMeterDataService* CNetwork::getMeterDataService()
{
    return m_pMeterDataService.get();
}

CDeviceFactory* CNetwork::getDeviceFactory()
{
    return m_pDeviceFactory.get();
}

CUniqueIDFactory* CNetwork::getUniqueIDFactory()
{
    return m_pUIDFactory.get();
}

void CNetwork::lock()
{
    m_treeLock.lock();
}

void CNetwork::unlock()
{
    m_treeLock.unlock();
}

void CNetwork::lockAll()
{
    m_treeLock.lock();
    m_netLock.lock();
    m_processingLock.lock();
    // Whoever holds every lock may add or remove bridges.
    m_bProcessedBridgesStale = true;
    m_bServicedBridgesStale = true;
}

void CNetwork::unlockAll()
{
    m_processingLock.unlock();
    m_netLock.unlock();
    m_treeLock.unlock();
    // The service loop lists the bridges again on its next pass (lockAll marked its list stale),
    // and finds the bridges added meanwhile.
    askServicePass();
}

bool CNetwork::tryLockNet()
{
    return m_netLock.try_lock();
}

void CNetwork::lockNet()
{
    m_netLock.lock();
}

void CNetwork::unlockNet()
{
    m_netLock.unlock();
}

void CNetwork::wakeServiceThread()
{
    m_wakeEvent.set();
}

// ---- The service threads -------------------------------------------------------------------

unsigned CNetwork::processingThreadMain(void* self)
{
    static_cast<CNetwork*>(self)->runProcessingLoop();
    return 0;
}

unsigned CNetwork::serviceThreadMain(void* self)
{
    static_cast<CNetwork*>(self)->runServiceLoop();
    return 0;
}

std::vector<IBridge*> CNetwork::listBridgeNodes()
{
    std::vector<IBridge*> bridges;
    if (!m_pRoot)
        return bridges;
    CSTLVector<tagPROP_ADDR_BF> addresses;
    if (!m_pRoot->getBridges(addresses, PA_ROOT))
        return bridges;
    for (int32_t i = 0; i < addresses.size(); ++i) {
        if (IBridge* bridge = findBridge(addresses[i]))
            bridges.push_back(bridge);
    }
    return bridges;
}

void CNetwork::runProcessingLoop()
{
    // Kept from pass to pass, so that a steady stream of meter data allocates nothing.
    std::vector<CCmdExecuter*> ready;
    std::vector<IBridge*> visit;
    std::vector<IBridge*> pending;
    while (!m_bStopProcessing) {
        // A wake that comes during the pass stays set for the wait after it.
        m_wakeEvent.reset();
        {
            std::lock_guard<CGenericMutex> processing(m_processingLock);
            bool everyBridge = false;
            if (m_bProcessedBridgesStale) {
                m_processedBridges.clear();
                for (IBridge* bridge : listBridgeNodes())
                    m_processedBridges.push_back({bridge, bridge->getCmdExecuter()});
                m_bProcessedBridgesStale = false;
                // What was pending may have gone with the change: look at every bridge instead.
                everyBridge = !pending.empty();
                pending.clear();
            }
            m_pEthServer->meterReady().take(ready);
            visit.swap(pending);
            pending.clear();
            for (CCmdExecuter* executer : ready) {
                for (const CProcessedBridge& entry : m_processedBridges) {
                    if (entry.executer == executer) {
                        if (std::find(visit.begin(), visit.end(), entry.bridge) == visit.end())
                            visit.push_back(entry.bridge);
                        break;
                    }
                }
            }
            // A wake that named no bridge is a call to look at every one.
            if (everyBridge || visit.empty()) {
                visit.clear();
                for (const CProcessedBridge& entry : m_processedBridges)
                    visit.push_back(entry.bridge);
            }
            for (IBridge* bridge : visit) {
                if (!bridge->isConnected())
                    continue;
                bridge->process();
                if (bridge->hasPendingWork())
                    pending.push_back(bridge);
            }
        }
        if (pending.empty() && !m_bStopProcessing)
            m_wakeEvent.wait();
    }
}

void CNetwork::runServiceLoop()
{
    while (!m_bStopService) {
        const uint32_t passStart = m_clock.tickCount();
        {
            // Asked for again by any work noted from here on, this pass's own included.
            std::lock_guard<std::mutex> pause(m_pauseMutex);
            m_bServicePassAsked = false;
        }
        bool workLeft = false;
        {
            CTreeLock tree(*this);
            if (m_bServicedBridgesStale) {
                m_servicedBridges = listBridgeNodes();
                m_bServicedBridgesStale = false;
                // A new bridge's work starts out noted, so this pass looks at it; the notes
                // that follow wake the loop.
                for (IBridge* bridge : m_servicedBridges) {
                    if (CCmdExecuter* executer = bridge->getCmdExecuter())
                        executer->serviceWork().setWaker(this);
                }
            }
            for (IBridge* bridge : m_servicedBridges)
                workLeft = serviceBridge(*bridge) || workLeft;
        }
        if (workLeft)
            askServicePass();
        if (!waitForNextPass(passStart))
            break;
    }
}

bool CNetwork::serviceBridge(IBridge& bridge)
{
    CCmdExecuter* executer = bridge.getCmdExecuter();
    if (!executer) {
        // A bridge without an executer cannot tell whether it has work: every pass asks it.
        if (bridge.isConnected() && !isAttaching(&bridge) && !isSynchronising(&bridge))
            bridge.service();
        return true;
    }
    CServiceWork& work = executer->serviceWork();
    if (!work.isNoted())
        return false;
    // The attach or synchronisation talks to the bridge itself; the work waits for its end.
    if (isAttaching(&bridge) || isSynchronising(&bridge))
        return true;
    // Taken before the connection is looked at: a bridge connected after the look has noted
    // its work again, while one not connected drops it.
    work.take();
    if (bridge.isConnected())
        bridge.service();
    return false;
}

void CNetwork::askServicePass()
{
    {
        std::lock_guard<std::mutex> pause(m_pauseMutex);
        if (m_bServicePassAsked)
            return;
        m_bServicePassAsked = true;
        // Within the period the thread wakes at its end anyway and finds the request then.
        if (!m_bServiceAsleep)
            return;
    }
    m_pauseChanged.notify_all();
}

void CNetwork::onServiceWorkNoted()
{
    askServicePass();
}

bool CNetwork::waitForNextPass(uint32_t passStart)
{
    // The period since the pass's start first, measured on the service's clock: on the system
    // clock the thread sleeps it whole, and work noted meanwhile does not wake it (under load,
    // with a bridge status coming every few milliseconds, that would be a second wake for every
    // pass); a clock that a test moves by hand is looked at again every few milliseconds.
    std::unique_lock<std::mutex> pause(m_pauseMutex);
    while (!m_bStopService) {
        const uint32_t elapsed = platform::ticksSince(passStart, m_clock.tickCount());
        if (elapsed >= SERVICE_PERIOD_MS)
            break;
        m_pauseChanged.wait_for(pause, std::chrono::milliseconds(m_clock.realWaitMs(SERVICE_PERIOD_MS - elapsed)));
    }
    // Then, until a pass is asked for, the thread sleeps whatever the clock does.
    m_bServiceAsleep = true;
    m_pauseChanged.wait(pause, [this] { return m_bStopService || m_bServicePassAsked; });
    m_bServiceAsleep = false;
    return !m_bStopService;
}

// ---- Direct operations ---------------------------------------------------------------------

bool CNetwork::subscribe(IUcaChangeNotify* listener, const tagPROP_ADDR_BF& filter)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->subscribe(listener, filter);
}

bool CNetwork::unsubscribeAll(IUcaChangeNotify* listener)
{
    CTreeLock tree(*this);
    return m_pRoot && m_pRoot->unsubscribeAll(listener);
}

bool CNetwork::isOnline()
{
    CTreeLock tree(*this);
    return m_bOnline;
}

bool CNetwork::goOnline()
{
    CAllLock all(*this);
    if (!m_bRunning)
        return false;
    m_bOnline = true;
    for (IBridge* bridge : listBridgeNodes())
        bridge->connect();
    return true;
}

void CNetwork::goOffline()
{
    CAllLock all(*this);
    m_bOnline = false;
    // Every bridge hears its first notice before any waits for the gap to its second.
    const std::vector<IBridge*> bridges = listBridgeNodes();
    for (IBridge* bridge : bridges)
        bridge->announceDisconnect();
    for (IBridge* bridge : bridges)
        bridge->disconnect();
}

bool CNetwork::newConfig()
{
    CAllLock all(*this);
    if (m_bOnline || !m_pRoot || !m_attachingBridges.empty() || !m_requestingBridges.empty() ||
        !m_synchronising.empty())
        return false;
    return m_pRoot->removeAllNodes();
}

// ---- Meter-data sets ---------------------------------------------------------------------------

void CNetwork::clearMeterSets()
{
    CAllLock all(*this);
    if (!m_pMeterDataService)
        return;
    for (uint32_t set : m_meterSets)
        m_pMeterDataService->deleteSet(set);
    m_meterSets.clear();
}

void CNetwork::createMeterSet(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses,
                              const CSTLVector<PA>& groupAddresses)
{
    CAllLock all(*this);
    if (!m_pMeterDataService)
        return;
    m_pMeterDataService->createSet(handle, addresses, groupAddresses);
    m_meterSets.push_back(handle.setNumber);
}

bool CNetwork::refreshMeterSet(uint32_t setNumber)
{
    // The poll thread never waits behind a long operation: a busy net lock skips the refresh.
    if (!tryLockNet())
        return false;
    const bool refreshed = m_pMeterDataService && m_pMeterDataService->refreshSet(setNumber);
    unlockNet();
    return refreshed;
}

bool CNetwork::setMeterSetWordsRead(uint32_t setNumber, uint32_t words)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->setWordsRead(setNumber, words);
}

bool CNetwork::resetMeterSet(uint32_t setNumber)
{
    // Under the net lock alone, as a refresh: a reset reads no list that the tree or the
    // bridges' processing feed, and its caller (every stop of polling, each view switch online)
    // then does not wait for the service's threads.
    std::lock_guard net(m_netLock);
    return m_pMeterDataService && m_pMeterDataService->resetSet(setNumber);
}

bool CNetwork::deleteMeterSet(uint32_t setNumber)
{
    CAllLock all(*this);
    if (!m_pMeterDataService)
        return false;
    std::erase(m_meterSets, setNumber);
    return m_pMeterDataService->deleteSet(setNumber);
}

bool CNetwork::appendMeterSetGroups(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& groups)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->appendSetGroups(handle, groups);
}

bool CNetwork::appendMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->appendSetAddresses(handle, addresses);
}

bool CNetwork::removeMeterSetGroups(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& groups)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->removeSetGroups(handle, groups);
}

bool CNetwork::removeMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->removeSetAddresses(handle, addresses);
}

bool CNetwork::replaceMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->replaceSetAddresses(handle, addresses);
}

bool CNetwork::editMeterSetAddresses(IMeterDataService::CSetHandle& handle, const CSTLVector<PA>& addresses)
{
    CAllLock all(*this);
    return m_pMeterDataService && m_pMeterDataService->editSetAddresses(handle, addresses);
}
