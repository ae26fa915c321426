#include "tests/VorUzu/support/NetworkTestService.h"

#include <gtest/gtest.h>

#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/IChannel.h"
#include "core/STLString.h"
#include "core/STLVector.h"

namespace nettest {

CEthServer::CEthSettings loopbackOnly()
{
    CEthServer::CEthSettings settings;
    settings.slots[0] = {true, true};
    return settings;
}

CNetworkTestService::CNetworkTestService() : network(loopbackOnly(), clock)
{
    network.init();
}

CNetworkTestService::~CNetworkTestService()
{
    network.goOffline();
    network.shutdown();
}

tagPROP_ADDR_BF CNetworkTestService::addBridge(int subnet)
{
    tagPROP_ADDR_BF address;
    EXPECT_TRUE(network.addBridge(address, DEVICE_TYPE_NS::E_P21_RBX24E, subnet)) << "subnet " << subnet;
    return address;
}

tagPROP_ADDR_BF CNetworkTestService::addDevice(const tagPROP_ADDR_BF& bridge, int type)
{
    tagPROP_ADDR_BF address;
    EXPECT_TRUE(network.addDevice(address, type, bridge)) << "type " << type;
    return address;
}

tagPROP_ADDR_BF CNetworkTestService::channel(const tagPROP_ADDR_BF& device, int n)
{
    CSTLVector<tagPROP_ADDR_BF> channels;
    EXPECT_TRUE(network.getChannels(channels, device));
    if (n < 1 || n > channels.size()) {
        ADD_FAILURE() << "no channel " << n;
        return PA_NONE;
    }
    return channels[n - 1];
}

int CNetworkTestService::positionOf(const tagPROP_ADDR_BF& device)
{
    CCfgDevInfo info;
    EXPECT_TRUE(network.getDevInfo(info, device));
    return info.m_nDeviceNumber;
}

std::string CNetworkTestService::label(const tagPROP_ADDR_BF& node)
{
    CSTLString text;
    EXPECT_TRUE(network.getProperty(makePA(node, I_CANVAS_LABEL), static_cast<IString&>(text)));
    return text.c_str();
}

void CNetworkTestService::setLabel(const tagPROP_ADDR_BF& node, const char* text)
{
    CSTLString value(text);
    EXPECT_TRUE(network.setProperty(makePA(node, I_CANVAS_LABEL), static_cast<const IString&>(value)));
}

void CCountingBridge::install(CNetwork& network)
{
    network.getDeviceFactory()->setBridgeCreator(
        [](const CBridgeTypeInfo& type, int subnet, CEthServer*) -> IBridge* { return new CCountingBridge(type, subnet); });
}

} // namespace nettest
