// Output groups and power groups in the configuration file: their elements as the file format
// fixes them, a configuration with groups that loads back through a real file with the same
// memberships, mute and solo, the file versions without group mute and solo, and member lists
// of damaged files, whose counts and addresses are checked instead of trusted.
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "tests/VorUzu/model/support/GroupFixture.h"
#include "tests/platform/support/TempFolder.h"

namespace grouptest {
namespace {

namespace fs = std::filesystem;

// Adds a file in a temporary folder to the group fixture, and a text picture of the tree that can
// be compared before and after a round trip.
class GroupConfigFile : public GroupFixture {
protected:
    // The groups and what their members got from them, by labels (loading gives new addresses).
    std::string snapshot()
    {
        std::ostringstream out;
        out << "solo " << boolAt(PA_ROOT, I_SOLO_ACTIVE) << "\n";
        // The text follows the order in which groups, bridges and devices are listed, so two
        // snapshots are equal only if loading keeps that order too.
        for (tagPROP_ADDR_BF group : modeltest::outputGroupsOf(root)) {
            out << "group '" << textAt(group, I_CANVAS_LABEL) << "' mute " << boolAt(group, I_MUTE_GRP_IND)
                << " solo " << boolAt(group, I_SOLO_GRP_IND) << ":";
            for (tagPROP_ADDR_BF member : membersOf(groupAt(group)))
                out << " " << textAt(member, I_CANVAS_LABEL);
            out << "\n";
        }
        for (tagPROP_ADDR_BF group : modeltest::powerGroupsOf(root)) {
            out << "power group '" << textAt(group, I_CANVAS_LABEL) << "':";
            for (tagPROP_ADDR_BF member : membersOf(pwrGroupAt(group)))
                out << " " << textAt(member, I_CANVAS_LABEL);
            out << "\n";
        }
        for (tagPROP_ADDR_BF bridge : bridges()) {
            for (tagPROP_ADDR_BF device : devicesByNumber(bridge)) {
                for (tagPROP_ADDR_BF ch : channelsOf(device)) {
                    // The group mute sum is written as a number, so that a channel muted by two
                    // groups does not look the same as one muted by a single group. Own, group and
                    // total solo follow as three digits.
                    out << textAt(ch, I_CANVAS_LABEL) << " mute " << boolAt(ch, I_MUTE_IND) << " group mute "
                        << intAt(ch, I_MUTE_GRP_SUM) << " total "
                        << boolAt(ch, I_MUTE_IND_TOT) << " solo " << boolAt(ch, I_SOLO_IND) << boolAt(ch, I_SOLO_GRP)
                        << boolAt(ch, I_SOLO_TOT) << "\n";
                }
            }
        }
        return out.str();
    }

    std::string fileText() { return test_support::TempFolder::read(m_path); }

    // Saves the configuration in a file of that version, empties the tree and loads the file.
    void saveAndReload(unsigned version)
    {
        // A failed ASSERT leaves only this function; the calling test runs on. Callers therefore
        // still check what they find in the tree.
        CXMLDocument document(version);
        modeltest::saveContent(root, document);
        ASSERT_TRUE(document.saveFile(m_path));
        // The tree must be empty before loading, or nodes left over could pass for loaded ones.
        ASSERT_TRUE(root.removeAllNodes());
        ASSERT_TRUE(bridges().empty());
        // Starts with version 0, which no test saves, so the version check below proves that the
        // number came from the file.
        CXMLDocument reread(0);
        ASSERT_EQ(reread.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
        ASSERT_EQ(reread.getVersion(), version);
        ASSERT_TRUE(modeltest::loadContent(root, reread));
    }

    // Must stay declared before m_path, whose initializer asks it for the folder's path.
    test_support::TempFolder m_folder;
    const fs::path m_path = m_folder.path() / "groups.cfa";
};

// Each kind gets one group with members and one left empty, so that both forms of the element are
// written.
TEST_F(GroupConfigFile, TheGroupsWriteTheirElementsAsTheFileFormatFixesThem)
{
    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_2CH);
    const tagPROP_ADDR_BF front = createGroup();
    createGroup();
    const tagPROP_ADDR_BF system = createPwrGroup();
    createPwrGroup();
    ASSERT_TRUE(setText(front, I_CANVAS_LABEL, "Front"));
    // Added in the order 2, 1 on purpose: the file must list channel 1 first.
    ASSERT_TRUE(addMembers(groupAt(front), {channel(device, 2), channel(device, 1)}));
    ASSERT_TRUE(set(front, I_MUTE_GRP_IND, true));
    ASSERT_TRUE(setText(system, I_CANVAS_LABEL, "System"));
    ASSERT_TRUE(pwrGroupAt(system).addMember(device));

    CXMLDocument document(5);
    modeltest::saveContent(root, document);
    ASSERT_TRUE(document.saveFile(m_path));
    // The groups of the file format's worked example: members in ascending address order and
    // the count last; an empty group holds only its count.
    const std::string expected =
        R"(<group mute="-1" solo="0" strName="Front" propAddr="132096">)"
        R"(<memberChannels propAddr0="67240960" propAddr1="67241984" nMemberChannels="2"/>)"
        R"(</group>)"
        R"(<group mute="0" solo="0" strName="" propAddr="133120"><memberChannels nMemberChannels="0"/></group>)"
        R"(<pwrGroup strName="System" propAddr="263168"><memberDevices propAddr0="67239936" nMemberDevices="1"/></pwrGroup>)"
        R"(<pwrGroup strName="" propAddr="264192"><memberDevices nMemberDevices="0"/></pwrGroup>)"
        R"(</root>)";
    // The addresses are plain decimals: 132096 is 0x00020400, the first output group, 263168 is
    // 0x00040400, the first power group, and 67240960 is 0x04020400, channel 1 of the device. The
    // expected text runs up to the closing root tag, so the groups must also be the last elements
    // in the file.
    EXPECT_NE(fileText().find(expected), std::string::npos) << fileText();
}

TEST_F(GroupConfigFile, AConfigurationWithGroupsLoadsBackWithTheSameMembershipsMuteAndSolo)
{
    // Bridge, group and power-group numbers with gaps, so that every address changes on loading.
    const tagPROP_ADDR_BF gone = addBridge(1);
    const tagPROP_ADDR_BF stage = addBridge(2);
    const tagPROP_ADDR_BF hall = addBridge(3);
    const tagPROP_ADDR_BF amp1 = addDevice(stage, TYPE_4CH);
    const tagPROP_ADDR_BF amp2 = addDevice(stage, TYPE_2CH);
    const tagPROP_ADDR_BF amp3 = addDevice(hall, TYPE_2CH);
    // Deleted only after the other bridges exist, so that they keep their later addresses until
    // the file is loaded.
    ASSERT_TRUE(root.deleteNode(gone));
    const tagPROP_ADDR_BF removedGroup = createGroup();
    const tagPROP_ADDR_BF all = createGroup();
    // The third output group created but the second one saved, because removedGroup is deleted
    // below. Member lists and groups must be matched by translated addresses for the snapshots to
    // agree.
    const tagPROP_ADDR_BF front = createGroup();
    const tagPROP_ADDR_BF soloed = createGroup();
    const tagPROP_ADDR_BF empty = createGroup();
    const tagPROP_ADDR_BF removedPwrGroup = createPwrGroup();
    const tagPROP_ADDR_BF system = createPwrGroup();
    const tagPROP_ADDR_BF spare = createPwrGroup();
    ASSERT_TRUE(root.deleteNode(removedGroup));
    ASSERT_TRUE(root.deletePwrGroup(removedPwrGroup));

    // Naming the pair type in the first entry lets the others be plain braces. The label "Front &
    // <fill>" holds characters that XML must escape, so it also tests the way through the file.
    for (const auto& [group, label] : {std::pair{all, "All"}, {front, "Front & <fill>"}, {soloed, "Solo"},
                                       {empty, "Empty"}, {system, "System"}, {spare, "Spare"}})
        ASSERT_TRUE(setText(group, I_CANVAS_LABEL, label));
    // All eight channels join "All" and all three devices join "System". The groups filled below
    // overlap with these: channel 1 of amp3 ends up in three output groups, and amp2 in both power
    // groups.
    for (tagPROP_ADDR_BF device : {amp1, amp2, amp3}) {
        for (tagPROP_ADDR_BF ch : channelsOf(device))
            ASSERT_TRUE(groupAt(all).addMember(ch));
        ASSERT_TRUE(pwrGroupAt(system).addMember(device));
    }
    ASSERT_TRUE(addMembers(groupAt(front), {channel(amp1, 4), channel(amp3, 1)}));
    ASSERT_TRUE(addMembers(groupAt(soloed), {channel(amp2, 2), channel(amp3, 1)}));
    ASSERT_TRUE(pwrGroupAt(spare).addMember(amp2));
    // One channel in two muted groups, a soloed group, a muted channel of its own.
    ASSERT_TRUE(set(all, I_MUTE_GRP_IND, true));
    ASSERT_TRUE(set(front, I_MUTE_GRP_IND, true));
    ASSERT_TRUE(set(soloed, I_SOLO_GRP_IND, true));
    ASSERT_TRUE(set(channel(amp2, 1), I_MUTE_IND, true));

    const std::string saved = snapshot();
    saveAndReload(5);
    EXPECT_EQ(snapshot(), saved);
    // Four groups remain of the five created, and the empty one must be among them.
    EXPECT_EQ(modeltest::outputGroupsOf(root).size(), 4u);
    // The count also shows that the groups deleted or emptied from the tree are no longer meter
    // sources.
    EXPECT_EQ(meters.sources.size(), 4u) << "every loaded group is a meter source";
}

TEST_F(GroupConfigFile, FilesBeforeVersion4KeepNoGroupMuteAndSolo)
{
    const tagPROP_ADDR_BF device = addDevice(addBridge(1), TYPE_2CH);
    const tagPROP_ADDR_BF group = createGroup();
    ASSERT_TRUE(setText(group, I_CANVAS_LABEL, "Front"));
    ASSERT_TRUE(addMembers(groupAt(group), {channel(device, 1), channel(device, 2)}));
    ASSERT_TRUE(set(group, I_MUTE_GRP_IND, true));
    ASSERT_TRUE(set(group, I_SOLO_GRP_IND, true));

    // Versions that drop the values alternate with versions that keep them, so a result carried
    // over from the round before would not match.
    for (unsigned version : {3u, 4u, 1u, 5u}) {
        // Group mute and solo are in the file from version 4 on; labels and members are kept in
        // every version tried here.
        const bool kept = version > 3;
        saveAndReload(version);
        // Loading creates new nodes, so the groups are looked up afresh in each round instead of
        // using the address from before the loop.
        const std::vector<tagPROP_ADDR_BF> groups = modeltest::outputGroupsOf(root);
        ASSERT_EQ(groups.size(), 1u) << version;
        EXPECT_EQ(textAt(groups[0], I_CANVAS_LABEL), "Front") << version;
        EXPECT_EQ(membersOf(groupAt(groups[0])).size(), 2u) << version;
        EXPECT_EQ(boolAt(groups[0], I_MUTE_GRP_IND), kept) << version;
        EXPECT_EQ(boolAt(groups[0], I_SOLO_GRP_IND), kept) << version;
        EXPECT_EQ(boolAt(PA_ROOT, I_SOLO_ACTIVE), kept) << version;
        // Looks at the members too: a restored group mute or solo must reach the channels, and a
        // dropped one must leave no trace there.
        for (tagPROP_ADDR_BF member : membersOf(groupAt(groups[0]))) {
            EXPECT_EQ(intAt(member, I_MUTE_GRP_SUM), kept ? 1 : 0) << version;
            EXPECT_EQ(boolAt(member, I_SOLO_TOT), kept) << version;
        }
        // The next round saves what this one loaded; give it the values back.
        ASSERT_TRUE(set(groups[0], I_MUTE_GRP_IND, true));
        ASSERT_TRUE(set(groups[0], I_SOLO_GRP_IND, true));
    }
}

// An element of the configuration file whose attribute reads are counted, with its children.
class CCountingElement : public INode {
public:
    // Keeps references to the element and the counter, so both must outlive this wrapper.
    CCountingElement(INode& element, int& reads) : m_element(element), m_reads(reads) {}

    INode* addNode(const CSTLString& name) override { return m_element.addNode(name); }
    // Wraps the child with the same counter, so that reads inside a member list are counted as
    // well. A name that is not found stays null and is not wrapped.
    INode* findNode(const CSTLString& name) override
    {
        INode* child = m_element.findNode(name);
        if (!child)
            return nullptr;
        // The wrapper belongs to this element and dies with it. Because it is held by pointer, the
        // address returned stays valid when the vector grows.
        m_children.push_back(std::make_unique<CCountingElement>(*child, m_reads));
        return m_children.back().get();
    }
    // Hands out the bare children, as addNode does, so reads on them are not counted. Counting
    // works for children reached through findNode.
    void getNodes(const CSTLString& name, std::vector<INode*>& nodes) override { m_element.getNodes(name, nodes); }
    unsigned getVersion() override { return m_element.getVersion(); }
    bool getBool(const CSTLString& name, bool& value, bool defaultValue) override
    {
        // Counted before the call is passed on, so a read of a missing key counts too.
        ++m_reads;
        return m_element.getBool(name, value, defaultValue);
    }
    bool getString(const CSTLString& name, CSTLString& value, const CSTLString& defaultValue) override
    {
        ++m_reads;
        return m_element.getString(name, value, defaultValue);
    }
    bool getUInt32(const CSTLString& name, uint32_t& value, uint32_t defaultValue) override
    {
        ++m_reads;
        return m_element.getUInt32(name, value, defaultValue);
    }
    void setBool(const CSTLString& name, bool value) override { m_element.setBool(name, value); }
    void setText(const CSTLString& name, const char* text) override { m_element.setText(name, text); }
    void setString(const CSTLString& name, const CSTLString& value) override { m_element.setString(name, value); }
    void setUInt32(const CSTLString& name, uint32_t value) override { m_element.setUInt32(name, value); }

private:
    INode& m_element;
    int& m_reads;
    std::vector<std::unique_ptr<CCountingElement>> m_children;
};

// An address as the file holds it.
std::string inFile(tagPROP_ADDR_BF address) { return std::to_string(static_cast<int32_t>(address.raw)); }

// Runs one table of member lists through both kinds of group, then checks a list that is missing
// and a count that is no number.
TEST_F(GroupConfigFile, MemberListsOfDamagedFilesAreCheckedNotTrusted)
{
    const tagPROP_ADDR_BF bridge = addBridge(1);
    const tagPROP_ADDR_BF devA = addDevice(bridge, TYPE_2CH);
    const tagPROP_ADDR_BF devB = addDevice(bridge, TYPE_2CH);
    const tagPROP_ADDR_BF a1 = channel(devA, 1), a2 = channel(devA, 2), b1 = channel(devB, 1);
    // These two groups serve as wrong entries in the table, as nodes that exist but cannot be
    // members.
    const tagPROP_ADDR_BF other = createGroup();
    const tagPROP_ADDR_BF pwrGroup = createPwrGroup();
    // Stored addresses are those of this tree, so every refusal below is the group's own.
    const CGroup::AddressTranslator asStored = [](tagPROP_ADDR_BF stored) { return stored; };
    using Entries = std::vector<std::pair<const char*, std::string>>;
    // Each row gives the attributes of a list and the members that must result, in ascending
    // address order whatever the order in the file. The count limits the reading: with b1 and a1
    // stored and a count of 1, only b1 is taken, and without a count nothing is.
    const struct {
        const char* what;
        bool powerGroup;
        Entries entries;  // attributes of the member list
        std::vector<tagPROP_ADDR_BF> members;
    } cases[] = {
        {"a count of -1 reads what is there", false,
         {{"propAddr0", inFile(a1)}, {"propAddr1", inFile(b1)}, {"nMemberChannels", "-1"}}, {a1, b1}},
        {"a count above the entries", false,
         {{"propAddr0", inFile(a2)}, {"propAddr1", inFile(a1)}, {"nMemberChannels", "9"}}, {a1, a2}},
        {"a gap is skipped", false,
         {{"propAddr0", inFile(a1)}, {"propAddr2", inFile(b1)}, {"nMemberChannels", "3"}}, {a1, b1}},
        {"a count below the entries", false,
         {{"propAddr0", inFile(b1)}, {"propAddr1", inFile(a1)}, {"nMemberChannels", "1"}}, {b1}},
        {"no count", false, {{"propAddr0", inFile(a1)}}, {}},
        {"nodes of other kinds", false,
         {{"propAddr0", inFile(devA)}, {"propAddr1", inFile(bridge)}, {"propAddr2", inFile(other)},
          {"propAddr3", inFile(pwrGroup)}, {"propAddr4", inFile(makePA(a1, I_MUTE_IND))}, {"propAddr5", inFile(a2)},
          {"nMemberChannels", "6"}},
         {a2}},
        {"addresses of no node", false,
         {{"propAddr0", inFile(channel(devA, 3))}, {"propAddr1", "-1"}, {"propAddr2", "0"},
          {"propAddr3", inFile(b1)}, {"nMemberChannels", "4"}},
         {b1}},
        {"a channel twice", false,
         {{"propAddr0", inFile(a1)}, {"propAddr1", inFile(a1)}, {"nMemberChannels", "2"}}, {a1}},
        {"a power group takes devices only", true,
         {{"propAddr0", inFile(a1)}, {"propAddr1", inFile(devB)}, {"propAddr2", inFile(bridge)},
          {"nMemberDevices", "-1"}},
         {devB}},
    };
    for (const auto& c : cases) {
        // A new group for each row, deleted at the end of it, so that members of one row cannot
        // appear in the next.
        const tagPROP_ADDR_BF address = c.powerGroup ? createPwrGroup() : createGroup();
        // Member loading is reached through the common base class, which lets one loop serve both
        // kinds.
        auto& group = dynamic_cast<CGroup&>(*root.findNode(address));
        CXMLDocument document(5);
        INode* element = document.addNode(c.powerGroup ? KEY_ELEM_PWR_GROUP : KEY_ELEM_GROUP);
        // The list is filled with setText, so the file's text can be given exactly, including
        // values that saving would not write.
        INode* list = element->addNode(c.powerGroup ? KEY_PWR_GRP_MEMBER_DEVICES : KEY_GRP_MEMBER_CHANNELS);
        for (const auto& [key, text] : c.entries)
            list->setText(key, text.c_str());
        int reads = 0;
        CCountingElement counted(*element, reads);
        // Refused entries do not make loading fail: the call returns true and the group simply
        // goes without them.
        EXPECT_TRUE(group.loadMembers(counted, asStored)) << c.what;
        EXPECT_EQ(membersOf(group), c.members) << c.what;
        // The count, the entries there, and no more missing ones than the tree has channels.
        EXPECT_LE(reads, static_cast<int>(1 + c.entries.size() + 4)) << c.what;
        ASSERT_TRUE(root.deleteNode(address));
    }

    // The member list is required, and a value that is no number is the document's refusal.
    COutputGroup& group = groupAt(createGroup());
    CXMLDocument document(5);
    INode* element = document.addNode(KEY_ELEM_GROUP);
    // A missing list is reported by the return value, whereas the malformed count further down
    // throws, so a caller meets two kinds of refusal.
    EXPECT_FALSE(group.loadMembers(*element, asStored));
    INode* list = element->addNode(KEY_GRP_MEMBER_CHANNELS);
    list->setText(KEY_GRP_N_MEMBER_CHANNELS, "two");
    EXPECT_THROW(group.loadMembers(*element, asStored), CXMLDocument::CXMLOperationFailureException);
    EXPECT_TRUE(membersOf(group).empty());
}

} // namespace
} // namespace grouptest
