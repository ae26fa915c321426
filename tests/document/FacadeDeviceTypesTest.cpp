// The facade lists the device types a bridge type can hold: every bridge type holds every device
// type, so whatever type is named the list is the network service's, in its order.
#include "document/VorUzuFacade.h"

#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/model/GenDevTypeInfo.h"
#include "tests/document/support/TreeNetwork.h"

namespace {

class TypedNetwork : public doctest::TreeNetwork {
public:
    bool getDevTypes(std::vector<CGenDevTypeInfo>& types) override
    {
        types.clear();
        for (int type : {7, 3, 12}) {
            types.emplace_back();
            types.back().m_devType = type;
        }
        return true;
    }
};

TEST(FacadeDeviceTypes, EveryBridgeTypeHoldsTheServicesDeviceTypesInOrder)
{
    TypedNetwork network;
    CVorUzuFacade facade{network};
    for (int bridgeType : {doctest::TreeNetwork::BRIDGE_TYPE, 0, 99}) {
        SCOPED_TRACE(bridgeType);
        std::vector<CGenDevTypeInfo> types(1);
        ASSERT_TRUE(facade.getDevTypes(types, bridgeType));
        std::vector<int> codes;
        for (const CGenDevTypeInfo& type : types)
            codes.push_back(type.m_devType);
        EXPECT_EQ(codes, (std::vector<int>{7, 3, 12}));
    }
}

} // namespace
