/*
 * Keeps one network service confined to the loopback and gives tests checked shortcuts for
 * growing, labelling and reading its tree. A refused operation is reported by the shortcut that
 * made it, so a test can chain calls without testing each result. describe() turns the tree into
 * text in two passes: bridges, devices and channels come first and fill a map from raw address to
 * printed name, then the groups look their members up in that map. The counting bridge is separate
 * from this path and enters through the service's device factory.
 */
#include "tests/VorUzu/support/NetworkTestService.h"

#include "tests/platform/support/Failures.h"

#include <algorithm>
#include <map>
#include <sstream>
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IChannel.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/VorUzu/comm/support/Loopback.h"

namespace nettest {

// The class declares clock before network, so the clock exists when network's constructor receives
// it and is destroyed only after network. Swapping the two members would break both ends.
CNetworkTestService::CNetworkTestService(EClock clockKind)
    : network(transport_test::loopbackOnly(), clockKind == REAL_CLOCK ? platform::currentClock() : clock)
{
    network.init();
}

CNetworkTestService::~CNetworkTestService()
{
    // Both calls belong in the destructor body, where clock and network are still whole; the
    // members are destroyed after it ends.
    network.goOffline();
    network.shutdown();
}

tagPROP_ADDR_BF CNetworkTestService::addBridge(int subnet)
{
    tagPROP_ADDR_BF address;
    SUPPORT_EXPECT(network.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, subnet)) << "subnet " << subnet;
    return address;
}

tagPROP_ADDR_BF CNetworkTestService::addDevice(const tagPROP_ADDR_BF& bridge, int type)
{
    tagPROP_ADDR_BF address;
    SUPPORT_EXPECT(network.addDevice(address, type, bridge)) << "type " << type;
    return address;
}

tagPROP_ADDR_BF CNetworkTestService::channel(const tagPROP_ADDR_BF& device, int n)
{
    CSTLVector<tagPROP_ADDR_BF> channels;
    SUPPORT_EXPECT(network.getChannels(channels, device));
    // Channels count from 1 while the vector counts from 0. With four channels, 1 gives
    // channels[0] and 4 gives channels[3]; 0 and 5 are reported and yield PA_NONE.
    if (n < 1 || n > channels.size()) {
        SUPPORT_FAIL() << "no channel " << n;
        return PA_NONE;
    }
    return channels[n - 1];
}

int CNetworkTestService::positionOf(const tagPROP_ADDR_BF& device)
{
    CCfgDevInfo info;
    SUPPORT_EXPECT(network.getDevInfo(info, device));
    return info.m_nDeviceNumber;
}

std::string CNetworkTestService::label(const tagPROP_ADDR_BF& node)
{
    CSTLString text;
    // The cast selects the IString overload of getProperty, as the property's type is chosen by
    // the argument.
    SUPPORT_EXPECT(network.getProperty(makePA(node, I_CANVAS_LABEL), static_cast<IString&>(text)));
    return text.c_str();
}

void CNetworkTestService::setLabel(const tagPROP_ADDR_BF& node, const char* text)
{
    CSTLString value(text);
    SUPPORT_EXPECT(network.setProperty(makePA(node, I_CANVAS_LABEL), static_cast<const IString&>(value)));
}

// Everything the file keeps of a tree, without addresses: members are named by their bridge's
// subnet, the device's position and the channel number.
std::string describe(CNetworkTestService& service)
{
    std::ostringstream out;
    std::map<uint32_t, std::string> names;
    CSTLVector<tagPROP_ADDR_BF> bridges;
    service->getBridges(bridges, PA_ROOT);
    for (int32_t b = 0; b < bridges.size(); ++b) {
        CCfgBridgeInfo bridge;
        service->getBridgeInfo(bridge, bridges[b]);
        bool mute = false;
        service->getProperty(makePA(bridges[b], I_SUBNET_MUTE_IND), mute);
        out << "bridge " << bridge.m_nSubnet << " '" << service.label(bridges[b]) << "' mute " << mute << "\n";
        CSTLVector<tagPROP_ADDR_BF> devices;
        service->getDevices(devices, bridges[b]);
        // Each device's text is held back under its position, so devices print in ascending
        // position whatever order getDevices gave: 3, 1, 2 come out as 1, 2, 3. The position is
        // taken to be unique on its bridge, because a second device with the same number would
        // replace the first one's text.
        std::map<int, std::string> byPosition;
        for (int32_t d = 0; d < devices.size(); ++d) {
            CCfgDevInfo info;
            service->getDevInfo(info, devices[d]);
            std::ostringstream device;
            const std::string name = std::to_string(bridge.m_nSubnet) + "/" + std::to_string(info.m_nDeviceNumber);
            names[devices[d].raw] = name;
            device << "  device " << name << " type " << info.m_devType << " '" << service.label(devices[d])
                   << "' serial '" << info.m_strSerialNo.c_str() << "'\n";
            CSTLVector<tagPROP_ADDR_BF> channels;
            service->getChannels(channels, devices[d]);
            for (int32_t c = 0; c < channels.size(); ++c) {
                bool muted = false;
                bool bridged = false;
                service->getProperty(makePA(channels[c], I_MUTE_IND), muted);
                service->getProperty(makePA(channels[c], I_BRIDGE), bridged);
                // The third channel of the device at position 2 on subnet 5 is named "5/2/3".
                names[channels[c].raw] = name + "/" + std::to_string(c + 1);
                device << "    channel " << c + 1 << " '" << service.label(channels[c]) << "' mute " << muted
                       << " bridged " << bridged << "\n";
            }
            byPosition[info.m_nDeviceNumber] = device.str();
        }
        for (const auto& [position, text] : byPosition)
            out << text;
    }
    // Must run after the walk above, which fills names. The power flag picks the service calls for
    // both the list and its members, so the two kinds of group share one layout.
    const auto groups = [&](const char* kind, bool power) {
        CSTLVector<tagPROP_ADDR_BF> list;
        power ? service->getPwrGroups(list) : service->getGroups(list);
        for (int32_t g = 0; g < list.size(); ++g) {
            out << kind << " '" << service.label(list[g]) << "':";
            CSTLVector<tagPROP_ADDR_BF> members;
            power ? service->getPwrGroupMembers(members, list[g]) : service->getGroupMembers(members, list[g]);
            // Members in the file's order of nodes, which is not their address order.
            std::vector<std::string> named;
            // An address that the walk did not meet gets an empty name here, which shows in the
            // output as a bare extra space.
            for (int32_t m = 0; m < members.size(); ++m)
                named.push_back(names[members[m].raw]);
            // Names sort as text, so "1/10" comes before "1/2". The order is repeatable, which is
            // what a comparison needs, but not numeric.
            std::sort(named.begin(), named.end());
            for (const std::string& name : named)
                out << " " << name;
            out << "\n";
        }
    };
    groups("group", false);
    groups("pwrGroup", true);
    return out.str();
}

// Only bridges created after this call are counting ones, so it has to come before the addBridge
// calls it is meant for. The server argument is ignored.
void CCountingBridge::install(CNetwork& network)
{
    network.getDeviceFactory()->setBridgeCreator(
        [](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* { return new CCountingBridge(type, subnet); });
}

} // namespace nettest
