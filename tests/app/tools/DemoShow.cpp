#include "tests/app/tools/DemoShow.h"

#include <cstdint>

#include "VorUzu/model/DeviceType.h"
#include "VorUzu/model/INode.h"
#include "core/KeyStrings.h"
#include "core/STLVector.h"
#include "document/TarnixDoc.h"
#include "document/XMLDocument.h"
#include "tests/bridgesim/harness/DefaultAmps.h"

namespace demoshow {

namespace {

// One simulated bridge per subnet: the simulator gives its bridges the subnets 1 and up (its
// --subnet left at the default) and the serial numbers from kFirstBridgeSerial up, both in the
// order of their addresses, so the bridge of a subnet has the serial number below.
constexpr int kBridges = 2;

uint32_t simulatedBridgeSerial(uint32_t subnet)
{
    return bridgesim::kFirstBridgeSerial + subnet - 1;
}

bool buildShow(CVorUzuFacade& facade)
{
    tagPROP_ADDR_BF stage, amps;
    bool built = facade.addGroup("Stage", stage) && facade.addPwrGroup("Amp racks", amps);
    for (int subnet = 1; subnet <= kBridges && built; ++subnet) {
        tagPROP_ADDR_BF bridge;
        built = facade.addBridge(bridge, DEVICE_TYPE_NS::E_P21_RBX24E, subnet);
        std::vector<int> types;
        for (const bridgesim::SimAmp& amp : bridgesim::kDefaultAmps)
            types.push_back(amp.type);
        // The simulator's "5.1,4.3" after the defaults on the second bridge.
        if (subnet == 2)
            types.insert(types.end(), {DEVICE_TYPE_NS::E_P38_VT_8500, DEVICE_TYPE_NS::E_P34_M14_4});
        for (int type : types) {
            tagPROP_ADDR_BF device;
            built = built && facade.addDevice(device, type, bridge) && facade.addPwrGroupMember(amps, device);
            CSTLVector<tagPROP_ADDR_BF> channels;
            if (built && facade.getChannels(channels, device) && channels.size() > 0)
                built = facade.setGroupMember(stage, channels[0], true);
        }
    }
    return built;
}

// Gives each bridge of the saved file the serial number of the simulated bridge of its subnet,
// in the eight digits in which the program stores the serial number of a bridge it connected
// (the file's own writer keeps the attributes' order and the checksum).
bool nameBridgeSerials(const std::string& path)
{
    CXMLDocument file(CTarnixDoc::DATA_FILE_VERSION);
    if (file.loadFile(path) != CXMLDocument::LOAD_VERIFIED)
        return false;
    INode* root = file.findNode(KEY_ELEM_ROOT);
    if (root == nullptr)
        return false;
    std::vector<INode*> bridges;
    root->getNodes(KEY_ELEM_BRIDGE, bridges);
    for (INode* bridge : bridges) {
        uint32_t subnet = 0;
        if (!bridge->getUInt32(KEY_CFG_BRIDGE_SUBNET_ID, subnet, 0) || subnet < 1 || subnet > kBridges)
            return false;
        CSTLString serial;
        serial.format("%08d", static_cast<int>(simulatedBridgeSerial(subnet)));
        bridge->setString(KEY_CFG_BRIDGE_SERIAL_NO, serial);
    }
    return bridges.size() == kBridges && file.saveFile(path);
}

} // namespace

std::vector<std::string> simulatorOptions()
{
    return {"--bridges", std::to_string(kBridges), "--amps", "1.1x2,5.3,4.5", "--amps", "1.1x2,5.3,4.5,5.1,4.3",
            "--name", "DEMO"};
}

bool writeShow(CTarnixDoc& document, const std::string& path)
{
    return buildShow(document.getFacade()) && document.OnSaveDocument(path) && nameBridgeSerials(path);
}

} // namespace demoshow
