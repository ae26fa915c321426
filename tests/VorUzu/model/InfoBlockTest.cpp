/*
 * Tests the device and bridge information blocks: which properties they answer to, when they
 * notify their owner, and what they write to and take from an XML element. Type information comes
 * from the factory in the test services, and a recording owner stands where the real container
 * would. The two round-trip tests save into one document, write it to a temporary folder, read it
 * back through a second document and load a block created with a different type or subnet, so that
 * value must come from the file. Other load tests fill the element by hand to reach missing, older
 * and malformed values.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "VorUzu/model/CfgBridgeInfoBlock.h"
#include "VorUzu/model/CfgDevInfoBlock.h"
#include "VorUzu/model/UcaContainer.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/TestServices.h"
#include "tests/platform/support/TempFolder.h"

namespace {

class CRecordingInfoOwner : public CUcaContainer {
public:
    // Appends without calling the base class, so the list shows both the order of notifications
    // and any repeats.
    void propertyChanged(int index) override { changes.push_back(index); }
    std::vector<int> changes;
};

class InfoBlockTest : public testing::Test {
protected:
    CDeviceTypeInfo deviceType(int type)
    {
        CDeviceTypeInfo info;
        services.m_factory.getDeviceTypeInfo(info, type);
        return info;
    }
    CBridgeTypeInfo bridgeType()
    {
        CBridgeTypeInfo info;
        services.m_factory.getBridgeTypeInfo(info, DEVICE_TYPE_NS::E_P21_RBX24E);
        return info;
    }
    // The device identity with serial number 1 and version 1.2, known to the service.
    CUniqueID boundIdentity()
    {
        std::vector<uint8_t> bytes = {4, 0, 0, 1, 0, 0x20, 0, 0x20, 0, 0, 0, 0, 0, 0, 0x45, 0, 0x12};
        CDeviceInfoF4 record;
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and cannot
        // stand in a function that returns one.
        EXPECT_TRUE(record.setRaw(bytes));
        CDeviceUIDValue value;
        value = record;
        return services.m_uids.getDeviceUID(value);
    }
    std::string fileText() { return test_support::TempFolder::read(m_path); }

    modeltest::CTestServices services;
    CRecordingInfoOwner owner;
    test_support::TempFolder m_folder;
    // Must stay below m_folder: members are initialised in declaration order, and this path is
    // built from the folder.
    const std::filesystem::path m_path = m_folder.path() / "infoblock.cfa";
};

TEST_F(InfoBlockTest, DeviceBlockServesNameAndIntegerOnly)
{
    CCfgDevInfoBlock block(&owner, deviceType(DEVICE_TYPE_NS::E_P38_VT_7000_Q), 3);
    const CCfgDevInfo info = block.getDevInfo();
    EXPECT_EQ(info.m_devType, 14);
    EXPECT_EQ(info.m_nChannels, 4);
    EXPECT_EQ(info.m_nDeviceNumber, 3);
    EXPECT_TRUE(info.m_strModel.isEqual("VT7000Q"));
    // A new block has no identity until setIdentity is called.
    EXPECT_TRUE(info.m_uniqueID.isEmpty());

    IProperty& p = block;
    EXPECT_TRUE(p.setProperty(I_CANVAS_LABEL, CSTLString("B3")));
    // Setting the value it already holds succeeds but does not notify: the four calls here leave
    // two entries in owner.changes.
    EXPECT_TRUE(p.setProperty(I_CANVAS_LABEL, CSTLString("B3")));
    EXPECT_TRUE(p.setProperty(21, 7));
    EXPECT_TRUE(p.setProperty(21, 7));
    EXPECT_EQ(owner.changes, std::vector<int>({I_CANVAS_LABEL, 21}));
    // The type must fit the index: a bool is refused for 21 even though it would convert to an
    // integer. The read below still gives 7, so the refused value was not stored as 1.
    EXPECT_FALSE(p.setProperty(21, true));
    EXPECT_FALSE(p.setProperty(I_CANVAS_LABEL, 1));
    EXPECT_FALSE(p.setProperty(I_CONN_STATE, 1));
    int value = 0;
    EXPECT_TRUE(p.getProperty(21, value));
    EXPECT_EQ(value, 7);
    std::vector<int> indices;
    block.getAddresses(indices);
    EXPECT_EQ(indices, std::vector<int>({I_CANVAS_LABEL, 21}));
}

TEST_F(InfoBlockTest, IdentityGivesVersionAndSerialTexts)
{
    CCfgDevInfoBlock block(&owner, deviceType(DEVICE_TYPE_NS::E_P1_M70_4), 1);
    block.setIdentity(boundIdentity());
    CCfgDevInfo info = block.getDevInfo();
    EXPECT_TRUE(info.m_strVersion.isEqual("1.2"));
    EXPECT_TRUE(info.m_strSerialNo.isEqual("00000001"));
    // Changing the identity does not go through propertyChanged, unlike setting the label.
    EXPECT_TRUE(owner.changes.empty());

    block.setIdentity(CUniqueID(99));  // never assigned: nothing to show
    // The info is a copy taken earlier, so it has to be fetched again. The number 99 is kept,
    // while the serial text of the previous identity is cleared rather than left behind.
    info = block.getDevInfo();
    EXPECT_EQ(info.m_uniqueID.getValue(), 99u);
    EXPECT_TRUE(info.m_strSerialNo.empty());
    block.setIdentity(CUniqueID());
    EXPECT_TRUE(block.getDevInfo().m_strVersion.empty());
}

// Saved into a real configuration file and loaded back: the same record.
TEST_F(InfoBlockTest, DeviceBlockSurvivesAConfigurationFile)
{
    CCfgDevInfoBlock saved(&owner, deviceType(DEVICE_TYPE_NS::E_P38_VT_8500), 1);
    saved.setIdentity(boundIdentity());
    static_cast<IProperty&>(saved).setProperty(I_CANVAS_LABEL, CSTLString("Amp <1> & \"2\""));
    {
        CXMLDocument document(5);
        saved.save(*document.addNode("device"));
        ASSERT_TRUE(document.saveFile(m_path));
    }
    // Matches the whole element, so attribute order counts too. The markup characters in the name
    // must be escaped, and the version text is not written.
    EXPECT_NE(fileText().find(R"(<device PLFID="5" MDLID="1" strSerialNo="00000001" strName="Amp &lt;1&gt; &amp; &quot;2&quot;"/>)"),
              std::string::npos)
        << fileText();

    CXMLDocument document(5);
    ASSERT_EQ(document.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
    INode* node = document.findNode("device");
    ASSERT_NE(node, nullptr);
    // A separate owner, because the first one already recorded the label set on the saved block.
    CRecordingInfoOwner loadedOwner;
    // Created with another type than the saved block, so equal types below prove that load
    // replaced it.
    CCfgDevInfoBlock loaded(&loadedOwner, deviceType(DEVICE_TYPE_NS::E_P1_M70_4), 1);
    loaded.load(*node);
    const CCfgDevInfo a = saved.getDevInfo();
    const CCfgDevInfo b = loaded.getDevInfo();
    EXPECT_EQ(b.m_devType, a.m_devType);
    EXPECT_TRUE(b.m_strSerialNo.isEqual(a.m_strSerialNo));
    EXPECT_TRUE(b.m_strName.isEqual(a.m_strName));
    EXPECT_EQ(loadedOwner.changes, std::vector<int>({I_CANVAS_LABEL}));  // the name is notified
}

TEST_F(InfoBlockTest, DeviceTypeFromNewAndOldFiles)
{
    struct Case {
        const char* what;
        std::vector<std::pair<const char*, uint32_t>> attributes;
        int type;
    };
    // PLFID decides which scheme applies: once it is there, a missing MDLID gives 0 and devType is
    // not consulted, so the second row is 0 and not 3. Without PLFID the older devType is
    // translated, 2 to 3 and 5 to 6. Unknown numbers give 0 instead of failing; 4000000000 also
    // lies beyond a signed 32-bit integer.
    const Case cases[] = {
        {"model identity", {{"PLFID", 4}, {"MDLID", 5}}, 7},
        {"model number missing: 0", {{"PLFID", 1}, {"devType", 2}}, 0},
        {"older type number", {{"devType", 2}}, 3},
        {"older number of the bridge", {{"devType", 5}}, 6},
        {"older number unknown", {{"devType", 77}}, 0},
        {"nothing", {}, 0},
        {"a model the table lacks", {{"PLFID", 1}, {"MDLID", 4000000000u}}, 0},
    };
    CXMLDocument document(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INode* node = document.addNode("device");
        for (const auto& [name, value] : c.attributes)
            node->setUInt32(name, value);
        // This type has number 1, which no row expects, so a load that left the type alone would
        // fail in each row.
        CCfgDevInfoBlock block(&owner, deviceType(DEVICE_TYPE_NS::E_P1_M90_4), 1);
        block.load(*node);
        EXPECT_EQ(block.getDevInfo().m_devType, c.type);
    }
}

// A value that is not a number is refused before anything is taken from the element.
TEST_F(InfoBlockTest, MalformedValuesAreRefused)
{
    CXMLDocument document(5);
    INode* node = document.addNode("device");
    node->setString("PLFID", CSTLString("abc"));
    node->setString("strName", CSTLString("never"));
    CCfgDevInfoBlock block(&owner, deviceType(DEVICE_TYPE_NS::E_P1_M90_4), 1);
    EXPECT_THROW(block.load(*node), CXMLDocument::CXMLOperationFailureException);
    // Still the type from creation. An unknown number would have turned it into 0, but a malformed
    // one throws and leaves the block as it was.
    EXPECT_EQ(block.getDevInfo().m_devType, 1);
    EXPECT_TRUE(block.getDevInfo().m_strName.empty());
}

TEST_F(InfoBlockTest, BridgeBlockSurvivesAConfigurationFile)
{
    CCfgBridgeInfoBlock saved(&owner, bridgeType(), 12);
    CCfgBridgeInfo info = saved.getInfo();
    info.m_strSerialNo.assign("00004711");
    // The info edited above is a local copy; the serial number reaches the block through this
    // call.
    saved.setInfo(info);
    {
        CXMLDocument document(5);
        saved.save(*document.addNode("bridge"));
        ASSERT_TRUE(document.saveFile(m_path));
    }
    EXPECT_NE(fileText().find(R"(<bridge PLFID="3" MDLID="1" subnetID="12" strSerialNo="00004711"/>)"), std::string::npos)
        << fileText();
    CXMLDocument document(5);
    ASSERT_EQ(document.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
    // Created with subnet 99, so the 12 expected below can only come from the file.
    CCfgBridgeInfoBlock loaded(&owner, bridgeType(), 99);
    loaded.load(*document.findNode("bridge"));
    EXPECT_EQ(loaded.getInfo().m_devType, 6);
    EXPECT_EQ(loaded.getInfo().m_nSubnet, 12);
    EXPECT_TRUE(loaded.getInfo().m_strSerialNo.isEqual("00004711"));
    // The saved element has no device limit, so this value does not come from the file.
    EXPECT_EQ(loaded.getInfo().m_nDeviceLimit, 60u);
}

// Without a usable "subnetID" the bridge keeps the subnet it was created with: taking a
// default of 1 could give two bridges subnet 1, and a huge number has no label.
TEST_F(InfoBlockTest, BridgeSubnetFromTheFileIsChecked)
{
    struct Case {
        const char* what;
        // A flag of its own, since 0 is a valid stored subnet and cannot also mean a missing
        // attribute.
        bool present;
        uint32_t subnet;
        int expected;
    };
    // One or two letters give 26 + 26 * 26 = 702 labels, so 702 is accepted and 703 is not. A
    // stored -1 reads as 4294967295 when unsigned and fails the same upper limit. Zero is taken as
    // it is.
    const Case cases[] = {
        {"present", true, 1, 1},       {"zero", true, 0, 0},
        {"highest lettered", true, 702, 702},
        {"missing", false, 0, 99},     {"beyond the letters", true, 703, 99},
        {"negative in the file", true, 4294967295u, 99},
    };
    CXMLDocument document(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        INode* node = document.addNode("bridge");
        node->setUInt32("PLFID", 3);
        node->setUInt32("MDLID", 1);
        if (c.present)
            node->setUInt32("subnetID", c.subnet);
        // No row stores 99, so finding it after the load means the subnet from creation was kept.
        CCfgBridgeInfoBlock block(&owner, bridgeType(), 99);
        block.load(*node);
        EXPECT_EQ(block.getInfo().m_nSubnet, c.expected);
    }
}

TEST_F(InfoBlockTest, BridgeBlockAnswersToNoIndex)
{
    CCfgBridgeInfoBlock block(&owner, bridgeType(), 1);
    IProperty& p = block;
    // Starts with an entry, so the test also shows that getAddresses empties the list instead of
    // appending to it.
    std::vector<int> indices{1};
    block.getAddresses(indices);
    EXPECT_TRUE(indices.empty());
    CSTLString text;
    // The device block accepts this same index and type; the bridge block refuses both writing and
    // reading it.
    EXPECT_FALSE(p.setProperty(I_CANVAS_LABEL, CSTLString("x")));
    EXPECT_FALSE(p.getProperty(I_CANVAS_LABEL, text));
    int value = 0;
    EXPECT_FALSE(p.getProperty(0, value));
}

} // namespace
