// Every file the program writes opens again: the largest configuration an operator can make saves
// and opens with every group and member, and a configuration grown past what opening accepts
// (labels beyond any measure) is refused when saved, with nothing written. Heavy (the largest
// file is over a hundred megabytes, its model millions of memberships): a test of its own in
// CTest.
#include <unistd.h>

#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "VorUzu/Network.h"
#include "VorUzu/model/DeviceType.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/NetworkSession.h"
#include "document/TarnixDoc.h"
#include "document/XMLDocument.h"
#include "platform/Clock.h"
#include "platform/FileIO.h"
#include "platform/XmlDom.h"
#include "platform/XmlLimits.h"
#include "tests/VorUzu/comm/support/Loopback.h"
#include "tests/document/support/FullestConfiguration.h"
#include "tests/document/support/ScriptedShell.h"

namespace {

namespace fs = std::filesystem;
using PA = tagPROP_ADDR_BF;
using Largest = platform::XmlLargestConfiguration;

fs::path temporaryFile(const char* name)
{
    return fs::temp_directory_path() / (std::string(name) + "-" + std::to_string(::getpid()) + ".cfa");
}

// The attributes of a canonical text's elements that hold no more than `shortList`, and of all.
struct SAttributeCounts {
    std::size_t ofShortElements = 0;
    std::size_t all = 0;
};
SAttributeCounts attributeCounts(const std::string& text, std::size_t shortList)
{
    SAttributeCounts counts;
    for (std::size_t at = text.find('<'); at != std::string::npos; at = text.find('<', at + 1)) {
        const std::size_t end = text.find('>', at);
        std::size_t attributes = 0;
        for (std::size_t quote = text.find("=\"", at); quote < end; quote = text.find("=\"", quote + 2))
            ++attributes;
        counts.all += attributes;
        if (attributes <= shortList)
            counts.ofShortElements += attributes;
    }
    return counts;
}

// The number of members of every group, or of every power group, when all have the same; else -1.
template <typename List, typename Members>
int32_t commonMemberCount(const List& groups, Members members)
{
    int32_t common = -1;
    CSTLVector<PA> list;
    for (int32_t g = 0; g < groups.size(); ++g) {
        if (!members(list, groups[g]) || (common != -1 && list.size() != common))
            return -1;
        common = list.size();
    }
    return common;
}

TEST(FullestConfiguration, SavesAndOpensWithEveryMember)
{
    platform::TestClock clock;
    CNetwork network(transport_test::loopbackOnly(), clock);
    network.init();
    CNetworkSession session(network);
    const fs::path file = temporaryFile("fullest");
    {
        doctest::ScriptedShell shell;
        CTarnixDoc doc(session);
        doc.setShell(&shell);
        CVorUzuFacade& facade = doc.getFacade();
        ASSERT_TRUE(doctest::buildFullestConfiguration(facade));
        // The model takes no more: the figures the limits on opening follow from are its own.
        CSTLVector<PA> bridges;
        ASSERT_TRUE(facade.getBridges(bridges, PA_ROOT) && bridges.size() > 0);
        PA refused;
        EXPECT_FALSE(facade.addBridge(refused, DEVICE_TYPE_NS::E_P21_RBX24E, static_cast<int>(Largest::kBridges) + 1));
        EXPECT_FALSE(facade.addDevice(refused, DEVICE_TYPE_NS::E_P34_M30_8, bridges[0]));
        ASSERT_TRUE(doc.OnSaveDocument(file.string())) << (shell.messages.empty() ? "" : shell.messages.back().text);
        // The file fills the limits as their derivation says: each kind of element holds the
        // attributes counted for it. Left out here are the short member lists (every list is
        // long) and the facade's group and power group of each bridge (the automatic groups found
        // no number).
        std::string text;
        ASSERT_TRUE(platform::readWholeFile(file, platform::XmlDocument::kMaxFileBytes, text));
        const SAttributeCounts counts = attributeCounts(text, platform::XmlLimits::kShortList);
        const std::size_t absent = 2 * Largest::kGroupsOfEachKind * platform::XmlLimits::kShortList + 2 * Largest::kBridges;
        EXPECT_EQ(counts.ofShortElements, platform::XmlLimits::kShortListAttributes - absent);
        EXPECT_EQ(counts.all, platform::XmlLimits::kAttributes - absent);
        // Its bytes leave the room for labels untouched.
        EXPECT_LE(text.size(), platform::XmlLimits::kFileBytes - Largest::kTexts * platform::XmlLimits::kTextBytes);
        text = std::string();
        // Opened into an empty document, so that the copy kept of the one it replaces is small.
        ASSERT_TRUE(doc.OnNewDocument());
        const bool opened = doc.OnOpenDocument(file.string());
        fs::remove(file);
        ASSERT_TRUE(opened) << doc.getOpenError();

        CSTLVector<PA> groups, pwrGroups;
        ASSERT_TRUE(facade.getGroups(groups) && facade.getPwrGroups(pwrGroups) && facade.getBridges(bridges, PA_ROOT));
        EXPECT_EQ(static_cast<std::size_t>(bridges.size()), Largest::kBridges);
        EXPECT_EQ(static_cast<std::size_t>(groups.size()), Largest::kGroupsOfEachKind);
        EXPECT_EQ(static_cast<std::size_t>(pwrGroups.size()), Largest::kGroupsOfEachKind);
        EXPECT_EQ(commonMemberCount(groups, [&](CSTLVector<PA>& list, const PA& group) {
                      return facade.getGroupMembers(list, group);
                  }),
                  static_cast<int32_t>(Largest::kChannels));
        EXPECT_EQ(commonMemberCount(pwrGroups, [&](CSTLVector<PA>& list, const PA& group) {
                      return facade.getPwrGroupMembers(list, group);
                  }),
                  static_cast<int32_t>(Largest::kDevices));
    }
    network.goOffline();
    network.shutdown();
}

// Labels are the one thing whose length the model does not bound; the document shows the
// refusal as its own message (SAVE_TOO_LARGE) and stays modified.
TEST(FullestConfiguration, TextBeyondWhatOpensIsNotSaved)
{
    const fs::path file = temporaryFile("too-large");
    CXMLDocument doc(5);
    doc.addNode("bridge")->setString("strName", CSTLString(std::string(platform::XmlDocument::kMaxFileBytes, 'a').c_str()));
    EXPECT_THROW(doc.saveFile(file), CXMLDocument::CXMLTooLargeException);
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
