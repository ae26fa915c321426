#pragma once
// A set of node addresses below the bridges (a device, or a channel of one), walked in
// ascending order: the member list of a group.
//
// The addresses are held as bits, one array of 128 per device (bit 0 the device itself, bit n
// its channel n) in a list per bridge, sorted by device number. A group of every channel of the
// largest network is a few thousand such entries side by side, so that walking it in address
// order reads memory in sequence, and no operation depends on the order in which members came:
// a list holds at most the 511 devices a bridge can number, so adding or removing a member
// costs at most a search and a shift within one bridge's list whatever the set's size.
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "VorUzu/model/PropAddr.h"

class CMemberSet {
public:
    // False when the address is held already or names no device or channel (a property, a
    // bridge, a group).
    bool insert(tagPROP_ADDR_BF address);
    // False when the address is not held.
    bool erase(tagPROP_ADDR_BF address);
    bool contains(tagPROP_ADDR_BF address) const;

    std::size_t size() const { return m_nSize; }
    bool empty() const { return m_nSize == 0; }
    // The lowest address held; PA_NONE when empty.
    tagPROP_ADDR_BF first() const;

    // Calls visit with every address held, in ascending order. The set must not change
    // meanwhile.
    template <typename Visit>
    void forEach(Visit&& visit) const
    {
        for (uint32_t bridge = 0; bridge < BRIDGES; ++bridge) {
            for (const SDevice& entry : m_bridges[bridge]) {
                const uint32_t node = (bridge << tagPROP_ADDR_BF::BRIDGE_SHIFT) |
                                      (entry.device << tagPROP_ADDR_BF::DEVICE_SHIFT);
                for (uint32_t word = 0; word < WORDS; ++word) {
                    for (uint64_t bits = entry.bits[word]; bits != 0; bits &= bits - 1) {
                        const auto channel = static_cast<uint32_t>(64 * word + std::countr_zero(bits));
                        visit(tagPROP_ADDR_BF(node | (channel << tagPROP_ADDR_BF::CHANNEL_SHIFT)));
                    }
                }
            }
        }
    }

private:
    static constexpr uint32_t BRIDGES = 64;
    static constexpr uint32_t WORDS = 2;  // 128 bits: the device and its channels 1..127

    struct SDevice {
        uint32_t device;
        std::array<uint64_t, WORDS> bits;
    };
    // Where the address's bit lies; false for an address the set cannot hold.
    struct SPlace {
        uint32_t bridge;
        uint32_t device;
        uint32_t word;
        uint64_t bit;
    };
    static bool placeOf(tagPROP_ADDR_BF address, SPlace& place);
    // The position of the bridge's first entry whose device number is not below the device's.
    static std::size_t positionOf(const std::vector<SDevice>& devices, uint32_t device);

    std::array<std::vector<SDevice>, BRIDGES> m_bridges;
    std::size_t m_nSize = 0;
};
