/*
 * Keeps the devices of one subnet in gapless number order while they are added, inserted,
 * replaced, moved and removed, and passes subnet state down to them. Insert and replace check
 * first, create the device through the process-wide factory, make room by shifting the other
 * numbers, then register and label it through installDevice. No device list is cached, so the
 * methods ask the root again and need the bridge to be in the tree. Mute and power changes arrive
 * in propertyChanged and go down to channels and devices, while the solo state comes from the
 * root.
 */
#include "VorUzu/model/UCBridgeP21.h"

#include <climits>

#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/ModelTable.h"
#include "VorUzu/model/SubSysServices.h"
#include "core/KeyStrings.h"
#include "core/STLVector.h"

// Each property gets this bridge as its owner here but joins the node only in onRegistered. The
// true flag on the solo-active and connection-state values marks them read-only for the tree.
CUCBridgeP21::CUCBridgeP21(const CBridgeTypeInfo& type, int subnet)
    : m_status1(I_BRIDGE_STATUS_1, false, false, this),
      m_status2(I_BRIDGE_STATUS_2, false, false, this),
      m_status3(I_BRIDGE_STATUS_3, false, false, this),
      m_power(I_BRIDGE_POWER, false, false, this),
      m_soloActive(I_SOLO_ACTIVE, false, true, this),
      m_subnetMute(I_SUBNET_MUTE_IND, false, false, this),
      m_subnetAllMute(I_SUBNET_MUTE_ALL, false, false, this),
      m_connState(I_CONN_STATE, 0, true, this),
      m_counter(I_BRIDGE_COUNTER, 0, false, this),
      m_infoBlock(this, type, subnet),
      m_label(I_CANVAS_LABEL, this, "", false)
{
}

CUCBridgeP21::~CUCBridgeP21() = default;

bool CUCBridgeP21::subnetLetters(int subnet, IString& letters)
{
    // A refused number leaves letters untouched. The last name is 702, since 26 single letters and
    // 26 * 26 pairs make 702.
    if (subnet < 0 || subnet > NUM_LETTER_NAMES)
        return false;
    if (subnet == 0) {
        letters.assign("@");
    } else if (subnet <= NUM_LETTERS) {
        letters.assignChar(static_cast<char>('A' + subnet - 1));
    } else {
        // The first letter counts from A = 1, the second from A = 0.
        letters.assignChar(static_cast<char>('A' + (subnet - 1) / NUM_LETTERS - 1));
        // Subnet 53 gives 52 / 26 = 2, so B, and 52 % 26 = 0, so A: "BA". Subnet 52 gives 51 / 26
        // = 1 and 51 % 26 = 25: "AZ".
        letters.appendChar(static_cast<char>('A' + (subnet - 1) % NUM_LETTERS));
    }
    return true;
}

bool CUCBridgeP21::deviceLabel(int n, IString& label)
{
    CSTLString letters;
    if (!subnetLetters(m_infoBlock.getInfo().m_nSubnet, letters))
        return false;
    // Device 3 on subnet 53 becomes "BA3".
    label.format("%s%d", letters.c_str(), n);
    return true;
}

std::vector<tagPROP_ADDR_BF> CUCBridgeP21::deviceAddresses()
{
    // The result is a copy, so a caller may remove devices while walking it. It is also empty when
    // the root is missing or gives no list, which a caller cannot tell from a subnet without
    // devices.
    std::vector<tagPROP_ADDR_BF> result;
    IRoot* root = getRoot();
    CSTLVector<tagPROP_ADDR_BF> list;
    if (!root || getNodeAddr() == PA_NONE || !root->getDevices(list, getNodeAddr()))
        return result;
    result.reserve(static_cast<size_t>(list.size()));
    for (int32_t i = 0; i < list.size(); ++i)
        result.push_back(list[i]);
    return result;
}

IDevice* CUCBridgeP21::ownDevice(const tagPROP_ADDR_BF& address)
{
    IRoot* root = getRoot();
    if (!root)
        return nullptr;
    auto* device = dynamic_cast<IDevice*>(root->findNode(address));
    // A device of another bridge is no position on this one.
    if (!device || device->getParent() != this)
        return nullptr;
    return device;
}

int CUCBridgeP21::deviceNumber(IDevice& device)
{
    // The number has to come from the device itself: the root's lists are in address order, which
    // says nothing about positions.
    CCfgDevInfo info;
    device.getDevInfo(info);
    return info.m_nDeviceNumber;
}

void CUCBridgeP21::shiftNumbers(int from, int to, int delta, const IDevice* except)
{
    IRoot* root = getRoot();
    if (!root)
        return;
    // Each device is read and written once, so the walk order does not matter, although two
    // devices may share a number until the loop ends. Both bounds are inclusive, and INT_MAX as
    // the upper one means up to the last device.
    for (const tagPROP_ADDR_BF& address : deviceAddresses()) {
        auto* device = dynamic_cast<IDevice*>(root->findNode(address));
        if (!device || device == except)
            continue;
        const int number = deviceNumber(*device);
        if (number >= from && number <= to)
            device->setDeviceNumber(number + delta);
    }
}

bool CUCBridgeP21::isFull()
{
    // Asks the root directly instead of using deviceAddresses, whose empty result would make a
    // failed query look like free room. A count equal to the limit is already full.
    IRoot* root = getRoot();
    CSTLVector<tagPROP_ADDR_BF> list;
    if (!root || getNodeAddr() == PA_NONE || !root->getDevices(list, getNodeAddr()))
        return true;
    return static_cast<uint32_t>(list.size()) >= m_infoBlock.getInfo().m_nDeviceLimit;
}

IDevice* CUCBridgeP21::createDevice(const int& type, int n)
{
    // The label is worked out before anything is created: a subnet that cannot be lettered
    // must not leave a device behind.
    CSTLString label;
    IDeviceFactory* factory = getDeviceFactory();
    if (!factory || !deviceLabel(n, label))
        return nullptr;
    // The caller owns the new device until it hands it to installDevice. The label above serves
    // only as a check; installDevice works it out again.
    return factory->createDevice(type, n);
}

bool CUCBridgeP21::installDevice(IDevice* device, int n, tagPROP_ADDR_BF& address)
{
    // Takes over the device: after a false result it is deleted and the caller must not touch it.
    // The caller must have freed number n beforehand, because no other device is renumbered here.
    IRoot* root = getRoot();
    CSTLString label;
    if (!root || !deviceLabel(n, label) || !root->registerDevice(this, device)) {
        delete device;
        return false;
    }
    // The address is valid only from here on, because registration gives it.
    address = device->getNodeAddr();
    device->setProperty(I_CANVAS_LABEL, static_cast<const IString&>(label));

    // forwardSubnetMute runs only on a change, so a device that arrives while a mute is on must be
    // given it here. Otherwise the later switch-off would reach channels that never counted the
    // switch-on.
    const bool allMute = m_subnetAllMute.getValue();
    const bool mute = m_subnetMute.getValue();
    CSTLVector<tagPROP_ADDR_BF> channels;
    if (device->getChannelAddresses(channels)) {
        // Each of the two subnet mutes that is on counts once in the channel's subnet count.
        for (int32_t i = 0; i < channels.size(); ++i) {
            IUcaContainer* channel = root->findNode(channels[i]);
            if (!channel)
                continue;
            CSTLString name;
            // The first channel of device BA3 is labelled "BA3:A", the second "BA3:B".
            name.format("%s:%c", label.c_str(), static_cast<char>('A' + i));
            channel->setProperty(I_CANVAS_LABEL, static_cast<const IString&>(name));
            if (allMute)
                channel->setProperty(I_MUTE_SUBNET_SUM, true);
            if (mute)
                channel->setProperty(I_MUTE_SUBNET_SUM, true);
        }
    }
    return true;
}

bool CUCBridgeP21::addDevice(tagPROP_ADDR_BF& address, const int& type)
{
    // With three devices the new one gets number 4. The limit is checked in addDeviceAt.
    return addDeviceAt(address, type, static_cast<int>(deviceAddresses().size()) + 1);
}

bool CUCBridgeP21::addDeviceAt(tagPROP_ADDR_BF& address, const int& type, int n)
{
    // Numbers run 1..count without gaps, so a new device takes one of 1..count + 1.
    if (isFull() || n < 1 || n > static_cast<int>(deviceAddresses().size()) + 1)
        return false;
    IDevice* device = createDevice(type, n);
    return device && installDevice(device, n, address);
}

bool CUCBridgeP21::insertDevice(tagPROP_ADDR_BF& address, const int& type, const tagPROP_ADDR_BF& position)
{
    IDeviceFactory* factory = getDeviceFactory();
    CDeviceTypeInfo info;
    // The type information itself is not used; the look-up only refuses a type the factory does
    // not know.
    if (!factory || !factory->getDeviceTypeInfo(info, type) || isFull())
        return false;
    IDevice* current = ownDevice(position);
    if (!current)
        return false;
    const int p = deviceNumber(*current);
    // Created before the numbers move, so a refused creation changes nothing.
    IDevice* device = createDevice(type, p);
    if (!device)
        return false;
    // The new device is not registered yet, so the shift does not touch it. Inserting at 2 among
    // 1, 2, 3 turns 2 and 3 into 3 and 4, and the new device takes 2.
    shiftNumbers(p, INT_MAX, 1);
    if (installDevice(device, p, address))
        return true;
    // installDevice has already deleted the new device, so only the shift is undone: 3 and 4
    // become 2 and 3 again.
    shiftNumbers(p + 1, INT_MAX, -1);
    return false;
}

bool CUCBridgeP21::replaceDevice(tagPROP_ADDR_BF& address, const int& type, const tagPROP_ADDR_BF& old)
{
    // No device limit: one device leaves before one comes.
    IDeviceFactory* factory = getDeviceFactory();
    CDeviceTypeInfo info;
    if (!factory || !factory->getDeviceTypeInfo(info, type))
        return false;
    IDevice* current = ownDevice(old);
    if (!current)
        return false;
    const int p = deviceNumber(*current);
    // The new device exists before the old one goes: a refused creation keeps the old device.
    IDevice* device = createDevice(type, p);
    if (!device)
        return false;
    // The new device is not in the tree yet, so when the old one refuses to leave it must be
    // deleted here.
    if (!removeDevice(old)) {
        delete device;
        return false;
    }
    // removeDevice has just closed the gap, so it is opened again. Replacing 2 among 1, 2, 3 first
    // turns 3 into 2, then back into 3, and the new device takes 2.
    shiftNumbers(p, INT_MAX, 1);
    if (installDevice(device, p, address))
        return true;
    // The old device is gone by now; closing the gap keeps the remaining numbers running from 1 to
    // count.
    shiftNumbers(p + 1, INT_MAX, -1);
    return false;
}

bool CUCBridgeP21::moveDevice(const tagPROP_ADDR_BF& address, int n)
{
    IDevice* device = ownDevice(address);
    if (!device || n < 1 || n > static_cast<int>(deviceAddresses().size()))
        return false;
    const int o = deviceNumber(*device);
    // Moving 2 to 4 turns 3 and 4 into 2 and 3; moving 4 to 2 turns 2 and 3 into 3 and 4. The
    // device's own number is written last, and an equal n shifts nothing.
    if (o < n)
        shiftNumbers(o + 1, n, -1, device);
    else if (n < o)
        shiftNumbers(n, o - 1, 1, device);
    device->setDeviceNumber(n);
    return true;
}

bool CUCBridgeP21::removeDevice(const tagPROP_ADDR_BF& address)
{
    IDevice* device = ownDevice(address);
    // A device that refuses to leave the tree stays alive and keeps its number.
    if (!device || !device->removeFromTree())
        return false;
    // Read before the delete. The shift must come after the removal, when the root no longer lists
    // this device.
    const int p = deviceNumber(*device);
    delete device;
    shiftNumbers(p + 1, INT_MAX, -1);
    return true;
}

bool CUCBridgeP21::removeAllDevices()
{
    bool all = true;
    // The call stands left of &&, so one failed removal does not stop the others from being tried.
    for (const tagPROP_ADDR_BF& address : deviceAddresses())
        all = removeDevice(address) && all;
    return all;
}

void CUCBridgeP21::getCfgBridgeInfo(CCfgBridgeInfo& info)
{
    info = m_infoBlock.getInfo();
}

bool CUCBridgeP21::getSupportedDeviceTypes(std::vector<CGenDevTypeInfo>& types)
{
    IDeviceFactory* factory = getDeviceFactory();
    if (!factory)
        return false;
    // The bridge's own device type value selects the list. True means only that there was a
    // factory to ask.
    factory->getDeviceTypes(types, m_infoBlock.getInfo().m_devType);
    return true;
}

void CUCBridgeP21::forwardSubnetMute(bool mute)
{
    IRoot* root = getRoot();
    if (!root)
        return;
    for (const tagPROP_ADDR_BF& device : deviceAddresses()) {
        CSTLVector<tagPROP_ADDR_BF> channels;
        root->getChannels(channels, device);
        for (int32_t i = 0; i < channels.size(); ++i) {
            if (IUcaContainer* channel = root->findNode(channels[i]))
                channel->setProperty(I_MUTE_SUBNET_SUM, mute);
        }
    }
}

void CUCBridgeP21::forwardPower(bool on)
{
    IRoot* root = getRoot();
    if (!root)
        return;
    for (const tagPROP_ADDR_BF& address : deviceAddresses()) {
        if (IUcaContainer* device = root->findNode(address))
            device->setProperty(I_DESIRED_PWR_ON, on);
    }
}

void CUCBridgeP21::propertyChanged(int index)
{
    // Only real changes of 13 and 14 arrive here, so a channel's subnet count stays equal to
    // the number of the two that are on.
    if (index == I_SUBNET_MUTE_IND)
        forwardSubnetMute(m_subnetMute.getValue());
    else if (index == I_SUBNET_MUTE_ALL)
        forwardSubnetMute(m_subnetAllMute.getValue());
    else if (index == I_BRIDGE_POWER)
        forwardPower(m_power.getValue());
    // The base class gets the change last, after the channels or devices have been written.
    CUcaContainer::propertyChanged(index);
}

void CUCBridgeP21::onRegistered(const tagPROP_ADDR_BF&)
{
    addPropertyBlock(&m_infoBlock);
    addProperty(&m_counter);
    addProperty(&m_connState);
    addProperty(&m_soloActive);
    addProperty(&m_power);
    addProperty(&m_subnetMute);
    addProperty(&m_subnetAllMute);
    addProperty(&m_status1);
    addProperty(&m_status2);
    addProperty(&m_status3);
    addProperty(&m_label);
    if (IRoot* root = getRoot())
        root->subscribe(this, PA_ROOT, SOLO_ACTIVE_FILTER);
    // A bridge that joins while a solo is active mirrors it from the start, not only from the
    // next solo change.
    mirrorSoloActive();
    CSTLString label;
    label.format(getStringByIndex(E_TEXT_SUBNET_LABEL), m_infoBlock.getInfo().m_nSubnet);
    setProperty(I_CANVAS_LABEL, static_cast<const IString&>(label));
}

void CUCBridgeP21::onUnregistering(const tagPROP_ADDR_BF&)
{
    // The subscription ends first, so solo changes caused by the departing channels no longer call
    // this bridge. The root must still be reachable, because removeAllDevices finds the devices
    // through it.
    if (IRoot* root = getRoot())
        root->unsubscribe(this, PA_ROOT);
    // The root's solo-active value is left alone: the bridge's own copy is true whenever
    // anything in the tree is soloed, and its soloed channels give their solo up as they go.
    removeAllDevices();
}

void CUCBridgeP21::mirrorSoloActive()
{
    // When there is no root or it gives no answer, the bridge keeps its last value instead of
    // falling back to false.
    bool active = false;
    if (IRoot* root = getRoot(); root && root->getProperty(I_SOLO_ACTIVE, active))
        m_soloActive.setValue(active, true);
}

void CUCBridgeP21::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t)
{
    if (address.propIndex() == I_SOLO_ACTIVE)
        mirrorSoloActive();
}

void CUCBridgeP21::save(INode& node)
{
    node.setBool(KEY_BRIDGE_MUTE, m_subnetMute.getValue());
    node.setBool(KEY_BRIDGE_ALL_MUTE, m_subnetAllMute.getValue());
    node.setString(KEY_BRIDGE_NAME, m_label.getValue());
    m_infoBlock.save(node);
}

void CUCBridgeP21::load(INode& node)
{
    bool mute = false;
    bool allMute = false;
    CSTLString name;
    node.getBool(KEY_BRIDGE_MUTE, mute, false);
    // Going through setProperty rather than the field lets a changed mute reach propertyChanged,
    // and so the channels already present.
    setProperty(I_SUBNET_MUTE_IND, mute);
    node.getBool(KEY_BRIDGE_ALL_MUTE, allMute, false);
    setProperty(I_SUBNET_MUTE_ALL, allMute);
    node.getString(KEY_BRIDGE_NAME, name, CSTLString());
    // Replaces the numbered label that onRegistered sets.
    setProperty(I_CANVAS_LABEL, static_cast<const IString&>(name));
    m_infoBlock.load(node);
}
