/*
 * Answers the physical side of the network from values the test sets, and passes configuration
 * work on to the tree network. A successful connect is remembered by node address, and
 * getBridgeInfo later lays the found bridge's identity over the tree's data. Uploads and device
 * changes add real nodes to the tree. Separate mutexes guard the connected bridges, the search
 * state and the meter requests; the scripted maps and the other call records have no lock.
 */
#include "tests/app/support/ScriptedNetwork.h"

#include <algorithm>
#include <chrono>

#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "core/STLVector.h"

namespace apptest {

namespace {
constexpr int kConnected = 18;
constexpr int kPasswordSet = 1;
// Limits both a held search and the wait for meter requests.
constexpr auto kLongestWait = std::chrono::seconds(10);

// With results {2: 5} and otherwise 18, subnet 2 gives 5 and subnet 1 gives 18.
int resultFor(const std::map<int, int>& results, int subnet, int otherwise)
{
    const auto found = results.find(subnet);
    return found != results.end() ? found->second : otherwise;
}
} // namespace

// Subnet 3 gets the serial number "00500003" and the identity 1003, so different subnets stay
// distinguishable.
CPhysBridgeInfo ScriptedNetwork::found(int subnet, const std::string& ip, bool compatible)
{
    CPhysBridgeInfo bridge;
    bridge.m_nSubnet = subnet;
    bridge.m_strIPAddress = ip.c_str();
    bridge.m_bVersionCompatible = compatible;
    bridge.m_bSupported = true;
    bridge.m_strVersion = "1.02";
    bridge.m_nDeviceCount = 2;
    bridge.m_strSerialNo.format("%08d", 500000 + subnet);
    bridge.m_uniqueID = CUniqueID(static_cast<uint32_t>(1000 + subnet));
    return bridge;
}

bool ScriptedNetwork::findBridges(std::vector<CPhysBridgeInfo>& bridges)
{
    std::unique_lock lock(m_searchLock);
    // Counted before the wait, so a held search is already seen as running.
    ++m_searchesRunning;
    m_mostSearchesAtOnce = std::max(m_mostSearchesAtOnce, m_searchesRunning);
    // Waiting gives up the mutex, so other searches can enter and raise the peak, and the test can
    // read the counters or release the hold.
    m_searchReleased.wait_for(lock, kLongestWait, [this] { return !m_searchesHeld; });
    --m_searchesRunning;
    // A failed search leaves the caller's list untouched.
    if (!searchSucceeds)
        return false;
    bridges = bridgesOnNetwork;
    return true;
}

void ScriptedNetwork::holdSearches()
{
    std::lock_guard lock(m_searchLock);
    m_searchesHeld = true;
}

void ScriptedNetwork::releaseSearches()
{
    {
        // The flag changes under the mutex so that a search about to sleep cannot miss the
        // release. The block ends before the notification, so woken searches do not run into a
        // lock still held here.
        std::lock_guard lock(m_searchLock);
        m_searchesHeld = false;
    }
    m_searchReleased.notify_all();
}

bool ScriptedNetwork::setMeterDataMode(const PA& bridge, int /*mode*/)
{
    {
        // The request is stored before waiters are notified, so a woken waiter finds it in the
        // count.
        std::lock_guard lock(m_meterModeLock);
        m_meterModeRequests.push_back(bridge.raw);
    }
    m_meterModeAsked.notify_all();
    return true;
}

std::vector<uint32_t> ScriptedNetwork::meterModeRequests()
{
    // Returns a copy made under the lock, since the poll thread may add requests while the test
    // reads.
    std::lock_guard lock(m_meterModeLock);
    return m_meterModeRequests;
}

void ScriptedNetwork::forgetMeterModeRequests()
{
    std::lock_guard lock(m_meterModeLock);
    m_meterModeRequests.clear();
}

bool ScriptedNetwork::waitForMeterModeRequests(std::size_t count)
{
    std::unique_lock lock(m_meterModeLock);
    // The condition is checked before sleeping, so requests made earlier count too, back to the
    // last forgetMeterModeRequests. With two recorded, a wait for two returns at once.
    return m_meterModeAsked.wait_for(lock, kLongestWait, [&] { return m_meterModeRequests.size() >= count; });
}

int ScriptedNetwork::searchesRunning()
{
    std::lock_guard lock(m_searchLock);
    return m_searchesRunning;
}

int ScriptedNetwork::mostSearchesAtOnce()
{
    std::lock_guard lock(m_searchLock);
    return m_mostSearchesAtOnce;
}

int ScriptedNetwork::connectBridge(const PA& bridge, const CPhysBridgeInfo& found, const CSTLString& password)
{
    // The hook runs before the call is recorded, before its result is looked up and without m_lock
    // held. It can still change the answer to this connect, and it may call getBridgeInfo without
    // deadlock.
    if (beforeConnect)
        beforeConnect(bridge);
    connects.push_back({bridge.raw, found.m_nSubnet, found.m_strIPAddress.c_str(), password.c_str(), ""});
    const int result = resultFor(connectResults, found.m_nSubnet, kConnected);
    // Other results are recorded as calls but leave the remembered bridge as it was; a new
    // successful connect replaces it.
    if (result == kConnected) {
        std::lock_guard lock(m_lock);
        m_connected[bridge.nodeAddr().raw] = found;
    }
    return result;
}

bool ScriptedNetwork::getBridgeInfo(CCfgBridgeInfo& info, const PA& bridge)
{
    // The tree has to know the bridge first. The subnet and other fields it fills in stay as
    // configured; just the three below come from the connected bridge.
    if (!TreeNetwork::getBridgeInfo(info, bridge))
        return false;
    std::lock_guard lock(m_lock);
    if (const auto connected = m_connected.find(bridge.nodeAddr().raw); connected != m_connected.end()) {
        info.m_strSerialNo = connected->second.m_strSerialNo;
        info.m_strIPAddress = connected->second.m_strIPAddress;
        info.m_uniqueID = connected->second.m_uniqueID;
    }
    return true;
}

int ScriptedNetwork::uploadBridgeConfig(PA& address, const CPhysBridgeInfo& found, const CSTLString& password)
{
    // The bridge field is 0 because the upload has no configured address yet; address is an
    // output.
    configUploads.push_back({0, found.m_nSubnet, found.m_strIPAddress.c_str(), password.c_str(), ""});
    const int result = resultFor(uploadResults, found.m_nSubnet, kConnected);
    if (result == kConnected)
        ScriptedNetwork::addBridge(address, BRIDGE_TYPE, found.m_nSubnet);
    return result;
}

int ScriptedNetwork::setPhysBridgePassword(const CPhysBridgeInfo& found, const CSTLString& current,
                                           const CSTLString& newPassword)
{
    // The new password goes into password and the current one into oldPassword, the reverse of the
    // parameter order.
    passwordChanges.push_back({0, found.m_nSubnet, found.m_strIPAddress.c_str(), newPassword.c_str(), current.c_str()});
    return resultFor(passwordResults, found.m_nSubnet, kPasswordSet);
}

bool ScriptedNetwork::getPhysDevices(std::vector<CPhysDevInfo>& devices, const PA& bridge)
{
    const auto found = foundDevices.find(bridge.raw);
    // A bridge without an entry fails, while an entry with an empty list succeeds with no devices.
    if (found == foundDevices.end())
        return false;
    devices = found->second;
    return true;
}

bool ScriptedNetwork::associateDevice(const PA& device, const CUniqueID& physical)
{
    // The pair is just recorded; the configuration tree is not changed.
    associations.emplace_back(device.raw, physical.getValue());
    return true;
}

bool ScriptedNetwork::canBindPhysDevice(const PA&, const CUniqueID&) { return true; }

bool ScriptedNetwork::getProperty(const PA& address, int& value)
{
    // Other properties go straight to the tree. The hook comes before the lookup, so it can set
    // the state that this same read returns.
    if (address.propIndex() == I_CONN_STATE) {
        if (beforeStateRead)
            beforeStateRead(address.nodeAddr());
        const auto state = connectionStates.find(address.nodeAddr().raw);
        if (state != connectionStates.end()) {
            value = state->second;
            return true;
        }
    }
    return TreeNetwork::getProperty(address, value);
}

// Direction 0 in the records is an upload and 1 a download; the flag has no influence.
bool ScriptedNetwork::uploadNode(const PA& address, bool) { return synchronise(address, 0); }

bool ScriptedNetwork::downloadNode(const PA& address, bool) { return synchronise(address, 1); }

bool ScriptedNetwork::synchronise(const PA& address, int direction)
{
    // The hook runs before the result is looked up, so it can decide this node's outcome. Failed
    // synchronisations are recorded as well.
    if (beforeSync)
        beforeSync(address);
    syncs.emplace_back(address.raw, direction);
    const auto result = syncResults.find(address.raw);
    return result == syncResults.end() || result->second;
}

bool ScriptedNetwork::addBridge(PA& address, const int& type, int subnet)
{
    CSTLVector<PA> bridges;
    getBridges(bridges, PA_ROOT);
    for (int32_t i = 0; i < bridges.size(); ++i) {
        CCfgBridgeInfo info;
        // Asks the tree directly, which avoids the overlay and m_lock. With bridges on subnets 1
        // and 2, another 2 is refused and 3 is passed on to the tree.
        if (TreeNetwork::getBridgeInfo(info, bridges[i]) && info.m_nSubnet == subnet)
            return false;
    }
    return TreeNetwork::addBridge(address, type, subnet);
}

bool ScriptedNetwork::getBridgeTypes(std::vector<CGenDevTypeInfo>& types)
{
    CGenDevTypeInfo bridge;
    bridge.m_devType = BRIDGE_TYPE;
    bridge.m_strModel = "RBX-24E";
    types = {bridge};
    return true;
}

bool ScriptedNetwork::getDevTypes(std::vector<CGenDevTypeInfo>& types)
{
    CGenDevTypeInfo amp;
    amp.m_devType = AMP_TYPE;
    amp.m_strModel = "P34 8-channel";
    // Copied so that the two types differ just in type number and model name.
    CGenDevTypeInfo other = amp;
    other.m_devType = OTHER_AMP_TYPE;
    other.m_strModel = "P34 other";
    types = {amp, other};
    return true;
}

bool ScriptedNetwork::getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type)
{
    if (type != BRIDGE_TYPE)
        return false;
    info.m_devType = BRIDGE_TYPE;
    info.m_nDeviceLimit = deviceLimit;
    return true;
}

bool ScriptedNetwork::getParent(PA& parent, const PA& address)
{
    // The parent is written even when the answer is false, which means that the address has no
    // bridge number.
    parent = PA(address.raw & PA::BRIDGE_MASK);
    return address.bridge() != 0;
}

bool ScriptedNetwork::changeDevices(const char* kind, uint32_t typeOrSource, PA& address, int type, const PA& target)
{
    // Recorded before success is decided, so refused changes appear too; a refusal skips addDevice
    // and leaves the tree alone. The mask reduces a target device to its bridge, so callers may
    // pass either.
    deviceChanges.push_back({kind, typeOrSource, target.raw});
    return deviceChangesSucceed && addDevice(address, type, PA(target.raw & PA::BRIDGE_MASK));
}

bool ScriptedNetwork::insertDevice(PA& address, const int& type, const PA& device)
{
    return changeDevices("insert", static_cast<uint32_t>(type), address, type, device);
}

bool ScriptedNetwork::replaceDevice(PA& address, const int& type, const PA& device)
{
    return changeDevices("replace", static_cast<uint32_t>(type), address, type, device);
}

bool ScriptedNetwork::addDeviceCopy(PA& address, const PA& bridge, const PA& source)
{
    // The record holds the source's address where insert and replace hold a type; the new device
    // is an AMP_TYPE whatever the source is.
    return changeDevices("copy", source.raw, address, AMP_TYPE, bridge);
}

} // namespace apptest
