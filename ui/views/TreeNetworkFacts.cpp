/*
 * Subnets, devices and channels go into flat vectors in reading order, and each parent stores the
 * index of its first child. A clear must come first, since it sizes the slot table that addDevice
 * writes to. Lookups by address go through that table to a device, then by offset to its channel.
 */
#include "ui/views/TreeNetworkFacts.h"

namespace {

constexpr size_t kDeviceNumbers = (tagPROP_ADDR_BF::DEVICE_MASK >> tagPROP_ADDR_BF::DEVICE_SHIFT) + 1;
constexpr size_t kBridgeNumbers = (tagPROP_ADDR_BF::BRIDGE_MASK >> tagPROP_ADDR_BF::BRIDGE_SHIFT) + 1;

} // namespace

void TreeNetworkFacts::clear()
{
    m_subnets.clear();
    m_devices.clear();
    m_channels.clear();
    m_texts.clear();
    m_deviceSlots.assign(kBridgeNumbers * kDeviceNumbers, 0);
}

size_t TreeNetworkFacts::slotOf(const PA& address)
{
    return address.bridge() * kDeviceNumbers + address.device();
}

// Returns an offset, not a pointer, because later appends may reallocate the buffer.
uint32_t TreeNetworkFacts::keep(const char* text)
{
    const auto at = static_cast<uint32_t>(m_texts.size());
    m_texts.append(text);
    m_texts.push_back('\0');
    return at;
}

void TreeNetworkFacts::addSubnet(const PA& bridge)
{
    m_subnets.push_back({bridge, static_cast<uint32_t>(m_devices.size()), 0});
}

void TreeNetworkFacts::addDevice(const PA& address, const char* name, const char* label, int channels)
{
    const uint32_t nameAt = keep(name);
    m_devices.push_back({address, nameAt, keep(label), static_cast<uint32_t>(m_channels.size()), channels});
    // Stored after the push, so the first device gets 1 and 0 stays free for "not met".
    m_deviceSlots[slotOf(address)] = static_cast<uint32_t>(m_devices.size());
    ++m_subnets.back().devices;
}

void TreeNetworkFacts::addChannel(const char* label, bool bridged)
{
    m_channels.push_back({keep(label), bridged});
}

const TreeNetworkFacts::Device* TreeNetworkFacts::findDevice(const PA& address) const
{
    const size_t slot = slotOf(address);
    if (slot >= m_deviceSlots.size() || m_deviceSlots[slot] == 0)
        return nullptr;
    const Device& device = m_devices[m_deviceSlots[slot] - 1];
    // The slot reflects only bridge and device number, so the full node address is compared too.
    return device.address == address.nodeAddr() ? &device : nullptr;
}

const TreeNetworkFacts::Channel* TreeNetworkFacts::findChannel(const PA& address) const
{
    const Device* device = findDevice(withChannel(address, 0));
    const int number = static_cast<int>(address.channel());
    if (device == nullptr || number < 1 || number > device->channels)
        return nullptr;
    // Channels count from 1: with firstChannel 5, channel 2 is at index 6.
    return &m_channels[device->firstChannel + static_cast<uint32_t>(number) - 1];
}
