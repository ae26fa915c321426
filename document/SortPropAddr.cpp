/*
 * Sorts a list of property addresses in place by label, model, serial number, position or device
 * name. It first gathers the keys of the whole list from the facade, then sorts the places in the
 * list against these keys, and last writes the addresses back in the new order. Asking the facade
 * beforehand keeps its lookups out of the comparisons, which are far more numerous than the
 * addresses. Places tie the steps together, so the list must not change between gathering and
 * writing back.
 */
#include "document/SortPropAddr.h"

#include <algorithm>
#include <strings.h>
#include <unordered_map>
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "document/NaturalCompare.h"
#include "document/TarnixDoc.h"

namespace {

using PA = tagPROP_ADDR_BF;

// Addresses below this have bridge number 0: the root and the top-level groups.
constexpr uint32_t FIRST_BRIDGE_ADDRESS = 0x4000000u;
// The bridge part, and the device part (channel field cleared), of an address; both keep the
// property index.
constexpr uint32_t BRIDGE_PART_MASK = 0xFC0003FFu;
// Bits 10 to 16 are cleared here, bits 10 to 25 by the bridge mask: 0x04020C00 gives the device
// 0x04020000 and the bridge 0x04000000.
constexpr uint32_t DEVICE_PART_MASK = 0xFFFE03FFu;

// Reduces a result of any size to -1, 0 or 1: for -32 it is 0 - 1 = -1.
int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareNumbers(int32_t a, int32_t b)
{
    // Compared and not subtracted, as the difference of two distant values could overflow.
    return (a > b) - (a < b);
}

// Digits are compared one character at a time here, so "10" comes before "9", unlike in
// compareNatural.
int compareNoCase(const CSTLString& a, const CSTLString& b)
{
    return sign(strcasecmp(a.c_str(), b.c_str()));
}

int compareNatural(const CSTLString& a, const CSTLString& b)
{
    return sign(naturalCompare(a.c_str(), b.c_str()));
}

} // namespace

// Fills one entry per address, at the same place as in the list. Labels are kept per address; for
// the other types an entry holds the index of its device's keys, which all channels of the device
// share.
CSortPropAddr::Gathered CSortPropAddr::gather(const IVector<PA>& addresses, int type)
{
    CVorUzuFacade& facade = m_pDocument->getFacade();
    Gathered gathered;
    gathered.addresses.resize(static_cast<size_t>(addresses.size()));
    if (type == E_LABEL) {
        gathered.labels.resize(static_cast<size_t>(addresses.size()));
        for (int32_t i = 0; i < addresses.size(); ++i) {
            const PA address = addresses[i];
            CSortData& data = gathered.addresses[static_cast<size_t>(i)];
            data.topLevel = address.raw < FIRST_BRIDGE_ADDRESS;
            if (!data.topLevel)
                facade.getProperty(makePA(address, I_CANVAS_LABEL), gathered.labels[static_cast<size_t>(i)]);
        }
        // The device index is not set on this path, so label keys must be compared without it.
        return gathered;
    }
    // A device's channels come together in the lists sorted here: its keys are asked for once.
    // Each run of a device's addresses may bring one more device: room for that many is made
    // first, as the keys are copied whenever the vector grows.
    size_t runs = 0;
    // Counts the places where the device changes: devices A, A, B, A make 3 runs for 2 devices, so
    // the count may be too high but never too low.
    for (int32_t i = 0; i < addresses.size(); ++i)
        runs += i == 0 || (addresses[i].raw & DEVICE_PART_MASK) != (addresses[i - 1].raw & DEVICE_PART_MASK) ? 1 : 0;
    gathered.devices.reserve(runs);
    std::unordered_map<uint32_t, int32_t> deviceIndex;
    uint32_t lastDevice = 0;
    int32_t lastIndex = -1;
    // A bridge's information is read once for each run of its devices.
    CCfgBridgeInfo bridge;
    // Zero can stand for "none read yet", because an address that gets this far has a bridge
    // number above 0 and its bridge part is never zero.
    uint32_t bridgeRead = 0;
    for (int32_t i = 0; i < addresses.size(); ++i) {
        const PA address = addresses[i];
        CSortData& data = gathered.addresses[static_cast<size_t>(i)];
        data.topLevel = address.raw < FIRST_BRIDGE_ADDRESS;
        if (data.topLevel)
            continue;
        const PA deviceAddress(address.raw & DEVICE_PART_MASK);
        // Within a run the last index is used again without a look into the map.
        if (lastIndex < 0 || deviceAddress.raw != lastDevice) {
            // The index offered is the one the next new device will get; a device met in an
            // earlier run keeps its first index and is not read again.
            const auto [known, added] =
                deviceIndex.try_emplace(deviceAddress.raw, static_cast<int32_t>(gathered.devices.size()));
            if (added) {
                CDeviceKeys& keys = gathered.devices.emplace_back();
                CCfgDevInfo device;
                CPhysDevInfo physical;
                facade.getDevInfo(device, deviceAddress);
                // The type is tested first, so a sort by device name never asks for the physical
                // device.
                keys.hasPhysical = type != E_DEVICE_NAME && facade.getPhysDevInfo(physical, deviceAddress);
                switch (type) {
                case E_MODEL:
                    keys.text = device.m_strModel;
                    if (keys.hasPhysical) keys.physicalText = physical.m_strModel;
                    break;
                case E_SERIAL:
                    keys.text = device.m_strSerialNo;
                    if (keys.hasPhysical) keys.physicalText = physical.m_strSerialNo;
                    break;
                case E_POSITION: {
                    const uint32_t bridgeAddress = address.raw & BRIDGE_PART_MASK;
                    if (bridgeRead != bridgeAddress) {
                        // Starts from a fresh object, so that a failed read cannot leave the
                        // previous bridge's subnet in place.
                        bridge = CCfgBridgeInfo();
                        facade.getBridgeInfo(bridge, PA(bridgeAddress));
                        bridgeRead = bridgeAddress;
                    }
                    keys.subnet = bridge.m_nSubnet;
                    keys.number = device.m_nDeviceNumber;
                    if (keys.hasPhysical) keys.physicalNumber = physical.m_nDeviceNumber;
                    break;
                }
                case E_DEVICE_NAME: keys.text = device.m_strName; break;
                default: break;
                }
            }
            lastDevice = deviceAddress.raw;
            lastIndex = known->second;
        }
        data.device = lastIndex;
    }
    return gathered;
}

// a and b are places in the gathered list, not addresses. For types other than the label neither
// may be top-level, since such an entry has no device index; sort settles those pairs beforehand.
// The result is for ascending order, and the caller applies the direction.
int CSortPropAddr::compareKeys(const Gathered& keys, uint32_t a, uint32_t b, int type)
{
    if (type == E_LABEL) return compareNatural(keys.labels[a], keys.labels[b]);
    const CDeviceKeys& first = keys.devices[static_cast<size_t>(keys.addresses[a].device)];
    const CDeviceKeys& second = keys.devices[static_cast<size_t>(keys.addresses[b].device)];
    const bool bothPhysical = first.hasPhysical && second.hasPhysical;
    int result = 0;
    switch (type) {
    case E_MODEL:
    case E_SERIAL:
        result = compareNoCase(first.text, second.text);
        if (result == 0 && bothPhysical) result = compareNoCase(first.physicalText, second.physicalText);
        break;
    case E_POSITION:
        // The subnet decides first, then the device number: device 9 in subnet 1 comes before
        // device 2 in subnet 2.
        result = compareNumbers(first.subnet, second.subnet);
        if (result == 0) result = compareNumbers(first.number, second.number);
        if (result == 0 && bothPhysical) result = compareNumbers(first.physicalNumber, second.physicalNumber);
        break;
    case E_DEVICE_NAME:
        result = compareNatural(first.text, second.text);
        break;
    default:
        break;
    }
    return result;
}

bool CSortPropAddr::sort(IVector<PA>& addresses, int type, bool ascending)
{
    // False means that the list was left as it was, also when it has fewer than two entries and
    // needs no sorting.
    if (addresses.size() < 2 || m_pDocument == nullptr) return false;
    const Gathered keys = gather(addresses, type);

    // The places in the list are sorted, so that each comparison finds its keys directly.
    std::vector<uint32_t> order(static_cast<size_t>(addresses.size()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const PA a = addresses[static_cast<int32_t>(x)];
        const PA b = addresses[static_cast<int32_t>(y)];
        if (a == b) return false;
        // Top-level groups come highest first whatever the direction.
        if (keys.addresses[x].topLevel || keys.addresses[y].topLevel) return a.raw > b.raw;
        // Pairs with a top-level address are settled by now. As their raw values are below every
        // bridge address, the larger-first rule puts them last in both directions: 0x04020000,
        // 0x800, 0x400.
        const int compared = compareKeys(keys, x, y, type);
        if (compared != 0) return ascending ? compared < 0 : compared > 0;
        // Equal keys fall back to the address. Channels of one device share their keys in the
        // device sorts, so they follow their channel numbers, upwards or downwards with the
        // direction.
        return ascending ? a.raw < b.raw : a.raw > b.raw;
    });
    // The places refer to the old order, so the result is built apart; writing straight into the
    // list would overwrite addresses still to be read.
    std::vector<PA> ordered(order.size());
    for (size_t i = 0; i < order.size(); ++i) ordered[i] = addresses[static_cast<int32_t>(order[i])];
    for (int32_t i = 0; i < addresses.size(); ++i) addresses[i] = ordered[static_cast<size_t>(i)];
    return true;
}
