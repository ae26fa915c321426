#pragma once
// What one read of the configuration finds of the network's subnets, devices and channels, kept
// flat for the configuration tree. The tree shows a channel in the network, in the All group,
// in its subnet's group and in the user's groups, and a device in the network and in two power
// groups at least: each is read once, and the groups take their members from here. The facts
// hold while the read holds the service's lock; the storage is kept from one read to the next.
#include <cstdint>
#include <string>
#include <vector>

#include "VorUzu/model/PropAddr.h"

class TreeNetworkFacts {
public:
    using PA = tagPROP_ADDR_BF;

    struct Device {
        PA address;
        uint32_t name;   // the configured name, which the network shows
        uint32_t label;  // the label, which a power group shows
        uint32_t firstChannel;
        int channels;
    };
    struct Channel {
        uint32_t label;
        bool bridged;
    };
    struct Subnet {
        PA address;
        uint32_t firstDevice;
        uint32_t devices;
    };

    void clear();
    // Adds a subnet, then its devices in the order shown, each followed by its channels from
    // the first.
    void addSubnet(const PA& bridge);
    void addDevice(const PA& address, const char* name, const char* label, int channels);
    void addChannel(const char* label, bool bridged);

    const std::vector<Subnet>& subnets() const { return m_subnets; }
    const Device& device(uint32_t index) const { return m_devices[index]; }
    const Channel& channel(uint32_t index) const { return m_channels[index]; }
    // The device or channel at the address; null when the read did not meet it.
    const Device* findDevice(const PA& address) const;
    const Channel* findChannel(const PA& address) const;
    const char* text(uint32_t at) const { return m_texts.data() + at; }

private:
    uint32_t keep(const char* text);
    static size_t slotOf(const PA& address);

    std::vector<Subnet> m_subnets;
    std::vector<Device> m_devices;
    std::vector<Channel> m_channels;
    // Every text once, each ended by a NUL.
    std::string m_texts;
    // The device's place in m_devices plus one, by bridge and device number (0: not met).
    std::vector<uint32_t> m_deviceSlots;
};
