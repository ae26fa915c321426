// The configuration's content in the file: a tree with every kind of node goes through a real
// file and comes back equal field by field, and a second save gives the same bytes; older files
// (legacy type numbers, missing attributes) load with their defaults; and damaged content is
// refused with its code while the configuration in memory stays as it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "core/Exception.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/XMLDocument.h"
#include "platform/XmlDom.h"
#include "tests/platform/support/TempFolder.h"
#include "tests/VorUzu/support/LargestNetwork.h"
#include "tests/VorUzu/support/NetworkTestService.h"

namespace {

using nettest::CNetworkTestService;
using nettest::describe;
using test_support::TempFolder;
using namespace DEVICE_TYPE_NS;

constexpr unsigned kVersion = 5;

class CfgFiles : public testing::Test {
protected:
    std::filesystem::path file(const std::string& name) { return m_folder.path() / name; }

    // Saves the service's tree as a configuration file.
    void save(CNetworkTestService& service, const std::filesystem::path& path)
    {
        CXMLDocument document(kVersion);
        service->saveConfiguration(document);
        EXPECT_TRUE(document.saveFile(path));
    }

    // Opens the file as the program does and loads its content into the cleared service.
    void open(CNetworkTestService& service, const std::filesystem::path& path)
    {
        CXMLDocument document(kVersion);
        ASSERT_EQ(document.loadFile(path), CXMLDocument::LOAD_VERIFIED);
        ASSERT_TRUE(service->newConfig());
        CNetwork::AddressMap translated;
        service->loadConfiguration(document, translated);
    }

    TempFolder m_folder;
};

// A tree with every kind of node: two bridges, devices of the three platforms, a device inserted before others (its position differs from its address order), labels
// that need escaping, muted, soloed and bridged channels, a group across both bridges, a power group.
void buildEveryKind(CNetworkTestService& service)
{
    const tagPROP_ADDR_BF first = service.addBridge(1);
    const tagPROP_ADDR_BF second = service.addBridge(40);
    service.setLabel(first, "Stage & <Left> \"main\" 'A'");
    service.setLabel(second, "Balcon \xC3\xA9t\xC3\xA9 \xE2\x82\xAC\ttab");
    const tagPROP_ADDR_BF p1 = service.addDevice(first, E_P1_M70_4);
    const tagPROP_ADDR_BF p34 = service.addDevice(first, E_P34_M30_8);
    const tagPROP_ADDR_BF p38 = service.addDevice(second, E_P38_VT_7000_Q);
    tagPROP_ADDR_BF inserted;
    ASSERT_TRUE(service->insertDevice(inserted, E_P1_M18_4, p38));
    service.setLabel(p1, "Sub L");
    service.setLabel(inserted, "Fill");
    service.setLabel(service.channel(p34, 8), "");
    service.setLabel(service.channel(p34, 1), "Ch\nA");
    EXPECT_TRUE(service->setProperty(makePA(service.channel(p1, 2), I_MUTE_IND), true));
    EXPECT_TRUE(service->setProperty(makePA(second, I_SUBNET_MUTE_IND), true));
    EXPECT_TRUE(service->setProperty(makePA(service.channel(p38, 3), I_SOLO_IND), true));
    EXPECT_TRUE(service->setProperty(makePA(service.channel(p34, 2), I_BRIDGE), true));

    tagPROP_ADDR_BF group;
    ASSERT_TRUE(service->addGroup("Front", group));
    for (const tagPROP_ADDR_BF& channel : {service.channel(p1, 1), service.channel(p34, 5), service.channel(inserted, 4)})
        EXPECT_TRUE(service->setGroupMember(group, channel, true));
    tagPROP_ADDR_BF emptyGroup;
    ASSERT_TRUE(service->addGroup("Nobody", emptyGroup));
    tagPROP_ADDR_BF rack;
    ASSERT_TRUE(service->addPwrGroup("Rack 1", rack));
    EXPECT_TRUE(service->addPwrGroupMember(rack, p38));
    EXPECT_TRUE(service->addPwrGroupMember(rack, inserted));
}

// The model knows one tree at a time: each service below is done with before the next is made.
TEST_F(CfgFiles, EveryKindOfNodeRoundTripsAndSavesTheSameBytesAgain)
{
    std::string expected;
    const std::filesystem::path first = file("first.xml");
    {
        CNetworkTestService original;
        buildEveryKind(original);
        expected = describe(original);
        ASSERT_NE(expected.find("device 40/1 type 5"), std::string::npos) << expected;
        save(original, first);
    }
    const std::filesystem::path second = file("second.xml");
    {
        CNetworkTestService loaded;
        ASSERT_NO_FATAL_FAILURE(open(loaded, first));
        EXPECT_EQ(describe(loaded), expected);
        save(loaded, second);
    }
    const std::filesystem::path third = file("third.xml");
    {
        CNetworkTestService again;
        ASSERT_NO_FATAL_FAILURE(open(again, second));
        EXPECT_EQ(describe(again), expected);
        save(again, third);
    }
    EXPECT_EQ(TempFolder::read(third), TempFolder::read(second));
}

// A digest of a file's bytes (64-bit FNV-1a), so that a test can hold the bytes of a file of
// megabytes in one number.
uint64_t digestOf(const std::string& bytes)
{
    uint64_t digest = 0xcbf29ce484222325u;
    for (const char c : bytes)
        digest = (digest ^ static_cast<unsigned char>(c)) * 0x100000001b3u;
    return digest;
}

// The file's bytes never change for the same tree: saved while the tree writes itself (the
// document writes its text straight away) and saved again after the document turned that text
// into its DOM (whose own writer then writes it) they are the same, and they are the bytes these
// trees have always been saved as: a file that changed its bytes would no longer match the
// checksum other copies of the program compute.
TEST_F(CfgFiles, TheSameTreeAlwaysSavesTheSameBytes)
{
    struct SCase {
        const char* name;
        std::function<void(CNetworkTestService&)> build;
        std::size_t bytes;
        uint64_t digest;
    };
    const SCase cases[] = {
        {"every kind of node", [](CNetworkTestService& service) { buildEveryKind(service); }, 3702, 6690853588449288498u},
        {"the largest network", [](CNetworkTestService& service) { ASSERT_TRUE(nettest::buildLargestNetwork(*service)); },
         6326824, 15324809965118522996u},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        CNetworkTestService service;
        ASSERT_NO_FATAL_FAILURE(c.build(service));
        const std::filesystem::path streamed = file("streamed.xml");
        save(service, streamed);
        const std::filesystem::path throughDom = file("dom.xml");
        {
            CXMLDocument document(kVersion);
            service->saveConfiguration(document);
            ASSERT_EQ(document.getVersion(), kVersion);  // reading turns the document into its DOM
            ASSERT_TRUE(document.saveFile(throughDom));
        }
        const std::string bytes = TempFolder::read(streamed);
        EXPECT_TRUE(bytes == TempFolder::read(throughDom));
        EXPECT_EQ(bytes.size(), c.bytes);
        EXPECT_EQ(digestOf(bytes), c.digest);
    }
}

// The reader refuses a file with more markup than a configuration can hold: the largest one the
// program can make (every bridge, device and channel of the largest network, and every output
// and power group the addresses allow) must still open, with room to spare.
TEST_F(CfgFiles, TheLargestConfigurationOpens)
{
    const std::filesystem::path path = file("largest.cfa");
    std::string expected;
    {
        CNetworkTestService service;
        ASSERT_TRUE(nettest::buildLargestNetwork(*service));
        tagPROP_ADDR_BF added;
        for (int i = 0; i < 200 && service->addGroup("More", added); ++i) {
        }
        for (int i = 0; i < 200 && service->addPwrGroup("More", added); ++i) {
        }
        CSTLVector<tagPROP_ADDR_BF> groups, pwrGroups;
        ASSERT_TRUE(service->getGroups(groups) && service->getPwrGroups(pwrGroups));
        EXPECT_EQ(groups.size(), 126);
        EXPECT_EQ(pwrGroups.size(), 126);
        expected = describe(service);
        save(service, path);
    }
    const std::string text = TempFolder::read(path);
    const auto markup = static_cast<std::size_t>(std::count(text.begin(), text.end(), '<'));
    EXPECT_LE(2 * markup, platform::XmlDocument::kMaxMarkup);
    CNetworkTestService loaded;
    ASSERT_NO_FATAL_FAILURE(open(loaded, path));
    EXPECT_TRUE(describe(loaded) == expected);
}

TEST_F(CfgFiles, AddressMapTranslatesEveryStoredNodeToItsNewAddress)
{
    CXMLDocument document(kVersion);
    tagPROP_ADDR_BF storedGroup;
    std::map<uint32_t, std::string> storedMembers;  // address when saved -> label
    {
        CNetworkTestService original;
        buildEveryKind(original);
        original->saveConfiguration(document);
        CSTLVector<tagPROP_ADDR_BF> groups;
        original->getGroups(groups);
        ASSERT_EQ(groups.size(), 2);
        storedGroup = groups[0];
        CSTLVector<tagPROP_ADDR_BF> members;
        original->getGroupMembers(members, storedGroup);
        for (int32_t m = 0; m < members.size(); ++m)
            storedMembers[members[m].raw] = original.label(members[m]);
    }
    ASSERT_EQ(storedMembers.size(), 3u);

    CNetworkTestService loaded;
    loaded.addBridge(7);  // takes the first bridge number, so every address moves
    CNetwork::AddressMap translated;
    loaded->loadConfiguration(document, translated);
    ASSERT_EQ(translated.count(storedGroup.raw), 1u);
    EXPECT_EQ(loaded.label(translated[storedGroup.raw]), "Front");
    for (const auto& [stored, label] : storedMembers) {
        ASSERT_EQ(translated.count(stored), 1u);
        EXPECT_NE(translated[stored].raw, stored);
        EXPECT_EQ(loaded.label(translated[stored]), label);
    }
}

// A configuration saved by the service as text (without the container's checksum), changed by
// a test and read as XML, so that each value goes through the file's own parsing.
class CfgContent : public testing::Test {
protected:
    void SetUp() override
    {
        // The model reaches its service through the one installed service: the file's source
        // is done with before the configuration that the file comes to is made.
        ASSERT_NO_FATAL_FAILURE(saveSource());
        m_target = std::make_unique<CNetworkTestService>();

        // The configuration that is open when the damaged file comes.
        const tagPROP_ADDR_BF open = target().addBridge(50);
        target().setLabel(open, "Open");
        target().addDevice(open, E_P34_M30_8);
        tagPROP_ADDR_BF openGroup;
        ASSERT_TRUE(target()->addGroup("Open group", openGroup));
        before = describe(target());
    }

    void saveSource()
    {
        CNetworkTestService source;
        const tagPROP_ADDR_BF first = source.addBridge(1);
        const tagPROP_ADDR_BF second = source.addBridge(2);
        source.setLabel(first, "One");
        const tagPROP_ADDR_BF p1 = source.addDevice(first, E_P1_M70_4);
        const tagPROP_ADDR_BF p38 = source.addDevice(second, E_P38_VT_7000_Q);
        tagPROP_ADDR_BF group;
        ASSERT_TRUE(source->addGroup("Front", group));
        EXPECT_TRUE(source->setGroupMember(group, source.channel(p1, 1), true));
        EXPECT_TRUE(source->setGroupMember(group, source.channel(p38, 2), true));
        tagPROP_ADDR_BF rack;
        ASSERT_TRUE(source->addPwrGroup("Rack", rack));
        EXPECT_TRUE(source->addPwrGroupMember(rack, p38));

        CXMLDocument document(kVersion);
        source->saveConfiguration(document);
        TempFolder folder;
        const std::filesystem::path path = folder.path() / "base.xml";
        ASSERT_TRUE(document.saveFile(path));
        goodText = std::regex_replace(TempFolder::read(path), std::regex(" checkSum=\"[^\"]*\""), "");
    }

    CNetworkTestService& target() { return *m_target; }

    // Loads the text's content into the target; the address map it gave.
    CNetwork::AddressMap load(const std::string& text)
    {
        platform::XmlDocument dom;
        const std::string bytes = text;
        const auto parsed = dom.parse(std::as_bytes(std::span(bytes.data(), bytes.size())));
        EXPECT_TRUE(parsed) << text;
        CXMLDocument wrapper(kVersion);
        INode* container = wrapper.wrapNode(dom.documentElement());
        CNetwork::AddressMap translated;
        target()->loadConfiguration(*container, translated);
        return translated;
    }

    static std::string replaceFirst(const std::string& text, const std::string& pattern, const std::string& with)
    {
        return std::regex_replace(text, std::regex(pattern), with, std::regex_constants::format_first_only);
    }

    std::unique_ptr<CNetworkTestService> m_target;
    std::string goodText;
    std::string before;
};

TEST_F(CfgContent, DamagedContentIsRefusedWithItsCodeAndTheOpenConfigurationStays)
{
    const auto sixtyOneDevices = [](std::string text) {
        const std::size_t start = text.find("<device");
        const std::size_t end = text.find("</device>", start) + std::string("</device>").size();
        const std::string device = text.substr(start, end - start);
        for (int i = 0; i < 60; ++i)
            text.insert(end, device);
        return text;
    };
    struct SCase {
        const char* name;
        std::function<std::string(const std::string&)> damage;
        int code;  // the failure's line; 0: another exception of the nodes' own loading
    };
    const SCase cases[] = {
        {"no root", [](const std::string& t) { return std::regex_replace(t, std::regex("(</?)root\\b"), "$1rooot"); },
         CNetwork::LOAD_NO_ROOT},
        {"no member channels", [](const std::string& t) { return std::regex_replace(t, std::regex("memberChannels\\b"), "memberList"); },
         CNetwork::LOAD_NO_MEMBER_CHANNELS},
        {"no member devices", [](const std::string& t) { return std::regex_replace(t, std::regex("memberDevices\\b"), "memberList"); },
         CNetwork::LOAD_NO_MEMBER_DEVICES},
        {"second bridge on one subnet", [](const std::string& t) { return replaceFirst(t, "subnetID=\"2\"", "subnetID=\"1\""); },
         CNetwork::LOAD_BRIDGE_NOT_ADDED},
        {"subnet of the open configuration", [](const std::string& t) { return replaceFirst(t, "subnetID=\"2\"", "subnetID=\"50\""); },
         CNetwork::LOAD_BRIDGE_NOT_ADDED},
        {"subnet 703", [](const std::string& t) { return replaceFirst(t, "subnetID=\"2\"", "subnetID=\"703\""); },
         CNetwork::LOAD_SUBNET_OUT_OF_RANGE},
        {"subnet 4294967295", [](const std::string& t) { return replaceFirst(t, "subnetID=\"2\"", "subnetID=\"-1\""); },
         CNetwork::LOAD_SUBNET_OUT_OF_RANGE},
        {"bridge of no known type", [](const std::string& t) { return replaceFirst(t, "<bridge ([^>]*)PLFID=\"3\"", "<bridge $1PLFID=\"9\""); },
         CNetwork::LOAD_BRIDGE_NOT_ADDED},
        {"legacy type 5 on a device is the bridge's",
         [](const std::string& t) { return replaceFirst(t, "<device PLFID=\"[0-9]+\" MDLID=\"[0-9]+\"", "<device devType=\"5\""); },
         CNetwork::LOAD_DEVICE_NOT_ADDED},
        {"61 devices on one bridge", sixtyOneDevices, CNetwork::LOAD_DEVICE_NOT_ADDED},
        {"no dips", [](const std::string& t) { return replaceFirst(t, "<dips\\b", "<dipz"); }, 0},
        {"address not a number", [](const std::string& t) { return replaceFirst(t, "propAddr=\"[^\"]*\"", "propAddr=\"abc\""); }, 0},
        {"member count not a number",
         [](const std::string& t) { return replaceFirst(t, "nMemberChannels=\"[^\"]*\"", "nMemberChannels=\"two\""); }, 0},
        {"flag not a flag", [](const std::string& t) { return replaceFirst(t, "mute=\"[^\"]*\"", "mute=\"yes\""); }, 0},
        {"subnet beyond 32 bits", [](const std::string& t) { return replaceFirst(t, "subnetID=\"2\"", "subnetID=\"99999999999\""); }, 0},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string damaged = c.damage(goodText);
        ASSERT_NE(damaged, goodText);
        try {
            load(damaged);
            ADD_FAILURE() << "loaded";
        } catch (const HARVEX::CUnexpectedException& e) {
            // Code 0: a node's own refusal, with the node's source.
            if (c.code != 0) {
                EXPECT_EQ(std::string(e.file()), "VorUzu\\Network");
                EXPECT_EQ(std::string(e.message()), "Unexpected exception:");
                EXPECT_EQ(std::string(e.line()), std::to_string(c.code));
            }
        } catch (const std::exception& e) {
            EXPECT_EQ(c.code, 0) << e.what();
        }
        EXPECT_EQ(describe(target()), before);
    }
}

TEST_F(CfgContent, ASwitchCodeOutsideItsTableIsKeptAndSavedBack)
{
    ASSERT_TRUE(target()->newConfig());
    // The P1 amplifier's set is the first in the file.
    ASSERT_NO_THROW(load(replaceFirst(goodText, "VPLA=\"0\"", "VPLA=\"9\"")));
    CXMLDocument saved(kVersion);
    target()->saveConfiguration(saved);
    TempFolder folder;
    ASSERT_TRUE(saved.saveFile(folder.path() / "saved.xml"));
    EXPECT_NE(TempFolder::read(folder.path() / "saved.xml").find("VPLB=\"0\" ModeB=\"0\" VPLA=\"9\" ModeA=\"0\""),
              std::string::npos);
}

TEST_F(CfgContent, OlderAndSparseFilesLoadWithTheirDefaults)
{
    struct SCase {
        const char* name;
        std::function<std::string(const std::string&)> change;
        const char* expected;  // in the loaded part of the description
    };
    const SCase cases[] = {
        {"legacy type numbers",
         [](const std::string& t) {
             std::string text = replaceFirst(t, "<bridge ([^>]*)PLFID=\"3\" MDLID=\"1\"", "<bridge $1devType=\"5\"");
             return replaceFirst(text, "<device PLFID=\"[0-9]+\" MDLID=\"[0-9]+\"", "<device devType=\"1\"");
         },
         "device 1/1 type 2"},
        {"legacy type beyond the table is an unknown device",
         [](const std::string& t) { return replaceFirst(t, "<device PLFID=\"[0-9]+\" MDLID=\"[0-9]+\"", "<device devType=\"77\""); },
         "device 1/1 type 0"},
        {"bridge without subnet", [](const std::string& t) { return replaceFirst(t, " subnetID=\"1\"", ""); }, "bridge 99 'One'"},
        {"member count beyond every list",
         [](const std::string& t) { return replaceFirst(t, "nMemberChannels=\"[^\"]*\"", "nMemberChannels=\"-1\""); },
         "group 'Front': 1/1/1 2/1/2"},
        {"member of no node of the file",
         [](const std::string& t) { return replaceFirst(t, "(<memberChannels )propAddr0=\"[^\"]*\"", "$1propAddr0=\"12345\""); },
         "group 'Front': 2/1/2"},
        {"power group member that is a channel",
         [](const std::string& t) {
             const std::smatch found = [&] {
                 std::smatch m;
                 std::regex_search(t, m, std::regex("<channel [^>]*propAddr=\"([^\"]*)\""));
                 return m;
             }();
             return replaceFirst(t, "(<memberDevices )propAddr0=\"[^\"]*\"", "$1propAddr0=\"" + found[1].str() + "\"");
         },
         "pwrGroup 'Rack':\n"},
        {"surplus channel elements",
         [](const std::string& t) {
             const std::size_t at = t.find("</device>");
             return t.substr(0, at) + "<channel strName=\"extra\" propAddr=\"1\"/>" + t.substr(at);
         },
         "group 'Front': 1/1/1 2/1/2"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(target()->newConfig());
        ASSERT_NO_THROW(load(c.change(goodText)));
        const std::string loaded = describe(target());
        EXPECT_NE(loaded.find(c.expected), std::string::npos) << loaded;
    }
}

} // namespace
