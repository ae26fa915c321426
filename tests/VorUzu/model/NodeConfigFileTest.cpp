// Bridges, devices and channels stored in a real configuration file and read back: the nodes'
// elements byte for byte as the file format fixes them, and a whole configuration that loads
// back equal. The DIP-switch element of the amplifiers joins this round trip with the
// amplifier classes of the drivers; the test devices here have none.
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/NodeFixture.h"
#include "tests/platform/support/TempFolder.h"

namespace nodetest {
namespace {

namespace fs = std::filesystem;

class NodeConfigFile : public NodeFixture {
protected:
    // Everything the configuration holds, without addresses (loading gives new ones).
    std::string snapshot() { return configurationText(); }

    std::string fileText() { return test_support::TempFolder::read(m_path); }

    test_support::TempFolder m_folder;
    const fs::path m_path = m_folder.path() / "nodes.cfa";
};

TEST_F(NodeConfigFile, TheNodesWriteTheirElementsAsTheFileFormatFixesThem)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    ASSERT_TRUE(setText(bridge, I_CANVAS_LABEL, "Stage"));
    const tagPROP_ADDR_BF device = addDevice(bridge, DEVICE_TYPE_NS::E_P38_VT_8500);
    ASSERT_TRUE(setText(device, I_CANVAS_LABEL, "Amp 1"));
    for (tagPROP_ADDR_BF ch : channelsOf(device))
        ASSERT_TRUE(setText(ch, I_CANVAS_LABEL, ""));

    CXMLDocument document(5);
    modeltest::saveContent(root, document);
    ASSERT_TRUE(document.saveFile(m_path));
    // The worked example of the file format, less the facade, the DIP switches and the groups.
    const std::string expected =
        R"(<root>)"
        R"(<bridge mute="0" allMute="0" strName="Stage" PLFID="3" MDLID="1" subnetID="1" strSerialNo="">)"
        R"(<device PLFID="5" MDLID="1" strSerialNo="" strName="Amp 1" power="0" propAddr="67239936">)"
        R"(<channel muteInd="0" soloInd="0" strName="" bridged="0" propAddr="67240960"/>)"
        R"(<channel muteInd="0" soloInd="0" strName="" bridged="0" propAddr="67241984"/>)"
        R"(</device>)"
        R"(</bridge>)"
        R"(</root>)";
    EXPECT_NE(fileText().find(expected), std::string::npos) << fileText();
}

TEST_F(NodeConfigFile, AConfigurationLoadsBackEqual)
{
    // Three subnets: one named, muted and all-muted, one two-letter, one "@".
    const tagPROP_ADDR_BF stage = addBridge(1);
    const tagPROP_ADDR_BF hall = addBridge(27);
    const tagPROP_ADDR_BF spare = addBridge(0);
    ASSERT_TRUE(setText(stage, I_CANVAS_LABEL, "Stage <left> & \"right\""));
    ASSERT_TRUE(set(stage, I_SUBNET_MUTE_IND, true));
    ASSERT_TRUE(set(stage, I_SUBNET_MUTE_ALL, true));
    ASSERT_TRUE(set(hall, I_SUBNET_MUTE_ALL, true));

    const tagPROP_ADDR_BF p1 = addDevice(stage, DEVICE_TYPE_NS::E_P1_M90_4);
    const tagPROP_ADDR_BF p34 = addDevice(stage, DEVICE_TYPE_NS::E_P34_M14_8);
    const tagPROP_ADDR_BF p38 = addDevice(stage, DEVICE_TYPE_NS::E_P38_VT_4000_Q);
    addDevice(stage, 8);  // an unknown device
    // Configured positions no longer follow the addresses.
    ASSERT_TRUE(bridgeAt(stage).moveDevice(p38, 1));
    ASSERT_TRUE(setText(p1, I_CANVAS_LABEL, "Front fill"));
    ASSERT_TRUE(set(p1, I_DESIRED_PWR_ON, true));
    ASSERT_TRUE(set(channel(p1, 2), I_MUTE_IND, true));
    ASSERT_TRUE(set(channel(p34, 7), I_BRIDGE, true));
    ASSERT_TRUE(setText(channel(p34, 8), I_CANVAS_LABEL, "Sub"));
    ASSERT_TRUE(set(channel(p38, 3), I_SOLO_IND, true));
    addDevices(hall, 3, DEVICE_TYPE_NS::E_P1_M18_4);
    tagPROP_ADDR_BF inserted = PA_NONE;
    ASSERT_TRUE(bridgeAt(hall).insertDevice(inserted, DEVICE_TYPE_NS::E_P38_VT_9500, devicesOf(hall)[1]));
    addDevice(spare, DEVICE_TYPE_NS::E_P34_M7_4);

    const std::string saved = snapshot();
    CXMLDocument document(5);
    modeltest::saveContent(root, document);
    ASSERT_TRUE(document.saveFile(m_path));

    ASSERT_TRUE(root.removeAllNodes());
    ASSERT_TRUE(bridges().empty());
    CXMLDocument reread(5);
    ASSERT_EQ(reread.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
    ASSERT_TRUE(modeltest::loadContent(root, reread));
    EXPECT_EQ(snapshot(), saved);
}

} // namespace
} // namespace nodetest
