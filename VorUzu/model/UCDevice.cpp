/*
 * Builds one amplifier node with a fixed set of channels and carries them in and out of the tree
 * with it. The channel objects live as long as the device, while their addresses exist only
 * between onRegistered and onUnregistering. Saving writes the device's values and then one child
 * per channel; loading relies on that same channel order.
 */
#include "VorUzu/model/UCDevice.h"

#include <algorithm>

#include "VorUzu/model/INode.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/UCChannel.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "core/Prefetch.h"

CUCDevice::CUCDevice(const CGenDevTypeInfo& type, int deviceNumber)
    : m_infoBlock(this, type, deviceNumber),
      m_desiredPwrOn(I_DESIRED_PWR_ON, false, false, this),
      m_connState(I_CONN_STATE, 0, true, this)
{
    // Channel numbers live in 7 bits of an address.
    const int count = std::clamp(m_infoBlock.getDevInfo().m_nChannels, 0, 127);
    // A type with 8 channels gives numbers 1 to 8. The channels are held by pointer, so their
    // addresses in memory stay valid for the root and for callers of getChannels.
    m_channels.reserve(static_cast<size_t>(count));
    for (int channel = 1; channel <= count; ++channel)
        m_channels.push_back(std::make_unique<CChannel>(channel));
}

CUCDevice::~CUCDevice() = default;

void CUCDevice::propertyChanged(int index)
{
    // The copy is updated before the base class handles the change, so code reached from there
    // already finds the new state in it.
    if (index == I_CONN_STATE)
        m_nLastConnState = m_connState.getValue();
    CUcaContainer::propertyChanged(index);
}

void CUCDevice::onRegistered(const tagPROP_ADDR_BF&)
{
    IRoot* root = getRoot();
    if (!root)
        return;
    // The channels enter (and are announced) before the device itself.
    for (const auto& channel : m_channels) {
        // A channel the root refuses stays in m_channels but adds no address, so the address list
        // can be the shorter one.
        if (root->registerChannel(this, channel.get()))
            m_channelAddrs.push_back(channel->getNodeAddr());
    }
    addProperty(&m_desiredPwrOn);
    addPropertyBlock(&m_infoBlock);
    addProperty(&m_connState);
    for (const tagPROP_ADDR_BF& interest : interests())
        root->subscribe(this, PA_ROOT, interest);
}

std::array<tagPROP_ADDR_BF, 3> CUCDevice::interests() const
{
    // The bridge part is taken from the device's own address, so this gives useful results only
    // after registration.
    const tagPROP_ADDR_BF bridge = makeBridgeAddr(getNodeAddr().bridge());
    return {getNodeAddr(), makePA(bridge, I_SUBNET_MUTE_IND), makePA(bridge, I_SUBNET_MUTE_ALL)};
}

void CUCDevice::onUnregistering(const tagPROP_ADDR_BF&)
{
    // Channels leave while the root is still reachable, because a soloed one gives up its solo
    // there. They stay owned by the device and are not deleted.
    for (const auto& channel : m_channels)
        channel->removeFromTree();
    m_channelAddrs.resize(0);
    if (IRoot* root = getRoot())
        root->unsubscribe(this, PA_ROOT);
}

void CUCDevice::getDevInfo(CCfgDevInfo& info)
{
    info = m_infoBlock.getDevInfo();
}

void CUCDevice::setDeviceNumber(int32_t number)
{
    m_infoBlock.setDeviceNumber(number);
}

unsigned CUCDevice::getChannelCount()
{
    return static_cast<unsigned>(m_channels.size());
}

bool CUCDevice::getChannels(IVector<IChannel*>& channels)
{
    // The pointers are only lent; they end with the device.
    const auto count = static_cast<int32_t>(m_channels.size());
    channels.resize(count);
    for (int32_t i = 0; i < count; ++i)
        channels[i] = m_channels[static_cast<size_t>(i)].get();
    return channels.size() == count;
}

bool CUCDevice::getChannelAddresses(IVector<tagPROP_ADDR_BF>& addresses)
{
    // False leaves the caller's list untouched, and also covers a registered device that has no
    // channel addresses.
    if (m_channelAddrs.size() == 0)
        return false;
    addresses = m_channelAddrs;
    return true;
}

void CUCDevice::save(INode& node)
{
    saveValues(node);
    saveChannels(node);
}

void CUCDevice::saveValues(INode& node)
{
    m_infoBlock.save(node);
    node.setBool(KEY_DEV_POWER, m_desiredPwrOn.getValue());
    node.setUInt32(KEY_DEV_PROP_ADDR, getNodeAddr().raw);
}

void CUCDevice::saveChannels(INode& node)
{
    for (size_t i = 0; i < m_channels.size(); ++i) {
        // Each channel is an object of its own on the heap.
        if (i + 1 < m_channels.size())
            prefetchObject(m_channels[i + 1].get());
        // Children carry their meaning by position, so a missing one cannot be skipped: later
        // channels would load their neighbour's values. Hence the exception.
        INode* child = node.addNode(KEY_DEV_CHANNEL);
        if (!child)
            HARVEX_THROW_UNEXPECTED();
        m_channels[i]->save(*child);
    }
}

void CUCDevice::load(INode& node)
{
    m_infoBlock.load(node);
    bool power = false;
    node.getBool(KEY_DEV_POWER, power, false);
    setProperty(I_DESIRED_PWR_ON, power);
    // Children and channels are paired by position; surplus ones on either side are left alone.
    std::vector<INode*> children;
    node.getNodes(KEY_DEV_CHANNEL, children);
    // With 6 stored children and 8 channels, the first 6 load and the last 2 keep their values. A
    // null child skips its own channel without shifting the pairs after it.
    const size_t count = std::min(children.size(), m_channels.size());
    for (size_t i = 0; i < count; ++i) {
        if (children[i])
            m_channels[i]->load(*children[i]);
    }
}
