#pragma once
// The 32-bit property address of every node and property of the network tree:
//   bits 31-26 bridge number (the bridge's place in the tree, 1..63; 0 for the root and groups)
//   bits 25-17 device number 1..511, or with bridge number 0 the group kind (1 output, 2 power)
//   bits 16-10 channel number 1..127, or group number 1..126
//   bits  9-0  property index (0 = the node itself)
// Held as one unsigned number with shift-and-mask accessors: a bit-field's layout is up to the
// compiler, and address lists are stored as raw 32-bit blocks.
#include <compare>
#include <cstdint>
#include <type_traits>

#include "core/STLVector.h"

struct tagPROP_ADDR_BF {
    static constexpr uint32_t BRIDGE_SHIFT = 26;
    static constexpr uint32_t DEVICE_SHIFT = 17;
    static constexpr uint32_t CHANNEL_SHIFT = 10;
    static constexpr uint32_t BRIDGE_MASK = 0xFC000000u;
    static constexpr uint32_t DEVICE_MASK = 0x03FE0000u;
    static constexpr uint32_t CHANNEL_MASK = 0x0001FC00u;
    static constexpr uint32_t INDEX_MASK = 0x000003FFu;
    static constexpr uint32_t NODE_MASK = ~INDEX_MASK;

    uint32_t raw = 0;

    constexpr tagPROP_ADDR_BF() = default;
    constexpr explicit tagPROP_ADDR_BF(uint32_t value) : raw(value) {}

    constexpr uint32_t bridge() const { return raw >> BRIDGE_SHIFT; }
    constexpr uint32_t device() const { return (raw & DEVICE_MASK) >> DEVICE_SHIFT; }
    constexpr uint32_t channel() const { return (raw & CHANNEL_MASK) >> CHANNEL_SHIFT; }
    constexpr int propIndex() const { return static_cast<int>(raw & INDEX_MASK); }
    // The address of the node that the address belongs to (property index 0).
    constexpr tagPROP_ADDR_BF nodeAddr() const { return tagPROP_ADDR_BF(raw & NODE_MASK); }

    friend constexpr bool operator==(tagPROP_ADDR_BF a, tagPROP_ADDR_BF b) { return a.raw == b.raw; }
    friend constexpr std::strong_ordering operator<=>(tagPROP_ADDR_BF a, tagPROP_ADDR_BF b)
    {
        return a.raw <=> b.raw;
    }
};
static_assert(sizeof(tagPROP_ADDR_BF) == 4, "address lists are stored as 4-byte elements");
// Address lists travel and are stored as one raw block of 32-bit values.
template <>
struct persistence::RawBlock<tagPROP_ADDR_BF> : std::true_type {};

inline constexpr tagPROP_ADDR_BF PA_ROOT{0x00000000u};
inline constexpr tagPROP_ADDR_BF PA_NONE{0xFFFFFFFFu};

// Group kinds in the device field of a top-level group's address.
inline constexpr uint32_t GROUP_KIND_OUTPUT = 1;
inline constexpr uint32_t GROUP_KIND_POWER = 2;

// Items lettered "A" to "Z" and then "AA" to "ZZ".
inline constexpr int NUM_LETTERS = 26;
inline constexpr int NUM_LETTER_NAMES = 27 * 26;

// The address of a property of a node: the node part of the address with the property index.
constexpr tagPROP_ADDR_BF makePA(tagPROP_ADDR_BF node, int index)
{
    return tagPROP_ADDR_BF((node.raw & tagPROP_ADDR_BF::NODE_MASK) |
                           (static_cast<uint32_t>(index) & tagPROP_ADDR_BF::INDEX_MASK));
}

constexpr tagPROP_ADDR_BF makeBridgeAddr(uint32_t bridge)
{
    return tagPROP_ADDR_BF(bridge << tagPROP_ADDR_BF::BRIDGE_SHIFT);
}
// The node address below a parent node with the device (or group kind) field set.
constexpr tagPROP_ADDR_BF withDevice(tagPROP_ADDR_BF parent, uint32_t device)
{
    return tagPROP_ADDR_BF((parent.raw & tagPROP_ADDR_BF::BRIDGE_MASK) |
                           ((device << tagPROP_ADDR_BF::DEVICE_SHIFT) & tagPROP_ADDR_BF::DEVICE_MASK));
}
// The node address below a device (or group kind) with the channel (or group number) field set.
constexpr tagPROP_ADDR_BF withChannel(tagPROP_ADDR_BF parent, uint32_t channel)
{
    return tagPROP_ADDR_BF(
        (parent.raw & (tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK)) |
        ((channel << tagPROP_ADDR_BF::CHANNEL_SHIFT) & tagPROP_ADDR_BF::CHANNEL_MASK));
}
constexpr tagPROP_ADDR_BF makeGroupAddr(uint32_t kind, uint32_t group)
{
    return withChannel(withDevice(PA_ROOT, kind), group);
}

// The kind tests by which the root recognises nodes in its address map. They are exact: a
// property address (index not 0) is no node of any kind.
constexpr bool isBridgeAddr(tagPROP_ADDR_BF a)
{
    return a.raw > 0x03FFFFFFu && (a.raw & ~tagPROP_ADDR_BF::BRIDGE_MASK) == 0;
}
constexpr bool isDeviceOfBridge(tagPROP_ADDR_BF a, tagPROP_ADDR_BF bridge)
{
    return a.bridge() != 0 && a.device() != 0 &&
           (a.raw & (tagPROP_ADDR_BF::CHANNEL_MASK | tagPROP_ADDR_BF::INDEX_MASK)) == 0 &&
           a.bridge() == bridge.bridge();
}
constexpr bool isChannelOfDevice(tagPROP_ADDR_BF a, tagPROP_ADDR_BF device)
{
    constexpr uint32_t upper = tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK;
    return a.bridge() != 0 && a.device() != 0 && a.channel() != 0 && a.propIndex() == 0 &&
           (a.raw & upper) == (device.raw & upper);
}
constexpr bool isGroupOfKind(tagPROP_ADDR_BF a, uint32_t kind)
{
    return a.device() == kind && a.channel() != 0 &&
           (a.raw & (tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::INDEX_MASK)) == 0;
}
constexpr bool isOutputGroupAddr(tagPROP_ADDR_BF a) { return isGroupOfKind(a, GROUP_KIND_OUTPUT); }
constexpr bool isPwrGroupAddr(tagPROP_ADDR_BF a) { return isGroupOfKind(a, GROUP_KIND_POWER); }

// Property indices of the tree. One index space serves every node kind; which indices a node
// answers to depends on its kind.
inline constexpr int I_CFG_CHANGED = 1;
inline constexpr int I_CANVAS_LABEL = 2;
inline constexpr int I_MUTE_IND = 3;
inline constexpr int I_MUTE_GRP_SUM = 4;
inline constexpr int I_MUTE_SUBNET_SUM = 5;
inline constexpr int I_MUTE_IND_TOT = 6;
inline constexpr int I_CONN_STATE = 9;
inline constexpr int I_SOLO_ACTIVE = 11;
inline constexpr int I_SOLO_CHANGED = 12;
inline constexpr int I_SUBNET_MUTE_IND = 13;
inline constexpr int I_SUBNET_MUTE_ALL = 14;
inline constexpr int I_DESIRED_PWR_ON = 20;
inline constexpr int I_SOLO_GRP = 22;
inline constexpr int I_SOLO_IND = 23;
inline constexpr int I_SOLO_TOT = 24;
inline constexpr int I_BRIDGE = 25;
inline constexpr int I_BRIDGE_PHYS = 26;
inline constexpr int I_SOLO_GRP_IND = 28;
inline constexpr int I_MUTE_GRP_IND = 29;
