// Opening and saving the configuration through the document: round trip, every kind of bad
// file leaving the previous configuration, path, title and modified flag as they were, the
// facade's stored groups translated by kind, old files given their power groups, the save
// question whenever something would be lost, and a configuration too large to open again refused
// without touching the file.
#include "document/TarnixDoc.h"

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <new>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/DocStrings.h"
#include "document/IView.h"
#include "document/XMLDocument.h"
#include "platform/XmlDom.h"
#include "platform/XmlLimits.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/document/support/TreeNetwork.h"

namespace {

namespace fs = std::filesystem;
using doctest::ScriptedShell;
using doctest::TreeNetwork;
using PA = tagPROP_ADDR_BF;

std::string readText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class TarnixDocFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = fs::temp_directory_path() / ("tarnixdoc-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(m_dir);
        doc.setShell(&shell);
    }
    void TearDown() override { fs::remove_all(m_dir); }

    fs::path file(const char* name) { return m_dir / name; }

    // Two bridges with an amplifier each, labels, a user group and a user power group.
    void buildConfiguration()
    {
        CVorUzuFacade& facade = doc.getFacade();
        PA first, second, amp, group, pwrGroup;
        ASSERT_TRUE(facade.addBridge(first, TreeNetwork::BRIDGE_TYPE, 1));
        ASSERT_TRUE(facade.addBridge(second, TreeNetwork::BRIDGE_TYPE, 2));
        ASSERT_TRUE(facade.setProperty(makePA(first, I_CANVAS_LABEL), CSTLString("Front")));
        ASSERT_TRUE(facade.addDevice(amp, TreeNetwork::AMP_TYPE, first));
        ASSERT_TRUE(facade.addDevice(amp, TreeNetwork::AMP_TYPE, second));
        ASSERT_TRUE(facade.addGroup("Stage", group));
        ASSERT_TRUE(facade.addPwrGroup("Racks", pwrGroup));
    }

    // What the user sees of the configuration: bridges, groups and power groups with their
    // labels and the facade's roles.
    std::string describe()
    {
        CVorUzuFacade& facade = doc.getFacade();
        std::ostringstream out;
        CSTLVector<PA> list;
        facade.getBridges(list, PA_ROOT);
        for (int32_t i = 0; i < list.size(); ++i) out << "bridge " << network.label(list[i]) << "\n";
        facade.getGroups(list);
        for (int32_t i = 0; i < list.size(); ++i)
            out << "group " << network.label(list[i]) << (facade.isAllGroup(list[i]) ? " all" : "")
                << (facade.isSubnetGroup(list[i]) ? " subnet" : "") << "\n";
        facade.getPwrGroups(list);
        for (int32_t i = 0; i < list.size(); ++i)
            out << "power group " << network.label(list[i]) << (facade.isSystemPwrGroup(list[i]) ? " system" : "")
                << (facade.isSubnetPwrGroup(list[i]) ? " subnet" : "") << "\n";
        return out.str();
    }

    // Writes a file with a valid checksum whose content the test shapes.
    void writeFile(const fs::path& path, unsigned version, const std::function<void(CXMLDocument&)>& shape)
    {
        CXMLDocument xml(version);
        shape(xml);
        ASSERT_TRUE(xml.saveFile(path));
    }

    fs::path m_dir;
    TreeNetwork network;
    ScriptedShell shell;
    CTarnixDoc doc{network};
};

TEST_F(TarnixDocFileTest, SavedConfigurationOpensEqual)
{
    buildConfiguration();
    const std::string before = describe();
    ASSERT_TRUE(doc.saveDocumentAs() == false);  // no path chosen: nothing saved
    shell.savePaths.push_back(file("show.cfa").string());
    ASSERT_TRUE(doc.saveDocument());
    EXPECT_FALSE(doc.IsModified());
    EXPECT_EQ(doc.GetTitle(), "show.cfa");

    ASSERT_TRUE(doc.openDocument(file("show.cfa").string()));
    EXPECT_EQ(describe(), before);
    EXPECT_FALSE(doc.IsModified());
    EXPECT_TRUE(doc.getOpenError().empty());
    EXPECT_EQ(shell.waitCursorDepth, 0);
    ASSERT_FALSE(shell.broadcasts.empty());
    EXPECT_EQ(shell.broadcasts.back().kind, IView::E_CONFIG_CHANGED);
    // Saving the opened configuration again gives the same file.
    const std::string first = readText(file("show.cfa"));
    ASSERT_TRUE(doc.OnSaveDocument(file("again.cfa").string()));
    EXPECT_EQ(readText(file("again.cfa")), first);
}

TEST_F(TarnixDocFileTest, ConfigurationsWithoutBridgesOpen)
{
    // No bridge means no All group and no system power group: stored as 0, read as none.
    ASSERT_TRUE(doc.OnSaveDocument(file("empty.cfa").string()));
    PA group;
    ASSERT_TRUE(doc.getFacade().addGroup("Stage", group));
    ASSERT_TRUE(doc.OnSaveDocument(file("group.cfa").string()));
    ASSERT_TRUE(doc.openDocument(file("empty.cfa").string())) << doc.getOpenError();
    EXPECT_EQ(describe(), "");
    ASSERT_TRUE(doc.openDocument(file("group.cfa").string())) << doc.getOpenError();
    EXPECT_EQ(describe(), "group Stage\n");
}

TEST_F(TarnixDocFileTest, BadFilesLeaveTheDocumentAsItWas)
{
    buildConfiguration();
    ASSERT_TRUE(doc.OnSaveDocument(file("good.cfa").string()));
    ASSERT_TRUE(doc.openDocument(file("good.cfa").string()));
    PA extra;
    ASSERT_TRUE(doc.getFacade().addGroup("Unsaved", extra));
    const std::string before = describe();

    std::string damaged = readText(file("good.cfa"));
    damaged.replace(damaged.find("Front"), 5, "Frint");
    std::ofstream(file("checksum.cfa"), std::ios::binary) << damaged;
    std::ofstream(file("garbage.cfa"), std::ios::binary) << "not a configuration";
    writeFile(file("version6.cfa"), 6, [](CXMLDocument&) {});
    writeFile(file("version0.cfa"), 0, [](CXMLDocument&) {});
    writeFile(file("nofacade.cfa"), 5, [](CXMLDocument& xml) { xml.addNode("root"); });
    // The All group's stored address names a power group of the file: the wrong kind.
    writeFile(file("wrongkind.cfa"), 5, [](CXMLDocument& xml) {
        INode* facade = xml.addNode("VorUzuFacade");
        facade->setUInt32("allGrpAddr", 0x00040400u);
        INode* root = xml.addNode("root");
        INode* pwrGroup = root->addNode("pwrGroup");
        pwrGroup->setUInt32("propAddr", 0x00040400u);
        pwrGroup->addNode("memberDevices")->setUInt32("nMemberDevices", 0);
    });
    // A signed file of nothing but empty elements, far more than any configuration holds: the
    // program writes it on request, yet reading it would cost a hundred bytes per four of text.
    writeFile(file("manyelements.cfa"), 5, [](CXMLDocument& xml) {
        xml.addNode("VorUzuFacade");
        INode* root = xml.addNode("root");
        for (std::size_t i = 0; i <= platform::XmlDocument::kMaxMarkup; ++i)
            root->addNode("x");
    });
    // Signed files of attributes only, beyond what any configuration holds: spread over many
    // elements, and in one element.
    writeFile(file("attributes.cfa"), 5, [](CXMLDocument& xml) {
        const std::vector<uint32_t> values(100, 0);
        INode* root = xml.addNode("root");
        for (std::size_t i = 0; i <= platform::XmlLimits::kShortListAttributes / values.size(); ++i)
            root->addNode("x")->setNumberedUInt32s("a", values);
    });
    writeFile(file("longelement.cfa"), 5, [](CXMLDocument& xml) {
        xml.addNode("root")->setNumberedUInt32s("a", std::vector<uint32_t>(platform::XmlLimits::kAttributesPerElement + 1, 0));
    });
    // The All group's stored address names no group of the file at all.
    writeFile(file("unknowngroup.cfa"), 5, [](CXMLDocument& xml) {
        INode* facade = xml.addNode("VorUzuFacade");
        facade->setUInt32("allGrpAddr", 0x00020400u);
        xml.addNode("root");
    });

    const std::string open545 = docstrings::OPEN_EXCEPTION.text;
    const struct {
        const char* file;
        std::string error;
        bool exception;
    } cases[] = {
        {"missing.cfa", docstrings::OPEN_FAILED.text, false},
        {"garbage.cfa", docstrings::OPEN_FAILED.text, false},
        {"checksum.cfa", docstrings::OPEN_FAILED.text, false},
        {"manyelements.cfa", docstrings::OPEN_FAILED.text, false},
        {"attributes.cfa", docstrings::OPEN_FAILED.text, false},
        {"longelement.cfa", docstrings::OPEN_FAILED.text, false},
        {"version6.cfa", docstrings::VERSION_UNSUPPORTED.text, false},
        {"version0.cfa", docstrings::VERSION_UNSUPPORTED.text, false},
        {"nofacade.cfa", open545 + "Unexpected exception:", true},
        {"wrongkind.cfa", open545 + "Unexpected exception:", true},
        {"unknowngroup.cfa", open545 + "Unexpected exception:", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        doc.clearOpenError();
        shell.messages.clear();
        shell.messageAnswers = {shell::IDNO};  // the save question: go on without saving
        EXPECT_FALSE(doc.openDocument(file(c.file).string()));
        if (c.exception) {
            EXPECT_EQ(doc.getOpenError().substr(0, c.error.size()), c.error);
            EXPECT_LE(doc.getOpenError().size(), CTarnixDoc::OPEN_ERROR_LENGTH);
        } else {
            EXPECT_EQ(doc.getOpenError(), c.error);
        }
        EXPECT_EQ(describe(), before);
        EXPECT_EQ(doc.GetPathName(), file("good.cfa").string());
        EXPECT_EQ(doc.GetTitle(), "good.cfa");
        EXPECT_TRUE(doc.IsModified());
        EXPECT_EQ(shell.waitCursorDepth, 0);
        EXPECT_EQ(shell.messages.size(), 1u);  // the document itself shows nothing
    }
    // The facade listens again after the failed loads: a new bridge gets its groups.
    PA bridge;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 9));
    PA subnet;
    EXPECT_TRUE(doc.getFacade().getSubnetGroup(subnet, bridge));
}

TEST_F(TarnixDocFileTest, AnyExceptionWhileLoadingIsAnOpenError)
{
    buildConfiguration();
    ASSERT_TRUE(doc.OnSaveDocument(file("show.cfa").string()));
    const std::string before = describe();
    bool thrown = false;
    network.beforeLoad = [&] {
        if (thrown) return;  // the previous configuration loads back
        thrown = true;
        throw std::bad_alloc();
    };
    EXPECT_FALSE(doc.OnOpenDocument(file("show.cfa").string()));
    EXPECT_EQ(doc.getOpenError(), std::string(docstrings::OPEN_EXCEPTION.text) + std::bad_alloc().what());
    EXPECT_EQ(describe(), before);
}

TEST_F(TarnixDocFileTest, OldFileGetsItsPowerGroups)
{
    writeFile(file("v4.cfa"), 4, [](CXMLDocument& xml) {
        INode* facade = xml.addNode("VorUzuFacade");
        facade->setUInt32("allGrpAddr", 0x00020400u);
        facade->setUInt32("subnetGroup0", 0x00020800u);
        facade->setUInt32("nGroups", 1);
        INode* root = xml.addNode("root");
        INode* bridge = root->addNode("bridge");
        bridge->setString("strName", "Left");
        bridge->setUInt32("subnetID", 4);
        for (uint32_t address : {0x00020400u, 0x00020800u}) {
            INode* group = root->addNode("group");
            group->setUInt32("propAddr", address);
        }
    });
    ASSERT_TRUE(doc.openDocument(file("v4.cfa").string())) << doc.getOpenError();
    EXPECT_EQ(describe(),
              "bridge Left\ngroup  all\ngroup  subnet\npower group System system\npower group Left subnet\n");
}

TEST_F(TarnixDocFileTest, FailedSaveKeepsTheFileAndTheModifiedFlag)
{
    buildConfiguration();
    ASSERT_TRUE(doc.OnSaveDocument(file("show.cfa").string()));
    const std::string saved = readText(file("show.cfa"));
    PA group;
    ASSERT_TRUE(doc.getFacade().addGroup("More", group));
    EXPECT_FALSE(doc.OnSaveDocument((m_dir / "missing-folder" / "show.cfa").string()));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, docstrings::SAVE_FAILED.text);
    EXPECT_EQ(shell.messages[0].flags, shell::MB_OK);
    EXPECT_TRUE(doc.IsModified());
    EXPECT_EQ(readText(file("show.cfa")), saved);
}

TEST_F(TarnixDocFileTest, SaveTooLargeToOpenAgainIsRefusedWritingNothing)
{
#if defined(__SANITIZE_THREAD__)
    // One thread writing a text of 190 MB: ThreadSanitizer has no race to find and takes twenty
    // seconds; the plain and AddressSanitizer runs cover it.
    GTEST_SKIP() << "single-threaded writing of 190 MB under ThreadSanitizer";
#endif
    PA group;
    ASSERT_TRUE(doc.getFacade().addGroup("Stage", group));
    shell.savePaths.push_back(file("show.cfa").string());
    ASSERT_TRUE(doc.saveDocument());
    const std::string saved = readText(file("show.cfa"));
    // Labels are the one thing the model does not bound. A quote is written as the six bytes
    // "&quot;", so a label of quotes a sixth as long as the limit makes a text that would not
    // open again, from a model holding only a sixth of it. The text is built whole before it is
    // refused, so the test takes a few hundred megabytes while it runs.
    const PA label = makePA(group, I_CANVAS_LABEL);
    ASSERT_TRUE(doc.getFacade().setProperty(
        label, CSTLString(std::string(platform::XmlDocument::kMaxFileBytes / 6 + 1, '"').c_str())));

    EXPECT_FALSE(doc.saveDocument());
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, docstrings::SAVE_TOO_LARGE.text);
    EXPECT_EQ(shell.messages[0].flags, shell::MB_ICONSTOP);
    EXPECT_TRUE(doc.IsModified());
    // Compared whole, not printed: a file that was written holds the label.
    EXPECT_TRUE(readText(file("show.cfa")) == saved);
    EXPECT_EQ(std::distance(fs::directory_iterator(m_dir), {}), 1);  // no temporary left

    // As the message advises: shortened, the label saves and opens again. (This also keeps the
    // documents after it in this process from reserving a text as long as the refused one.)
    ASSERT_TRUE(doc.getFacade().setProperty(label, CSTLString("\"Stage\"")));
    ASSERT_TRUE(doc.saveDocument());
    ASSERT_TRUE(doc.openDocument(file("show.cfa").string())) << doc.getOpenError();
    EXPECT_EQ(describe(), "group \"Stage\"\n");
}

TEST_F(TarnixDocFileTest, UnsavedChangesAreAskedForEvenWithoutBridges)
{
    PA group;
    ASSERT_TRUE(doc.getFacade().addGroup("Stage", group));
    EXPECT_TRUE(doc.IsModified());
    shell.messageAnswers.push_back(shell::IDCANCEL);
    EXPECT_FALSE(doc.closeDocument());
    EXPECT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(describe(), "group Stage\n");
}

TEST_F(TarnixDocFileTest, NewAndOpenAreRefusedOnline)
{
    buildConfiguration();
    ASSERT_TRUE(doc.OnSaveDocument(file("show.cfa").string()));
    doc.getAppState().setMode(CAppState::CMode(CAppState::CMode::ONLINE));
    doc.SetModifiedFlag(false);
    const std::string before = describe();
    EXPECT_FALSE(doc.OnNewDocument());
    EXPECT_FALSE(doc.OnOpenDocument(file("show.cfa").string()));
    EXPECT_EQ(describe(), before);
    doc.getAppState().setMode(CAppState::CMode(CAppState::CMode::OFFLINE));
    EXPECT_TRUE(doc.OnNewDocument());
    EXPECT_EQ(describe(), "");
    EXPECT_EQ(doc.GetTitle(), "");
}

} // namespace
