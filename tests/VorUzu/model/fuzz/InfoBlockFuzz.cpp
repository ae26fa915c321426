// Arbitrary attribute texts in a device and a bridge element, loaded by the information
// blocks: a value that is not a number is refused with the document's exception, anything else
// gives a type the factory knows (or 0) and a subnet that labels can letter, and what was
// loaded saves and loads back the same.
//
// Input: the attribute values one after the other, each ended by a 0 byte, for the keys
// below in turn; a value starting with 0x01 leaves its attribute out.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "VorUzu/model/CfgBridgeInfoBlock.h"
#include "VorUzu/model/CfgDevInfoBlock.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/FuzzAttributes.h"
#include "tests/VorUzu/model/support/TestServices.h"

namespace {

const char* const kKeys[] = {"PLFID", "MDLID", "devType", "subnetID", "strSerialNo", "strName"};
constexpr int CREATED_SUBNET = 7;

template <typename Block>
bool load(Block& block, INode& node)
{
    try {
        block.load(node);
        return true;
    } catch (const CXMLDocument::CXMLOperationFailureException&) {
        return false;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static modeltest::CTestServices services;
    const uint8_t* end = data + size;
    CXMLDocument document(5);
    INode& deviceNode = *document.addNode("device");
    INode& bridgeNode = *document.addNode("bridge");
    modeltest::fillAttributes(deviceNode, kKeys, data, end);
    modeltest::fillAttributes(bridgeNode, kKeys, data, end);

    CDeviceTypeInfo deviceType;
    services.m_factory.getDeviceTypeInfo(deviceType, DEVICE_TYPE_NS::E_P1_M70_4);
    CBridgeTypeInfo bridgeType;
    services.m_factory.getBridgeTypeInfo(bridgeType, DEVICE_TYPE_NS::E_P21_RBX24E);
    CCfgDevInfoBlock device(nullptr, deviceType, 1);
    CCfgBridgeInfoBlock bridge(nullptr, bridgeType, CREATED_SUBNET);

    if (load(device, deviceNode)) {
        CGenDevTypeInfo known;
        const int type = device.getDevInfo().m_devType;
        if (type != 0 && !services.m_factory.getTypeInfo(known, type))
            std::abort();
        CXMLDocument copy(5);
        INode& saved = *copy.addNode("device");
        device.save(saved);
        CCfgDevInfoBlock again(nullptr, deviceType, 1);
        if (!load(again, saved) || again.getDevInfo().m_devType != type ||
            !again.getDevInfo().m_strName.isEqual(device.getDevInfo().m_strName) ||
            !again.getDevInfo().m_strSerialNo.isEqual(device.getDevInfo().m_strSerialNo))
            std::abort();
    }
    if (load(bridge, bridgeNode)) {
        const int subnet = bridge.getInfo().m_nSubnet;
        if (subnet < 0 || subnet > NUM_LETTER_NAMES)
            std::abort();
        CXMLDocument copy(5);
        INode& saved = *copy.addNode("bridge");
        bridge.save(saved);
        CCfgBridgeInfoBlock again(nullptr, bridgeType, 1);
        if (!load(again, saved) || again.getInfo().m_nSubnet != subnet)
            std::abort();
    }
    return 0;
}
