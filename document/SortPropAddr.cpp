#include "document/SortPropAddr.h"

#include <algorithm>
#include <strings.h>
#include <unordered_map>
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

} // namespace

CSortPropAddr::Gathered CSortPropAddr::gather(const IVector<PA>& addresses, int type)
{
    CVorUzuFacade& facade = m_pDocument->getFacade();
    Gathered gathered;
    gathered.addresses.resize(static_cast<size_t>(addresses.size()));
    // A device's channels come together in the lists sorted here: its keys are asked for once.
    std::unordered_map<uint32_t, int32_t> deviceIndex;
    uint32_t lastDevice = 0;
    int32_t lastIndex = -1;
    for (int32_t i = 0; i < addresses.size(); ++i) {
        const PA address = addresses[i];
        CSortData& data = gathered.addresses[static_cast<size_t>(i)];
        data.topLevel = address.raw < FIRST_BRIDGE_ADDRESS;
        if (data.topLevel)
            continue;
        if (type == E_LABEL) {
            facade.getProperty(makePA(address, I_CANVAS_LABEL), data.label);
            continue;
        }
        const PA device(address.raw & DEVICE_PART_MASK);
        if (lastIndex < 0 || device.raw != lastDevice) {
            const auto [known, added] = deviceIndex.try_emplace(device.raw, static_cast<int32_t>(gathered.devices.size()));
            if (added) {
                CDeviceKeys& keys = gathered.devices.emplace_back();
                facade.getBridgeInfo(keys.bridge, PA(address.raw & BRIDGE_PART_MASK));
                facade.getDevInfo(keys.device, device);
                if (type != E_DEVICE_NAME) keys.hasPhysical = facade.getPhysDevInfo(keys.physical, device);
            }
            lastDevice = device.raw;
            lastIndex = known->second;
        }
        data.device = lastIndex;
    }
    return gathered;
}

int CSortPropAddr::compareKeys(const Gathered& keys, const CSortData& a, const CSortData& b, int type)
{
    if (type == E_LABEL) return compareNatural(a.label, b.label);
    const CDeviceKeys& first = keys.devices[static_cast<size_t>(a.device)];
    const CDeviceKeys& second = keys.devices[static_cast<size_t>(b.device)];
    const bool bothPhysical = first.hasPhysical && second.hasPhysical;
    int result = 0;
    switch (type) {
    case E_MODEL:
        result = compareNoCase(first.device.m_strModel, second.device.m_strModel);
        if (result == 0 && bothPhysical) result = compareNoCase(first.physical.m_strModel, second.physical.m_strModel);
        break;
    case E_SERIAL:
        result = compareNoCase(first.device.m_strSerialNo, second.device.m_strSerialNo);
        if (result == 0 && bothPhysical)
            result = compareNoCase(first.physical.m_strSerialNo, second.physical.m_strSerialNo);
        break;
    case E_POSITION:
        result = compareNumbers(first.bridge.m_nSubnet, second.bridge.m_nSubnet);
        if (result == 0) result = compareNumbers(first.device.m_nDeviceNumber, second.device.m_nDeviceNumber);
        if (result == 0 && bothPhysical)
            result = compareNumbers(first.physical.m_nDeviceNumber, second.physical.m_nDeviceNumber);
        break;
    case E_DEVICE_NAME:
        result = compareNatural(first.device.m_strName, second.device.m_strName);
        break;
    default:
        break;
    }
    return result;
}

bool CSortPropAddr::sort(IVector<PA>& addresses, int type, bool ascending)
{
    if (addresses.size() < 2 || m_pDocument == nullptr) return false;
    const Gathered keys = gather(addresses, type);

    // The places in the list are sorted, so that each comparison finds its keys directly.
    std::vector<uint32_t> order(static_cast<size_t>(addresses.size()));
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<uint32_t>(i);
    std::sort(order.begin(), order.end(), [&](uint32_t x, uint32_t y) {
        const PA a = addresses[static_cast<int32_t>(x)];
        const PA b = addresses[static_cast<int32_t>(y)];
        if (a == b) return false;
        const CSortData& first = keys.addresses[x];
        const CSortData& second = keys.addresses[y];
        // Top-level groups come highest first whatever the direction.
        if (first.topLevel || second.topLevel) return a.raw > b.raw;
        const int compared = compareKeys(keys, first, second, type);
        if (compared != 0) return ascending ? compared < 0 : compared > 0;
        return ascending ? a.raw < b.raw : a.raw > b.raw;
    });
    std::vector<PA> ordered(order.size());
    for (size_t i = 0; i < order.size(); ++i) ordered[i] = addresses[static_cast<int32_t>(order[i])];
    for (int32_t i = 0; i < addresses.size(); ++i) addresses[i] = ordered[static_cast<size_t>(i)];
    return true;
}
