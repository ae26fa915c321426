// The network service's operations that involve the physical network: configured counterparts
// of physical devices, binding, uploading a bridge from the network, synchronising one node in
// either direction, the bridge search, the bridge's physical devices and meter-data mode.
#include "VorUzu/Network.h"

#include "VorUzu/IDeviceUI.h"
#include "VorUzu/NetworkLocks.h"
#include "VorUzu/PhysicalBridgeP21.h"
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/EthServerNode.h"
#include "VorUzu/comm/SocketBase.h"
#include "VorUzu/model/BridgeUIDValue.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/Root.h"
#include "VorUzu/model/UCDevice.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLVector.h"

#include <algorithm>
#include <charconv>
#include <string>

namespace {

// Serial numbers are shown with eight digits, as the configured records show them.
CSTLString serialText(uint32_t serial)
{
    // The number is formatted as signed, and configuredBridgeIdentities reads it back as signed,
    // so the two must change together. 1234 becomes 00001234, and 4294967295 becomes -0000001.
    // Eight is the least width: 123456789 keeps its nine digits.
    CSTLString text;
    text.format("%08d", static_cast<int>(serial));
    return text;
}

// Gives the four reported model numbers their field names by position. uploadBridgeConfig and
// findBridges both derive the type from the result, so they agree on it.
tagDEV_MODEL_ID modelIdOf(const CBridgeInfo& info)
{
    tagDEV_MODEL_ID model;
    model.platformId = info.m_model[0];
    model.modelNumber = info.m_model[1];
    model.thirdValue = info.m_model[2];
    model.variant = info.m_model[3];
    return model;
}

} // namespace

// Listed, the bridge's node outlives the work that uses it without the tree lock; the entry ends
// under the lock again (several threads may list the same bridge, each once).
class CNetwork::CListedWhileUnlocked {
public:
    // Only stores what it is given: the caller must already have put the node in the list, under
    // the tree lock, before it creates this holder.
    CListedWhileUnlocked(CNetwork& network, std::vector<IBridge*>& list, IBridge* node)
        : m_network(network), m_list(list), m_node(node)
    {
    }
    ~CListedWhileUnlocked()
    {
        // The lock is taken here because the holder's owner has worked without it, and other
        // threads search and change the same list.
        CTreeLock tree(m_network);
        // Takes off a single entry. A bridge listed by two requests stays listed until the second
        // one ends. The entry must still be there, since erasing at the end position is undefined.
        m_list.erase(std::find(m_list.begin(), m_list.end(), m_node));
    }
    // A copy would take off a second entry on its destruction, one that belongs to another thread
    // or doesn't exist.
    CListedWhileUnlocked(const CListedWhileUnlocked&) = delete;
    CListedWhileUnlocked& operator=(const CListedWhileUnlocked&) = delete;

private:
    CNetwork& m_network;
    std::vector<IBridge*>& m_list;
    IBridge* m_node;
};

// Makes a device unbound in the configuration. A device that can bind clears its own identity;
// another common device gets an empty one written to its information block; any other kind stays
// as it is. A copied device needs this so that it doesn't claim the source's physical device,
// while a moved one keeps its identity.
void CNetwork::resetIdentity(IDevice& device)
{
    if (auto* bind = dynamic_cast<CBindingHub::IBind*>(&device))
        bind->clearIdentity();
    else if (auto* common = dynamic_cast<CUCDevice*>(&device))
        common->getCfgInfoBlock().setIdentity(CUniqueID());
}

// The search includes the node at the address, so a bridge's own address gives that bridge, unlike
// getContBridge. It stops below the root: groups and unknown addresses give null.
IBridge* CNetwork::findEnclosingBridge(const PA& address)
{
    if (!m_pRoot)
        return nullptr;
    IUcaContainer* node = m_pRoot->findNode(address);
    while (node && node != m_pRoot.get()) {
        if (auto* bridge = dynamic_cast<IBridge*>(node))
            return bridge;
        node = node->getParent();
    }
    return nullptr;
}

// The form for a single number: it builds the index for this one call. Where several numbers are
// released in a row, associateDevices builds the index once and uses the other overload.
void CNetwork::releaseSerialNumber(const PA& keep, const CSTLString& serial)
{
    if (serial.size() == 0)
        return;
    SerialHolders holders;
    collectSerialHolders(holders);
    releaseSerialNumber(holders, keep, serial);
}

void CNetwork::collectSerialHolders(SerialHolders& holders)
{
    std::vector<IDevice*> devices;
    CCfgDevInfo info;
    for (IBridge* bridge : listBridgeNodes()) {
        m_pRoot->getDeviceNodes(devices, bridge->getNodeAddr());
        for (IDevice* device : devices) {
            device->getDevInfo(info);
            // Only devices that carry a serial number without an identity are of interest. Several
            // may carry the same number, so the index keeps a list for each.
            if (info.m_uniqueID.isEmpty() && info.m_strSerialNo.size() != 0)
                holders[info.m_strSerialNo.c_str()].push_back(device);
        }
    }
}

void CNetwork::releaseSerialNumber(SerialHolders& holders, const PA& keep, const CSTLString& serial)
{
    if (serial.size() == 0)
        return;
    const auto found = holders.find(serial.c_str());
    if (found == holders.end())
        return;
    CCfgDevInfo info;
    for (IDevice* device : found->second) {
        // The device that has just been bound is the rightful holder. With two devices listed
        // under 00000012 and the first one as keep, only the second is reset.
        if (device->getNodeAddr() == keep.nodeAddr())
            continue;
        device->getDevInfo(info);
        // The index may be older than the device's present state, because associateDevices binds
        // and resets further devices after building it. The device is therefore read again before
        // its identity is cleared.
        if (info.m_uniqueID.isEmpty() && info.m_strSerialNo.isEqual(serial))
            resetIdentity(*device);
    }
}

// ---- Configured counterparts and binding ---------------------------------------------------

int CNetwork::addPhysDevice(PA& address, const PA& position, const CUniqueID& identity)
{
    // The result tells how far the operation got. PHYS_REFUSED and PHYS_NOT_CREATED leave no new
    // device, PHYS_NOT_BOUND means that the new one was removed again, and the last two mean
    // success, with a known or an unknown type.
    CAllLock all(*this);
    if (!m_bOnline || !m_pRoot)
        return PHYS_REFUSED;
    IBridge* bridge = nullptr;
    // Zero stands for appending. It stays so when position names a bridge; when it names a device,
    // the new one takes that device's number.
    int devicePosition = 0;
    if (isBridgeAddr(position)) {
        bridge = findBridge(position);
    } else if (isDeviceOfBridge(position, position)) {
        bridge = findParentBridge(position);
        if (IDevice* device = findDevice(position)) {
            CCfgDevInfo info;
            device->getDevInfo(info);
            devicePosition = info.m_nDeviceNumber;
        }
    }
    CPhysDevInfo physical;
    if (!bridge || !bridge->getPhysDevInfo(physical, identity))
        return PHYS_REFUSED;

    // Manufacturer and model must both match, and the first match wins. Without one the device is
    // still added, as the unknown type, so that it can be bound.
    int type = DEVICE_TYPE_NS::E_UNKNOWN_DEVICE;
    bool typed = false;
    std::vector<CGenDevTypeInfo> supported;
    bridge->getSupportedDeviceTypes(supported);
    for (const CGenDevTypeInfo& candidate : supported) {
        if (candidate.m_strManufacturer.isEqual(physical.m_strManufacturer) &&
            candidate.m_strModel.isEqual(physical.m_strModel)) {
            type = candidate.m_devType;
            typed = true;
            break;
        }
    }
    PA created;
    if (!bridge->addDevice(created, type))
        return PHYS_NOT_CREATED;
    // addDevice knows no position, so the device is created first and then moved. The address in
    // created is used on after the move.
    if (devicePosition > 0)
        bridge->moveDevice(created, devicePosition);
    if (!bridge->bindDevice(created, identity)) {
        // An unbound leftover would look like a device the user had configured, so it goes again
        // before the failure is reported.
        bridge->removeDevice(created);
        return PHYS_NOT_BOUND;
    }
    CCfgDevInfo info;
    // The serial number is read after the binding, from the new device itself. Other devices that
    // hold the same number without an identity then give it up.
    findDevice(created)->getDevInfo(info);
    releaseSerialNumber(created, info.m_strSerialNo);
    address = created;
    // Reads the physical device's settings into the new node. Its outcome doesn't alter the
    // result, which speaks of the type alone.
    uploadNode(created, false);
    return typed ? PHYS_TYPED : PHYS_UNKNOWN;
}

bool CNetwork::associateDevice(const PA& device, const CUniqueID& identity)
{
    std::vector<bool> bound;
    associateDevices({{device, identity}}, bound);
    // front is valid even when nothing was bound, because associateDevices sizes the vector to the
    // pairs before its first return.
    return bound.front();
}

void CNetwork::associateDevices(const std::vector<std::pair<PA, CUniqueID>>& pairs, std::vector<bool>& bound)
{
    bound.assign(pairs.size(), false);
    CAllLock all(*this);
    if (!m_pRoot)
        return;
    // One operation: the configuration's change is announced once, after the last pair.
    CCfgChangedHold hold(m_pRoot.get());
    SerialHolders holders;
    bool collected = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        const auto& [device, identity] = pairs[i];
        // The address must lead to a device. Otherwise a bridge's own address would pass, since
        // findEnclosingBridge counts the node itself.
        IBridge* bridge = findDevice(device) ? findEnclosingBridge(device) : nullptr;
        if (!bridge || !bridge->bindDevice(device.nodeAddr(), identity))
            continue;
        // Set as soon as the binding succeeds: an identity without a known serial number still
        // counts as bound, there is just nothing to release. A pair that fails doesn't stop those
        // after it.
        bound[i] = true;
        CDeviceUIDValue value;
        if (!m_pUIDFactory->findDeviceUIDValue(value, identity))
            continue;
        // Building the index visits the devices of the configured bridges, so it is put off until
        // a pair needs it and then done once for all pairs.
        if (!collected) {
            collectSerialHolders(holders);
            collected = true;
        }
        releaseSerialNumber(holders, device, serialText(value.getSerialNumber()));
    }
}

bool CNetwork::canBindPhysDevice(const PA& device, const CUniqueID& identity)
{
    CTreeLock tree(*this);
    IBridge* bridge = findEnclosingBridge(device);
    return bridge && bridge->canBindDevice(device.nodeAddr(), identity);
}

bool CNetwork::disconnectDevice(const PA& device)
{
    CAllLock all(*this);
    IBridge* bridge = findDevice(device) ? findEnclosingBridge(device) : nullptr;
    return bridge && bridge->unbindDevice(device.nodeAddr());
}

// ---- Bridges from the network --------------------------------------------------------------

int CNetwork::uploadBridgeConfig(PA& address, const CPhysBridgeInfo& physical, const CSTLString& password)
{
    CAllLock all(*this);
    if (!m_pRoot)
        return RC_BRIDGE_NOT_ADDED;
    // The type follows from the model identity that the bridge reported when it was found.
    int type = DEVICE_TYPE_NS::E_P21_RBX24E;
    CBridgeUIDValue found;
    // When the factory doesn't know the identity, the type set above stays.
    if (m_pUIDFactory->findBridgeInfo(found, physical.m_uniqueID))
        CDeviceFactory::devTypeFromModel(type, modelIdOf(found.m_info));
    PA created;
    if (!m_pRoot->addBridge(created, type, physical.m_nSubnet))
        return RC_BRIDGE_NOT_ADDED;
    IBridge* bridge = findBridge(created);
    bridge->connect();
    const int result = bridge->attachPhysBridge(physical, password);
    if (result != RC_CONNECTED) {
        // A bridge that can't be attached is taken out again and address stays unwritten, so a
        // failure leaves no half-made bridge in the tree.
        m_pRoot->deleteNode(created);
        return result;
    }
    // Set before the topology is read, because the bridge stays from here on. RC_CONFIG_NOT_READ
    // thus comes with a valid address of an attached bridge.
    address = created;
    return bridge->populateFromTopology() ? RC_CONNECTED : RC_CONFIG_NOT_READ;
}

bool CNetwork::isAttaching(const IBridge* bridge) const
{
    return std::find(m_attachingBridges.begin(), m_attachingBridges.end(), bridge) != m_attachingBridges.end();
}

// The bridges in these two lists are worked on without the tree lock. The lists themselves change
// under it, so the caller must hold it. Null is never listed and gives false.
bool CNetwork::isInUseUnlocked(const IBridge* bridge) const
{
    return isAttaching(bridge) ||
           std::find(m_requestingBridges.begin(), m_requestingBridges.end(), bridge) != m_requestingBridges.end();
}

int CNetwork::connectBridge(const PA& bridge, const CPhysBridgeInfo& physical, const CSTLString& password)
{
    IBridge* node = nullptr;
    {
        // Finding, testing and listing the bridge happen under one hold of the lock, so no removal
        // can slip in between. A second attach is refused, and so is one during a synchronisation,
        // as synchronizeNode refuses an attaching bridge in turn.
        CTreeLock tree(*this);
        node = findBridge(bridge);
        if (!node || isAttaching(node) || isSynchronising(node))
            return IBridge::ATTACH_FAILED;
        m_attachingBridges.push_back(node);
    }
    // Listed as attaching, the node outlives the attach: removing it is refused meanwhile.
    const CListedWhileUnlocked listed{*this, m_attachingBridges, node};
    return node->attachPhysBridge(physical, password);
}

int CNetwork::setPhysBridgePassword(const CPhysBridgeInfo& bridge, const CSTLString& current,
                                    const CSTLString& newPassword)
{
    // A bridge of the running network is not reconfigured behind its connection's back.
    if (isOnline())
        return RC_BUSY_ONLINE;
    CAllLock all(*this);
    if (!m_pEthServer)
        return CPhysicalBridgeP21::RESULT_FAILED;
    // Built from the given information for this one call, so the bridge need not be part of the
    // configuration.
    CPhysicalBridgeP21 physical(bridge, m_pEthServer.get());
    return physical.setSecurityPassword(current, newPassword);
}

bool CNetwork::getBridgeUID(CUniqueID& identity, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    if (!node)
        return false;
    CCfgBridgeInfo info;
    node->getCfgBridgeInfo(info);
    identity = info.m_uniqueID;
    return true;
}

// Takes no lock: findBridges calls it while holding the tree lock.
std::vector<uint32_t> CNetwork::configuredBridgeIdentities()
{
    std::vector<uint32_t> identities;
    for (IBridge* bridge : listBridgeNodes()) {
        CCfgBridgeInfo info;
        bridge->getCfgBridgeInfo(info);
        // The serial number is the identity's text (serialText), signed as it was written.
        const std::string text = info.m_strSerialNo.c_str();
        int32_t identity = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), identity);
        // The whole text must be a number that fits. An empty text, 12a and 9999999999 are left
        // out, while -0000001 is read as -1 and becomes 4294967295 again.
        if (!text.empty() && error == std::errc() && end == text.data() + text.size())
            identities.push_back(static_cast<uint32_t>(identity));
    }
    return identities;
}

bool CNetwork::findBridges(std::vector<CPhysBridgeInfo>& bridges)
{
    // The query takes up to seconds: it runs without the tree lock, so the service loop and
    // the readers go on meanwhile. The Ethernet server serialises its nodes itself.
    CEthServer* server = nullptr;
    std::vector<uint32_t> expected;
    {
        CTreeLock tree(*this);
        server = m_pEthServer.get();
        // A copy made under the lock, so the query that follows needs nothing from the tree.
        expected = configuredBridgeIdentities();
    }
    if (!server)
        return false;
    std::vector<CBridgeInfo> answers;
    {
        // Declared before the query that points to it, so it is destroyed after it. The block ends
        // both before the tree lock is taken again.
        CSSODummy owner;
        CEthServerNode query(&owner, server);
        query.expectIdentities(std::move(expected));
        const bool queried = query.queryForBridges(answers);
        // Stored before the outcome is tested, so the count is also current after a failed query.
        // The tree lock is not held here, hence the atomic store.
        m_nRefusedBridgeAnswers.store(query.getRefusedAnswers(), std::memory_order_release);
        if (!queried)
            return false;
    }

    // Identities are handed out under the tree lock, which serialises the identity factory.
    CTreeLock tree(*this);
    if (!m_pUIDFactory || !m_pDeviceFactory)
        return false;
    // The caller's list is emptied only once nothing can refuse any more; each false answer above
    // leaves it as it was.
    bridges.clear();
    for (const CBridgeInfo& answer : answers) {
        CPhysBridgeInfo bridge;
        bridge.m_uniqueID = m_pUIDFactory->getBridgeUID(CBridgeUIDValue(answer));
        bridge.m_strSerialNo = serialText(answer.m_identity);
        bridge.m_strIPAddress = CSTLString(CSocketBase::IpToString(answer.m_ipAddress).c_str());
        bridge.m_nSubnet = static_cast<int32_t>(answer.m_subnet);
        bridge.m_strExtra = answer.m_name;
        bridge.m_nDeviceCount = answer.m_deviceCount;
        bridge.m_bVersionCompatible = answer.m_bVersionCompatible;
        bridge.m_strVersion = answer.m_version;
        bridge.m_bVersionMark = answer.m_bVersionMark;
        bridge.m_bProtected = answer.m_bProtected;
        std::string others;
        // The separator goes before each address but the first: one address stands alone, two are
        // joined by a comma and a space, and none gives an empty text.
        for (uint32_t address : answer.m_otherAddresses)
            others += (others.empty() ? "" : ", ") + CSocketBase::IpToString(address);
        bridge.m_strOtherAddresses = CSTLString(others.c_str());
        bridge.m_nAddressCount = answer.m_addressCount;
        bridge.m_bMoreAddresses = answer.m_bMoreAddresses;
        const tagDEV_MODEL_ID model = modelIdOf(answer);
        int type = 0;
        CDeviceFactory::devTypeFromModel(type, model);
        CGenDevTypeInfo typeInfo;
        m_pDeviceFactory->getTypeInfo(typeInfo, type);
        bridge.m_strManufacturer = typeInfo.m_strManufacturer;
        bridge.m_strModel = typeInfo.m_strModel;
        // Support is judged by the reported model itself and not by the type derived from it.
        bridge.m_bSupported = m_pDeviceFactory->isSupported(model);
        bridges.push_back(bridge);
    }
    return true;
}

bool CNetwork::getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    return node && node->getPhysDevices(devices);
}

bool CNetwork::getPhysDevInfo(CPhysDevInfo& info, const CUniqueID& identity, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    return node && node->getPhysDevInfo(info, identity);
}

bool CNetwork::setMeterDataMode(const PA& bridge, int mode)
{
    IBridge* node = nullptr;
    {
        CTreeLock tree(*this);
        node = findBridge(bridge);
        if (!node)
            return false;
        // Unlike connectBridge, this doesn't refuse a bridge that is listed already. Two threads
        // may request at once; each adds an entry and takes one off.
        m_requestingBridges.push_back(node);
    }
    // The bridge's answer takes a round trip, more while the bridge's executer finishes a
    // session: the views and the service's threads read the tree meanwhile. Listed as
    // requesting, the node outlives the request: removing it is refused meanwhile.
    const CListedWhileUnlocked listed{*this, m_requestingBridges, node};
    return node->setMeterDataMode(mode);
}

bool CNetwork::getMeterDataMode(int& mode, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    return node && node->getMeterDataMode(mode);
}

bool CNetwork::getBridgeRefusals(CBridgeRefusals& refusals, const PA& bridge)
{
    CTreeLock tree(*this);
    IBridge* node = findBridge(bridge);
    // Null covers both an unknown bridge and a bridge without an executer.
    CCmdExecuter* executer = node ? node->getCmdExecuter() : nullptr;
    if (!executer)
        return false;
    refusals = executer->getRefusals();
    return true;
}

// ---- Synchronising one node ----------------------------------------------------------------

bool CNetwork::synchronizeNode(const PA& address, bool download, bool flag)
{
    CTreeLock tree(*this);
    IBridge* enclosing = findEnclosingBridge(address);
    // An attaching bridge has no settled connection to synchronise over yet.
    if (isAttaching(enclosing))
        return false;
    if (isDeviceOfBridge(address, address)) {
        IDevice* device = findDevice(address);
        // Compares devices and not bridges, so two devices of one bridge may be synchronised by
        // two threads.
        const auto sameDevice = [device](const CSynchronising& entry) { return entry.device == device; };
        // The same device from a second thread would run its modules twice at once.
        if (!device || std::any_of(m_synchronising.begin(), m_synchronising.end(), sameDevice))
            return false;
        // Listed, the device outlives the waits for its replies, and this thread may leave the
        // tree lock during them (leaveTreeForReply). The list ends under the lock again.
        m_synchronising.push_back({device, enclosing, std::this_thread::get_id()});
        // Removes the entry on each way out, a thrown exception included. It is destroyed before
        // the tree lock declared above it, so the list changes while the lock is held. The test
        // above allows one entry per device, so erasing by device takes off just this one.
        struct CSynchronisingEnd {
            std::vector<CSynchronising>& list;
            const IDevice* device;
            ~CSynchronisingEnd()
            {
                std::erase_if(list, [this](const CSynchronising& entry) { return entry.device == device; });
            }
        } end{m_synchronising, device};
        return device->synchronize(download, flag);
    }
    if (isBridgeAddr(address)) {
        // A whole bridge is synchronised under all the locks and is not listed. leaveTreeForReply
        // therefore finds no entry for it, and the tree lock is kept throughout.
        CAllLock all(*this);
        IBridge* bridge = findBridge(address);
        return bridge && bridge->synchronize(download, flag);
    }
    // Other addresses, such as a channel's, can't be synchronised on their own.
    return false;
}

bool CNetwork::isSynchronising(const IBridge* bridge) const
{
    return bridge && std::any_of(m_synchronising.begin(), m_synchronising.end(),
                                 [bridge](const CSynchronising& entry) { return entry.bridge == bridge; });
}

// Accepts the address of the bridge or of a node below it. One synchronising device makes the
// whole bridge busy, so its neighbours can't be removed or renumbered meanwhile. Callers hold the
// locks, since the lists are read here.
bool CNetwork::isBridgeBusy(const PA& address)
{
    const IBridge* bridge = findEnclosingBridge(address);
    return isInUseUnlocked(bridge) || isSynchronising(bridge);
}

bool CNetwork::leaveTreeForReply()
{
    // Called under the tree lock, which lists the synchronisations; on any other thread the
    // lock stays with its caller.
    const std::thread::id self = std::this_thread::get_id();
    if (std::none_of(m_synchronising.begin(), m_synchronising.end(),
                     [self](const CSynchronising& entry) { return entry.thread == self; }))
        return false;
    // Gives up the lock that synchronizeNode took on this thread. After true the caller must call
    // reenterTreeAfterReply before it touches the tree again; after false it must not, or the lock
    // would be taken once too often.
    unlock();
    return true;
}

void CNetwork::reenterTreeAfterReply()
{
    // The tree may have changed during the wait. What is sure to remain is the listed device and
    // its bridge, because removing them is refused while the entry stands.
    lock();
}

bool CNetwork::uploadNode(const PA& address, bool flag)
{
    // False selects the direction from the physical device into the configuration; downloadNode
    // passes true for the way back.
    return synchronizeNode(address, false, flag);
}

bool CNetwork::downloadNode(const PA& address, bool flag)
{
    return synchronizeNode(address, true, flag);
}

IDeviceUI* CNetwork::getDeviceUI(const PA& address)
{
    CTreeLock tree(*this);
    // The result is the tree's own node seen through another interface, so the caller doesn't own
    // it and must not delete it. A node without that interface gives null.
    return m_pRoot ? dynamic_cast<IDeviceUI*>(m_pRoot->findNode(address)) : nullptr;
}
