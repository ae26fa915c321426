#include "document/SortPropAddr.h"

#include <algorithm>
#include <strings.h>
#include <utility>
#include <vector>

#include "document/NaturalCompare.h"
#include "document/TarnixDoc.h"

namespace {

using PA = tagPROP_ADDR_BF;

// Addresses below this have bridge number 0: the root and the top-level groups.
constexpr uint32_t FIRST_BRIDGE_ADDRESS = 0x4000000u;
// The bridge part, and the device part (channel field cleared), of an address; both keep the
// property index.
constexpr uint32_t BRIDGE_PART_MASK = 0xFC0003FFu;
constexpr uint32_t DEVICE_PART_MASK = 0xFFFE03FFu;

int sign(int value)
{
    return (value > 0) - (value < 0);
}

int compareNumbers(int32_t a, int32_t b)
{
    return (a > b) - (a < b);
}

int compareNoCase(const CSTLString& a, const CSTLString& b)
{
    return sign(strcasecmp(a.c_str(), b.c_str()));
}

int compareNatural(const CSTLString& a, const CSTLString& b)
{
    return sign(naturalCompare(a.c_str(), b.c_str()));
}

// The address whose information the keys of an address come from: a label is the address's own;
// every other key is its device's (or bridge's), which all the channels of a device share, so a
// long channel list gathers each device once.
PA keyOwner(const PA& address, int type)
{
    if (type == CSortPropAddr::E_LABEL || address.raw < FIRST_BRIDGE_ADDRESS) return address;
    return PA(address.raw & DEVICE_PART_MASK);
}

} // namespace

CSortPropAddr::Cache CSortPropAddr::gather(const IVector<PA>& addresses, int type)
{
    CVorUzuFacade& facade = m_pDocument->getFacade();
    Cache cache;
    for (int32_t i = 0; i < addresses.size(); ++i) {
        const PA address = keyOwner(addresses[i], type);
        if (cache.count(address)) continue;
        CSortData data;
        data.topLevel = address.raw < FIRST_BRIDGE_ADDRESS;
        if (!data.topLevel) {
            if (type == E_LABEL) {
                facade.getProperty(makePA(address, I_CANVAS_LABEL), data.label);
            } else {
                const PA device(address.raw & DEVICE_PART_MASK);
                facade.getBridgeInfo(data.bridge, PA(address.raw & BRIDGE_PART_MASK));
                facade.getDevInfo(data.device, device);
                if (type != E_DEVICE_NAME) data.hasPhysical = facade.getPhysDevInfo(data.physical, device);
            }
        }
        cache.emplace(address, std::move(data));
    }
    return cache;
}

int CSortPropAddr::compareKeys(const CSortData& a, const CSortData& b, int type)
{
    const bool bothPhysical = a.hasPhysical && b.hasPhysical;
    int result = 0;
    switch (type) {
    case E_MODEL:
        result = compareNoCase(a.device.m_strModel, b.device.m_strModel);
        if (result == 0 && bothPhysical) result = compareNoCase(a.physical.m_strModel, b.physical.m_strModel);
        break;
    case E_SERIAL:
        result = compareNoCase(a.device.m_strSerialNo, b.device.m_strSerialNo);
        if (result == 0 && bothPhysical) result = compareNoCase(a.physical.m_strSerialNo, b.physical.m_strSerialNo);
        break;
    case E_POSITION:
        result = compareNumbers(a.bridge.m_nSubnet, b.bridge.m_nSubnet);
        if (result == 0) result = compareNumbers(a.device.m_nDeviceNumber, b.device.m_nDeviceNumber);
        if (result == 0 && bothPhysical)
            result = compareNumbers(a.physical.m_nDeviceNumber, b.physical.m_nDeviceNumber);
        break;
    case E_DEVICE_NAME:
        result = compareNatural(a.device.m_strName, b.device.m_strName);
        break;
    case E_LABEL:
        result = compareNatural(a.label, b.label);
        break;
    default:
        break;
    }
    return result;
}

bool CSortPropAddr::sort(IVector<PA>& addresses, int type, bool ascending)
{
    if (addresses.size() < 2 || m_pDocument == nullptr) return false;
    const Cache cache = gather(addresses, type);

    std::vector<PA> ordered(addresses.data(), addresses.data() + addresses.size());
    std::sort(ordered.begin(), ordered.end(), [&](const PA& a, const PA& b) {
        if (a == b) return false;
        const CSortData& first = cache.at(keyOwner(a, type));
        const CSortData& second = cache.at(keyOwner(b, type));
        // Top-level groups come highest first whatever the direction.
        if (first.topLevel || second.topLevel) return a.raw > b.raw;
        const int keys = compareKeys(first, second, type);
        if (keys != 0) return ascending ? keys < 0 : keys > 0;
        return ascending ? a.raw < b.raw : a.raw > b.raw;
    });
    for (int32_t i = 0; i < addresses.size(); ++i) addresses[i] = ordered[static_cast<size_t>(i)];
    return true;
}
