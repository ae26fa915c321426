/*
 * Stores device and channel addresses as bits in one vector per bridge, sorted by device number.
 * Insert, erase and contains take the same path: placeOf splits the address into list, device,
 * word and bit, then positionOf finds the device's entry by binary search. An entry exists only
 * while at least one of its bits is set; insert and erase keep that rule, and first depends on it.
 */
#include "VorUzu/model/MemberSet.h"

#include <algorithm>

bool CMemberSet::placeOf(tagPROP_ADDR_BF address, SPlace& place)
{
    if (address.bridge() == 0 || address.device() == 0 || address.propIndex() != 0)
        return false;
    // Channel 70 lands in word 1 with bit 6 (70 = 64 + 6); the device itself is channel 0, so word
    // 0 with bit 0.
    const uint32_t channel = address.channel();
    place = {address.bridge(), address.device(), channel / 64, uint64_t{1} << (channel % 64)};
    return true;
}

std::size_t CMemberSet::positionOf(const std::vector<SDevice>& devices, uint32_t device)
{
    // When no entry has that number this is the place to insert it, possibly the end, so callers
    // test both the end and the device number before using the entry.
    const auto found = std::lower_bound(devices.begin(), devices.end(), device,
                                        [](const SDevice& entry, uint32_t number) { return entry.device < number; });
    return static_cast<std::size_t>(found - devices.begin());
}

bool CMemberSet::insert(tagPROP_ADDR_BF address)
{
    SPlace place{};
    if (!placeOf(address, place))
        return false;
    std::vector<SDevice>& devices = m_bridges[place.bridge];
    auto entry = devices.begin() + static_cast<std::ptrdiff_t>(positionOf(devices, place.device));
    // The iterator is taken again from the insertion, which may move the vector's storage and
    // leave the old one dangling.
    if (entry == devices.end() || entry->device != place.device)
        entry = devices.insert(entry, SDevice{place.device, {}});
    // A freshly made entry has no bits and cannot stop here, so a refused duplicate leaves no
    // empty entry behind.
    if ((entry->bits[place.word] & place.bit) != 0)
        return false;
    entry->bits[place.word] |= place.bit;
    ++m_nSize;
    return true;
}

bool CMemberSet::erase(tagPROP_ADDR_BF address)
{
    SPlace place{};
    if (!placeOf(address, place))
        return false;
    std::vector<SDevice>& devices = m_bridges[place.bridge];
    const auto entry = devices.begin() + static_cast<std::ptrdiff_t>(positionOf(devices, place.device));
    if (entry == devices.end() || entry->device != place.device || (entry->bits[place.word] & place.bit) == 0)
        return false;
    entry->bits[place.word] &= ~place.bit;
    if (std::all_of(entry->bits.begin(), entry->bits.end(), [](uint64_t bits) { return bits == 0; }))
        devices.erase(entry);
    --m_nSize;
    return true;
}

bool CMemberSet::contains(tagPROP_ADDR_BF address) const
{
    SPlace place{};
    if (!placeOf(address, place))
        return false;
    const std::vector<SDevice>& devices = m_bridges[place.bridge];
    const auto found = devices.begin() + static_cast<std::ptrdiff_t>(positionOf(devices, place.device));
    return found != devices.end() && found->device == place.device && (found->bits[place.word] & place.bit) != 0;
}

tagPROP_ADDR_BF CMemberSet::first() const
{
    tagPROP_ADDR_BF lowest = PA_NONE;
    // Entries with no bit set are removed, so the first entry of the first list holds it.
    for (uint32_t bridge = 0; bridge < BRIDGES && lowest == PA_NONE; ++bridge) {
        if (m_bridges[bridge].empty())
            continue;
        const SDevice& entry = m_bridges[bridge].front();
        // If word 0 is empty, word 1 must hold a bit: with only bit 6 set there, the channel is 64
        // + 6 = 70.
        const uint32_t word = entry.bits[0] != 0 ? 0 : 1;
        const auto channel = static_cast<uint32_t>(64 * word + std::countr_zero(entry.bits[word]));
        lowest = withChannel(withDevice(makeBridgeAddr(bridge), entry.device), channel);
    }
    return lowest;
}
