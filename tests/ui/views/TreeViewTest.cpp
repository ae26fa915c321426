// The configuration tree over the real facade: what it shows, the drag and drop rules (what is
// dragged, onto what, copy or move: the facade's groups afterwards and the messages shown),
// label editing and its refusals, the commands on groups, subnets and devices, and changes
// the model announces from another thread.
#include "tests/ui/views/support/TreeShow.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTreeWidgetItemIterator>

#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/views/CTreeCtrlEx.h"

namespace treetest {
namespace {

// Adds the readers the tests compare group contents with. Both return raw address values in a
// vector, so one EXPECT_EQ can check the members, their count and their order together.
class TreeViewTest : public TreeShow {
public:
    // power chooses between a channel group's members, which are channels, and a power group's,
    // which are devices. It must match the kind of group passed.
    std::vector<uint32_t> members(const PA& group, bool power = false) { return network.members(group, power); }
    static std::vector<uint32_t> raw(std::initializer_list<PA> addresses)
    {
        std::vector<uint32_t> out;
        for (const PA& a : addresses)
            out.push_back(a.raw);
        return out;
    }
};

TEST_F(TreeViewTest, ShowsGroupsPowerGroupsAndTheNetworkWithBridgedPairsOnce)
{
    // The bridge flags and the extra member of Front are set before openTree(), so the tree is
    // built from them and no later update is involved.
    makeShow();
    // The amplifier marks both channels of a bridged pair.
    doc.getFacade().setProperty(makePA(channel("Amp 2", 3), I_BRIDGE), true);
    doc.getFacade().setProperty(makePA(channel("Amp 2", 4), I_BRIDGE), true);
    // Front holds the pair by its first channel; the tree then shows it there as Amp 2 C, and
    // channel 4 gets no member item of its own.
    doc.getFacade().setGroupMember(front, channel("Amp 2", 3), true);
    openTree();

    const QTreeWidgetItem* root = view->treeCtrl().topLevelItem(0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->text(0).toStdString(), "Configuration");
    EXPECT_EQ(childTexts(root), (std::vector<std::string>{"Channel Groups", "Power Groups", "Quillnet Network"}));
    const std::vector<std::string> channelGroups = childTexts(folder(Kind::E_CHANNEL_GROUPS));
    ASSERT_EQ(channelGroups.size(), 4u) << "All, two subnet groups, Front";
    EXPECT_EQ(channelGroups.back(), "Front");
    EXPECT_TRUE(doc.getFacade().isAllGroup(CTreeCtrlEx::nodeOf(folder(Kind::E_CHANNEL_GROUPS)->child(0))->m_address));
    EXPECT_EQ(childTexts(item(Kind::E_CHANNEL_GROUP, front)), (std::vector<std::string>{"Amp 1 A", "Amp 2 C"}))
        << "members show their raw labels";
    EXPECT_EQ(childTexts(item(Kind::E_POWER_GROUP, stage)), std::vector<std::string>{"Amp 1"});

    const std::vector<std::string> amp2 = childTexts(item(Kind::E_DEVICE, deviceNamed("Amp 2")));
    // Seven rows for eight channels: C+D stands for channels 3 and 4 and carries the label of
    // channel 3, so the letters go on with E for channel 5.
    EXPECT_EQ(amp2, (std::vector<std::string>{"A: [ Amp 2 A ]", "B: [ Amp 2 B ]", "C+D: [ Amp 2 C ]", "E: [ Amp 2 E ]",
                                              "F: [ Amp 2 F ]", "G: [ Amp 2 G ]", "H: [ Amp 2 H ]"}));
    EXPECT_EQ(item(Kind::E_CHANNEL, channel("Amp 2", 4)), nullptr);
    EXPECT_EQ(node(Kind::E_CHANNEL, channel("Amp 2", 3))->m_nImage, 301);
    EXPECT_EQ(node(Kind::E_CHANNEL, channel("Amp 2", 1))->m_nImage, 300);
    EXPECT_EQ(node(Kind::E_GROUP_CHANNEL, channel("Amp 2", 4)), nullptr) << "nor in a group";
}

TEST_F(TreeViewTest, WithoutSortingGroupsKeepTheFacadesOrderButTheAutomaticOnesComeFirst)
{
    makeShow();
    // Made after Front and Stage, so the order of creation, Front then Alpha, is the reverse of
    // the order by name. Without that difference the two settings could not be told apart.
    userGroup("Alpha", false);
    userGroup("Alpha", true);
    for (const bool sorted : {true, false}) {
        SCOPED_TRACE(sorted);
        doc.setSortGroups(sorted);
        openTree();
        const std::vector<std::string> groups = childTexts(folder(Kind::E_CHANNEL_GROUPS));
        const std::vector<std::string> powerGroups = childTexts(folder(Kind::E_POWER_GROUPS));
        // Five in each folder: one automatic group for the whole network, two for the subnets,
        // then the two made by users, which is why the users' groups are read at 3 and 4.
        ASSERT_EQ(groups.size(), 5u);
        ASSERT_EQ(powerGroups.size(), 5u);
        EXPECT_TRUE(doc.getFacade().isAllGroup(CTreeCtrlEx::nodeOf(folder(Kind::E_CHANNEL_GROUPS)->child(0))->m_address));
        EXPECT_TRUE(
            doc.getFacade().isSystemPwrGroup(CTreeCtrlEx::nodeOf(folder(Kind::E_POWER_GROUPS)->child(0))->m_address));
        const std::vector<std::string> users{groups[3], groups[4]};
        const std::vector<std::string> userPowerGroups{powerGroups[3], powerGroups[4]};
        EXPECT_EQ(users, sorted ? (std::vector<std::string>{"Alpha", "Front"}) : (std::vector<std::string>{"Front", "Alpha"}));
        EXPECT_EQ(userPowerGroups,
                  sorted ? (std::vector<std::string>{"Alpha", "Stage"}) : (std::vector<std::string>{"Stage", "Alpha"}));
        closeTree();
    }
}

TEST_F(TreeViewTest, GroupMembersFollowTheirLabelsInNaturalOrderWhenGroupsAreSorted)
{
    makeShow();
    // Labels whose natural order is neither the members' addresses nor plain text order.
    auto& facade = doc.getFacade();
    // Front's members are Amp 1 channel 1, Amp 2 channel 1 and Amp 2 channel 2, so by address the
    // labels read Zed, Amp 10, Amp 9. As plain text they would be Amp 10, Amp 9, Zed; in natural
    // order 9 comes before 10, giving Amp 9, Amp 10, Zed. Three different results show which order
    // was used.
    facade.setProperty(makePA(channel("Amp 1", 1), I_CANVAS_LABEL), CSTLString("Zed"));
    facade.setProperty(makePA(channel("Amp 2", 1), I_CANVAS_LABEL), CSTLString("Amp 10"));
    facade.setProperty(makePA(channel("Amp 2", 2), I_CANVAS_LABEL), CSTLString("Amp 9"));
    facade.setGroupMember(front, channel("Amp 2", 1), true);
    facade.setGroupMember(front, channel("Amp 2", 2), true);
    // Rack 12 has the lower address and also comes first as plain text, since 1 sorts before 3.
    // Comparing the numbers by value is what puts Rack 3 first.
    facade.setProperty(makePA(deviceNamed("Amp 1"), I_CANVAS_LABEL), CSTLString("Rack 12"));
    facade.setProperty(makePA(deviceNamed("Amp 2"), I_CANVAS_LABEL), CSTLString("Rack 3"));
    // deviceNamed() still finds this device as Amp 2 though its label is Rack 3 by now: it goes by
    // the name the device was added under.
    facade.addPwrGroupMember(stage, deviceNamed("Amp 2"));
    for (const bool sorted : {true, false}) {
        SCOPED_TRACE(sorted);
        doc.setSortGroups(sorted);
        openTree();
        EXPECT_EQ(childTexts(item(Kind::E_CHANNEL_GROUP, front)),
                  sorted ? (std::vector<std::string>{"Amp 9", "Amp 10", "Zed"})
                         : (std::vector<std::string>{"Zed", "Amp 10", "Amp 9"}));
        EXPECT_EQ(childTexts(item(Kind::E_POWER_GROUP, stage)),
                  sorted ? (std::vector<std::string>{"Rack 3", "Rack 12"}) : (std::vector<std::string>{"Rack 12", "Rack 3"}));
        closeTree();
    }
}

// ---- drag and drop ----

struct DropCase {
    const char* name;
    int sourceKind;
    const char* source;  // the device ("Amp 1"), "Amp 1/2" (its channel 2), "Front", "Stage", "subnet 1"
    int targetKind;
    const char* target;  // "Front", "Stage", "folder"
    int toggles;         // Ctrl releases during the drag (copy <-> move where allowed)
    // Taken in order by the message boxes the drop brings up; empty where no box needs a
    // particular answer.
    std::vector<int> answers;
    // A count of -1 means that a group of this name must not exist after the drop.
    std::vector<std::pair<std::string, int>> expectedMembers;  // group name ("Front", "Stage", "Group 1") -> count
    // Resource ids of the messages expected, in order. The whole list is compared, so a message
    // too many fails as well as a missing one.
    std::vector<unsigned> messages;
};

TEST_F(TreeViewTest, DropsFollowTheRulesOfWhatIsDraggedOntoWhat)
{
    using namespace res;
    // The counts start from the show resetShow() builds: Amp 1 and Amp 2 on subnet 1, Amp 3 on
    // subnet 2, eight channels each, Front with channel 1 of Amp 1 and Stage with Amp 1. Dropping
    // Amp 1 on Front adds the 7 missing channels, 1 + 7 = 8, and reports the one already there;
    // subnet 2 adds 8 new ones, 1 + 8 = 9. Subnet 1 on Stage adds just Amp 2 and gives 2.
    const std::vector<DropCase> cases{
        {"channel onto a user group", Kind::E_CHANNEL, "Amp 2/2", Kind::E_CHANNEL_GROUP, "Front", 0, {},
         {{"Front", 2}}, {}},
        {"channel already a member", Kind::E_CHANNEL, "Amp 1/1", Kind::E_CHANNEL_GROUP, "Front", 0, {},
         {{"Front", 1}}, {IDS_CHANNEL_ALREADY_MEMBER_GROUP}},
        {"device onto a group: only the missing channels", Kind::E_DEVICE, "Amp 1", Kind::E_CHANNEL_GROUP, "Front",
         0, {}, {{"Front", 8}}, {IDS_ONE_OR_MORE_CHANNELS}},
        {"subnet onto a group, Yes", Kind::E_SUBNET, "subnet 2", Kind::E_CHANNEL_GROUP, "Front", 0, {ui::IDYES},
         {{"Front", 9}}, {IDS_ADD_DEVICE_CHANNELS_CHANNEL}},
        {"subnet onto a group, No", Kind::E_SUBNET, "subnet 2", Kind::E_CHANNEL_GROUP, "Front", 0, {ui::IDNO},
         {{"Front", 1}}, {IDS_ADD_DEVICE_CHANNELS_CHANNEL}},
        {"power group onto a channel group: its devices' channels", Kind::E_POWER_GROUP, "Stage",
         Kind::E_CHANNEL_GROUP, "Front", 0, {ui::IDYES}, {{"Front", 8}},
         {IDS_ADD_DEVICE_CHANNELS_CHANNEL, IDS_ONE_OR_MORE_CHANNELS}},
        {"member copied to another group", Kind::E_GROUP_CHANNEL, "Amp 1/1", Kind::E_CHANNEL_GROUP, "Rear", 0, {},
         {{"Front", 1}, {"Rear", 1}}, {}},
        {"member moved with Ctrl released", Kind::E_GROUP_CHANNEL, "Amp 1/1", Kind::E_CHANNEL_GROUP, "Rear", 1, {},
         {{"Front", 0}, {"Rear", 1}}, {}},
        {"channel: Ctrl changes nothing", Kind::E_CHANNEL, "Amp 1/3", Kind::E_CHANNEL_GROUP, "Rear", 1, {},
         {{"Front", 1}, {"Rear", 1}}, {}},
        {"onto the read-only All group: nothing", Kind::E_CHANNEL, "Amp 2/2", Kind::E_CHANNEL_GROUP, "All", 0, {},
         {{"Front", 1}}, {}},
        {"onto a device: nothing", Kind::E_CHANNEL, "Amp 2/2", Kind::E_DEVICE, "Amp 3", 0, {}, {{"Front", 1}}, {}},
        {"channel onto the channel folder: a new group", Kind::E_CHANNEL, "Amp 2/2", Kind::E_CHANNEL_GROUPS,
         "folder", 0, {ui::IDOK}, {{"Group 1", 1}}, {IDS_ADD_TO_NEW_GROUP}},
        {"new group cancelled", Kind::E_CHANNEL, "Amp 2/2", Kind::E_CHANNEL_GROUPS, "folder", 0, {ui::IDCANCEL},
         {{"Group 1", -1}}, {IDS_ADD_TO_NEW_GROUP}},
        {"device onto a power group", Kind::E_DEVICE, "Amp 2", Kind::E_POWER_GROUP, "Stage", 0, {},
         {{"Stage", 2}}, {}},
        {"channel onto a power group: its device", Kind::E_CHANNEL, "Amp 3/2", Kind::E_POWER_GROUP, "Stage", 0, {},
         {{"Stage", 2}}, {}},
        {"device already in the power group", Kind::E_DEVICE, "Amp 1", Kind::E_POWER_GROUP, "Stage", 0, {},
         {{"Stage", 1}}, {IDS_DEVICE_ALREADY_MEMBER_GROUP}},
        {"subnet onto a power group, Yes", Kind::E_SUBNET, "subnet 1", Kind::E_POWER_GROUP, "Stage", 0,
         {ui::IDYES}, {{"Stage", 2}}, {IDS_ADD_DEVICE_POWER_GROUP, IDS_ONE_OR_MORE_DEVICES}},
        {"channel group onto a power group: its channels' devices", Kind::E_CHANNEL_GROUP, "Front",
         Kind::E_POWER_GROUP, "Load", 0, {ui::IDYES}, {{"Load", 1}}, {IDS_ADD_DEVICE_POWER_GROUP}},
        {"power group member moved", Kind::E_GROUP_DEVICE, "Amp 1", Kind::E_POWER_GROUP, "Load", 1, {},
         {{"Stage", 0}, {"Load", 1}}, {}},
        {"subnet onto the power folder: a new power group", Kind::E_SUBNET, "subnet 1", Kind::E_POWER_GROUPS,
         "folder", 0, {ui::IDOK}, {{"Group 1", 2}}, {IDS_ADD_TO_NEW_GROUP}},
    };
    for (const DropCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh show, as drops change the groups and the expected counts
        // assume the starting members.
        resetShow();
        std::map<std::string, std::pair<PA, bool>> groups{{"Front", {front, false}}, {"Stage", {stage, true}}};
        // Rear and Load start empty and are made before openTree(), so that the tree has items to
        // drop on. The flag beside the address tells members() whether it is a power group.
        groups["Rear"] = {userGroup("Rear", false), false};
        groups["Load"] = {userGroup("Load", true), true};
        openTree();

        // Turns the words of a case into an item. Fixed words and group names are tried first;
        // what is left is a device, or with a slash a channel: "Amp 2/2" splits into the device
        // "Amp 2" and channel 2. The kind then picks the item among those that show the same
        // address.
        const auto resolve = [&](int kind, const std::string& what) -> QTreeWidgetItem* {
            if (what == "folder")
                return folder(kind);
            if (what == "subnet 1")
                return item(kind, bridge1);
            if (what == "subnet 2")
                return item(kind, bridge2);
            if (what == "All")
                return CTreeCtrlEx::nodeOf(folder(Kind::E_CHANNEL_GROUPS)->child(0))->m_pItem;
            if (const auto group = groups.find(what); group != groups.end())
                return item(kind, group->second.first);
            // Members are taken from the user's groups, not from the automatic ones.
            const size_t slash = what.find('/');
            const PA address = slash != std::string::npos
                                   ? channel(what.substr(0, slash), std::stoi(what.substr(slash + 1)))
                                   : deviceNamed(what);
            if (kind == Kind::E_GROUP_CHANNEL)
                return memberItem(front, address);
            if (kind == Kind::E_GROUP_DEVICE)
                return memberItem(stage, address);
            return item(kind, address);
        };
        QTreeWidgetItem* from = resolve(c.sourceKind, c.source);
        QTreeWidgetItem* to = resolve(c.targetKind, c.target);
        ASSERT_NE(from, nullptr);
        ASSERT_NE(to, nullptr);
        // The answers are queued before the drag, as the questions come up and are answered while
        // drag() runs.
        for (const int answer : c.answers)
            ui.messageBoxAnswers.push_back(answer);

        drag(from, to, c.toggles);

        EXPECT_FALSE(view->isDragging());
        std::vector<std::string> expectedTexts;
        for (const unsigned id : c.messages)
            expectedTexts.push_back(text(id));
        EXPECT_EQ(messageTexts(), expectedTexts);
        for (const auto& [name, count] : c.expectedMembers) {
            SCOPED_TRACE(name);
            // Groups known beforehand are counted through the facade by address. A name not in the
            // map, here Group 1, is one the drop is to make, so it is looked up by its text among
            // the children of the target folder.
            if (const auto known = groups.find(name); known != groups.end()) {
                EXPECT_EQ(static_cast<int>(members(known->second.first, known->second.second).size()), count);
                continue;
            }
            const bool power = c.targetKind == Kind::E_POWER_GROUPS;
            const CObjectTree* created = nullptr;
            for (int i = 0; i < folder(c.targetKind)->childCount(); ++i)
                if (folder(c.targetKind)->child(i)->text(0).toStdString() == name)
                    created = CTreeCtrlEx::nodeOf(folder(c.targetKind)->child(i));
            if (count < 0) {
                EXPECT_EQ(created, nullptr);
                continue;
            }
            ASSERT_NE(created, nullptr);
            EXPECT_EQ(static_cast<int>(members(created->m_address, power).size()), count);
            EXPECT_TRUE(view->isLabelEditing()) << "the new group is named at once";
        }
        closeTree();
    }
}

// ---- label editing ----

TEST_F(TreeViewTest, LabelEditingIsRefusedForFoldersReadOnlyGroupsAndWhileLocked)
{
    makeShow();
    openTree();
    struct Case {
        const char* name;
        QTreeWidgetItem* item;
        bool allowed;
        // Null where the text is left unchecked or no box opens.
        const char* boxText;
    };
    const QTreeWidgetItem* channelFolder = folder(Kind::E_CHANNEL_GROUPS);
    // The items are looked up once and used through the loop. That works because each edit ends
    // with Escape and changes no label, so the tree has no reason to rebuild.
    const std::vector<Case> cases{
        {"channel groups folder", folder(Kind::E_CHANNEL_GROUPS), false, nullptr},
        {"network folder", folder(Kind::E_NETWORK), false, nullptr},
        {"the All group", channelFolder->child(0), false, nullptr},
        {"the system power group", folder(Kind::E_POWER_GROUPS)->child(0), false, nullptr},
        {"a subnet group", channelFolder->child(1), true, nullptr},
        {"a user group", item(Kind::E_CHANNEL_GROUP, front), true, "Front"},
        {"a subnet", item(Kind::E_SUBNET, bridge1), true, nullptr},
        {"a device", item(Kind::E_DEVICE, deviceNamed("Amp 2")), true, "Amp 2"},
        {"a channel: its raw label", item(Kind::E_CHANNEL, channel("Amp 2", 2)), true, "Amp 2 B"},
        {"a member of a power group", item(Kind::E_GROUP_DEVICE, deviceNamed("Amp 1")), true, "Amp 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.item, nullptr);
        EXPECT_EQ(view->beginLabelEdit(c.item), c.allowed);
        EXPECT_EQ(view->isLabelEditing(), c.allowed);
        if (c.allowed) {
            ASSERT_NE(view->labelEditBox(), nullptr);
            if (c.boxText != nullptr) {
                EXPECT_EQ(view->labelEditBox()->text().toStdString(), c.boxText);
            }
            // Without ending the edit here the next case would start with the box of this one
            // still open.
            QTest::keyClick(view->labelEditBox(), Qt::Key_Escape);
            uitest::pumpPosted();
            EXPECT_FALSE(view->isLabelEditing());
        }
    }
    // Locked last, since the lock refuses even the device that could be edited a moment before.
    ASSERT_TRUE(doc.lockConfiguration(false));
    EXPECT_FALSE(view->beginLabelEdit(item(Kind::E_DEVICE, deviceNamed("Amp 2")))) << "locked";
}

TEST_F(TreeViewTest, AnEditEndsSavingOrCancellingAndTheChannelShowsItsFormattedTextAgain)
{
    struct Case {
        const char* name;
        std::function<void(TreeViewTest&)> end;
        // The raw label the facade must hold afterwards: the typed text when saved, the old one
        // when cancelled.
        const char* label;
    };
    const std::vector<Case> cases{
        {"Enter saves", [](TreeViewTest& t) { QTest::keyClick(t.view->labelEditBox(), Qt::Key_Return); }, "Left"},
        {"Tab saves", [](TreeViewTest& t) { QTest::keyClick(t.view->labelEditBox(), Qt::Key_Tab); }, "Left"},
        {"a click in the tree saves",
         [](TreeViewTest& t) { t.press(t.centreOf(t.folder(Kind::E_NETWORK))); t.release(t.centreOf(t.folder(Kind::E_NETWORK))); },
         "Left"},
        {"Escape cancels", [](TreeViewTest& t) { QTest::keyClick(t.view->labelEditBox(), Qt::Key_Escape); },
         "Amp 2 B"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        openTree();
        const PA edited = channel("Amp 2", 2);
        ASSERT_TRUE(view->beginLabelEdit(item(Kind::E_CHANNEL, edited)));
        uitest::pumpPosted();
        // The typed text has to replace the old one as a whole: the saved label is Left, not Amp 2
        // BLeft.
        QTest::keyClicks(view->labelEditBox(), "Left");
        c.end(*this);
        uitest::pumpPosted();

        EXPECT_FALSE(view->isLabelEditing());
        EXPECT_EQ(label(edited), c.label);
        // The item goes back to the letter and brackets around the label, so a saved edit reads B:
        // [ Left ] and a cancelled one B: [ Amp 2 B ].
        EXPECT_EQ(item(Kind::E_CHANNEL, edited)->text(0).toStdString(), std::string("B: [ ") + c.label + " ]");
    }
}

// ---- commands ----

TEST_F(TreeViewTest, NewGroupsTakeTheNextFreeNumberOfTheirKind)
{
    makeShow();
    // Each kind is numbered by itself. The channel groups have Group 1, so the new one is Group 2;
    // the power groups have just Group 2, so Group 1 is free there.
    userGroup("Group 1", false);
    userGroup("Group 2", true);
    openTree();
    for (const int folderKind : {Kind::E_CHANNEL_GROUPS, Kind::E_POWER_GROUPS}) {
        view->treeCtrl().setCurrentItem(folder(folderKind));
        ASSERT_TRUE(view->runCommand(res::ID_POPUP_ADD_GROUP));
        EXPECT_TRUE(view->isLabelEditing());
        QTest::keyClick(view->labelEditBox(), Qt::Key_Escape);
        uitest::pumpPosted();
    }
    EXPECT_EQ(childTexts(folder(Kind::E_CHANNEL_GROUPS)).back(), "Group 2");
    const std::vector<std::string> power = childTexts(folder(Kind::E_POWER_GROUPS));
    // Searched for anywhere in the folder, as Group 1 need not be the last power group; Group 2
    // and Stage are there too.
    EXPECT_NE(std::find(power.begin(), power.end(), "Group 1"), power.end());
    EXPECT_TRUE(messageTexts().empty());
}

TEST_F(TreeViewTest, DeletingAndClearingAskFirstAndRefuseReadOnlyGroups)
{
    struct Case {
        const char* name;
        int kind;
        // A function, not an address, because resetShow() builds the network anew for each case
        // and the address is wanted from the current one.
        std::function<PA(TreeViewTest&)> address;
        unsigned command;
        std::vector<int> answers;
        std::vector<std::string> messages;
        std::function<void(TreeViewTest&)> check;
    };
    // The automatic groups are reached by position: the All group is the first child of the
    // channel folder and the first subnet group the second.
    const auto all = [](TreeViewTest& t) { return CTreeCtrlEx::nodeOf(t.folder(Kind::E_CHANNEL_GROUPS)->child(0))->m_address; };
    const auto subnetGroup = [](TreeViewTest& t) {
        return CTreeCtrlEx::nodeOf(t.folder(Kind::E_CHANNEL_GROUPS)->child(1))->m_address;
    };
    // Three outcomes are covered: user groups and devices ask first and act on Yes, a member of a
    // user group is taken out without a question, and commands on automatic groups are answered
    // with a message that gives the reason. For those refusals the message is what is checked;
    // they have no check function.
    const std::vector<Case> cases{
        {"device, Yes", Kind::E_DEVICE, [](TreeViewTest& t) { return t.deviceNamed("Amp 2"); }, res::ID_EDIT_DELETE,
         {ui::IDYES}, {text(res::IDS_DO_WANT_REMOVE_DEVICE, "Amp 2")},
         [](TreeViewTest& t) { EXPECT_EQ(t.item(Kind::E_DEVICE, t.deviceNamed("Amp 2")), nullptr); }},
        {"device, No", Kind::E_DEVICE, [](TreeViewTest& t) { return t.deviceNamed("Amp 2"); }, res::ID_EDIT_DELETE,
         {ui::IDNO}, {text(res::IDS_DO_WANT_REMOVE_DEVICE, "Amp 2")},
         [](TreeViewTest& t) { EXPECT_NE(t.item(Kind::E_DEVICE, t.deviceNamed("Amp 2")), nullptr); }},
        {"user group", Kind::E_CHANNEL_GROUP, [](TreeViewTest& t) { return t.front; }, res::ID_EDIT_DELETE,
         {ui::IDYES}, {text(res::IDS_DO_WANT_DELETE_GROUP, "Front")},
         [](TreeViewTest& t) { EXPECT_EQ(t.item(Kind::E_CHANNEL_GROUP, t.front), nullptr); }},
        {"member of a user group", Kind::E_GROUP_CHANNEL, [](TreeViewTest& t) { return t.channel("Amp 1", 1); },
         res::ID_EDIT_DELETE, {}, {}, [](TreeViewTest& t) { EXPECT_TRUE(t.members(t.front).empty()); }},
        {"delete the All group", Kind::E_CHANNEL_GROUP, all, res::ID_EDIT_DELETE, {},
         {text(res::IDS_THIS_GROUP_READ_ONLY)}, nullptr},
        {"delete a member of a subnet group", Kind::E_GROUP_CHANNEL,
         [](TreeViewTest& t) { return t.channel("Amp 1", 2); }, res::ID_EDIT_DELETE, {},
         {text(res::IDS_THIS_GROUP_READ_ONLY)}, nullptr},
        {"clear the All group", Kind::E_CHANNEL_GROUP, all, res::ID_GROUP_CLEAR, {},
         {text(res::IDS_ALL_GROUP_WHICH_READ)}, nullptr},
        {"clear a subnet group", Kind::E_CHANNEL_GROUP, subnetGroup, res::ID_GROUP_CLEAR, {},
         {text(res::IDS_GROUP_SUBNET_GROUP_WHICH, "Subnet 1")}, nullptr},
        {"clear the system power group", Kind::E_POWER_GROUP,
         [](TreeViewTest& t) { return CTreeCtrlEx::nodeOf(t.folder(Kind::E_POWER_GROUPS)->child(0))->m_address; },
         res::ID_GROUP_CLEAR, {}, {text(res::IDS_SYSTEM_GROUP_WHICH_READ)}, nullptr},
        {"clear a user power group", Kind::E_POWER_GROUP, [](TreeViewTest& t) { return t.stage; }, res::ID_GROUP_CLEAR,
         {ui::IDYES}, {text(res::IDS_DO_WANT_CLEAR_GROUP, "Stage")},
         [](TreeViewTest& t) { EXPECT_TRUE(t.members(t.stage, true).empty()); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        openTree();
        for (const int answer : c.answers)
            ui.messageBoxAnswers.push_back(answer);
        // A member is taken from Front, except where the case names a subnet group's.
        const bool ofSubnetGroup = std::string(c.name).find("subnet group") != std::string::npos;
        // The choice hangs on the words "subnet group" in the case's name, so renaming such a case
        // can change which member is deleted. It has an effect for E_GROUP_CHANNEL cases alone;
        // the others look their item up by kind and address.
        const PA memberOf = ofSubnetGroup ? subnetGroup(*this) : front;
        QTreeWidgetItem* target = c.kind == Kind::E_GROUP_CHANNEL ? memberItem(memberOf, c.address(*this))
                                                                   : item(c.kind, c.address(*this));
        ASSERT_NE(target, nullptr);
        view->treeCtrl().setCurrentItem(target);
        view->runCommand(c.command);
        uitest::pumpPosted();
        EXPECT_EQ(messageTexts(), c.messages);
        if (c.check)
            c.check(*this);
    }
}

TEST_F(TreeViewTest, DeletingTheOnlySubnetAlsoRemovesEveryGroup)
{
    makeShow();
    openTree();
    ui.messageBoxAnswers = {ui::IDYES, ui::IDYES};
    // Subnet 2 goes first and leaves subnet 1, so Front must survive. Removing subnet 1 then
    // leaves no bridge, and with it go the groups of both kinds, the automatic ones included, so
    // the three folders end up empty.
    view->treeCtrl().setCurrentItem(item(Kind::E_SUBNET, bridge2));
    view->runCommand(res::ID_EDIT_DELETE);
    EXPECT_NE(item(Kind::E_CHANNEL_GROUP, front), nullptr) << "another subnet is left";
    view->treeCtrl().setCurrentItem(item(Kind::E_SUBNET, bridge1));
    view->runCommand(res::ID_EDIT_DELETE);

    EXPECT_EQ(messageTexts(), std::vector<std::string>(2, text(res::IDS_DO_WANT_DELETE_SELECTED)));
    EXPECT_EQ(folder(Kind::E_NETWORK)->childCount(), 0);
    EXPECT_EQ(folder(Kind::E_CHANNEL_GROUPS)->childCount(), 0);
    EXPECT_EQ(folder(Kind::E_POWER_GROUPS)->childCount(), 0);
    EXPECT_EQ(view->treeCtrl().currentItem(), folder(Kind::E_NETWORK)) << "the parent is selected";
}

// A question's box lets other work in: a change of the configuration broadcast meanwhile rebuilds
// the tree, and the command must then act on the configuration as it is (run under ASan too).
TEST_F(TreeViewTest, ACommandWaitingOnAQuestionActsOnTheTreeAsItIsAfterwards)
{
    struct Case {
        const char* name;
        // start brings up the question and returns after the command has finished; meanwhile runs
        // while the box is up; check looks at the result when the posted messages have run.
        std::function<void(TreeViewTest&)> start;
        std::function<void(TreeViewTest&)> meanwhile;
        std::function<void(TreeViewTest&)> check;
    };
    // Wraps a change so that the tree is told of it at once, inside the question. Items and nodes
    // the command looked up before asking may be gone when the answer comes, so it has to find
    // them again. The change is captured by value, since the returned function outlives this call.
    const auto rebuildAfter = [](std::function<void(TreeViewTest&)> change) {
        return [change](TreeViewTest& t) {
            change(t);
            t.doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        };
    };
    const auto newGroup = rebuildAfter([](TreeViewTest& t) { t.userGroup("Late", false); });
    // Selects the item and runs the command, with the address resolved when the case runs.
    // Everything is captured by value because the parameters are gone by then.
    const auto command = [](Kind kindOf, unsigned id, std::function<PA(TreeViewTest&)> address) {
        return [=](TreeViewTest& t) {
            t.view->treeCtrl().setCurrentItem(t.item(kindOf, address(t)));
            t.view->runCommand(id);
        };
    };
    const std::vector<Case> cases{
        {"device deleted: its subnet is selected",
         command(Kind::E_DEVICE, res::ID_EDIT_DELETE, [](TreeViewTest& t) { return t.deviceNamed("Amp 2"); }),
         newGroup,
         [](TreeViewTest& t) {
             EXPECT_EQ(t.item(Kind::E_DEVICE, t.deviceNamed("Amp 2")), nullptr);
             EXPECT_EQ(t.view->treeCtrl().currentItem(), t.item(Kind::E_SUBNET, t.bridge1));
         }},
        {"group cleared: it stays selected", command(Kind::E_POWER_GROUP, res::ID_GROUP_CLEAR, [](TreeViewTest& t) {
             return t.stage;
         }),
         newGroup,
         [](TreeViewTest& t) {
             EXPECT_TRUE(t.members(t.stage, true).empty());
             EXPECT_EQ(t.view->treeCtrl().currentItem(), t.item(Kind::E_POWER_GROUP, t.stage));
         }},
        {"subnet dropped onto a group: the channels it has after the question",
         [](TreeViewTest& t) { t.drag(t.item(Kind::E_SUBNET, t.bridge2), t.item(Kind::E_CHANNEL_GROUP, t.front)); },
         rebuildAfter([](TreeViewTest& t) {
             // Subnet 2 has the 8 channels of Amp 3 and gets 8 more while the question is up.
             // Front must end with 1 + 16 = 17 members; a list of channels collected before the
             // question would give 1 + 8 = 9.
             PA added;
             ASSERT_TRUE(t.doc.getFacade().addDevice(added, doctest::TreeNetwork::AMP_TYPE, t.bridge2));
         }),
         [](TreeViewTest& t) { EXPECT_EQ(t.members(t.front).size(), 1u + 16u); }},
        {"device dropped onto the power folder but removed during the question: no new group",
         [](TreeViewTest& t) {
             t.drag(t.item(Kind::E_DEVICE, t.deviceNamed("Amp 3")), t.folder(Kind::E_POWER_GROUPS));
         },
         rebuildAfter([](TreeViewTest& t) { ASSERT_TRUE(t.doc.getFacade().removeDevice(t.deviceNamed("Amp 3"))); }),
         [](TreeViewTest& t) {
             // The only device dropped is gone when the answer comes. Group 1 is the name a new
             // power group would get here, so its absence shows that none was made.
             CSTLVector<PA> groups;
             t.doc.getFacade().getPwrGroups(groups);
             for (int32_t i = 0; i < groups.size(); ++i)
                 EXPECT_NE(t.label(groups[i]), "Group 1");
         }},
        {"channel group dropped onto a power group: the devices of its members after the question",
         [](TreeViewTest& t) {
             t.drag(t.item(Kind::E_CHANNEL_GROUP, t.front), t.item(Kind::E_POWER_GROUP, t.stage));
         },
         rebuildAfter([](TreeViewTest& t) {
             // Front gains a channel of Amp 3 during the question. Stage already has Amp 1, which
             // is also the device of Front's first member, so the result is Amp 1 and Amp 3,
             // without a second Amp 1.
             ASSERT_TRUE(t.doc.getFacade().setGroupMember(t.front, t.channel("Amp 3", 1), true));
         }),
         [](TreeViewTest& t) {
             EXPECT_EQ(t.members(t.stage, true), raw({t.deviceNamed("Amp 1"), t.deviceNamed("Amp 3")}));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        openTree();
        // Runs when the question comes up. No answer is queued here, so the cases rely on the
        // fixture's default answer agreeing to it; the deletion and the clearing could not pass
        // otherwise.
        ui.whileMessageBoxUp.push_back([this, &c] { c.meanwhile(*this); });
        c.start(*this);
        uitest::pumpPosted();
        // Without a question the change would not have run and the checks could pass for the wrong
        // reason.
        ASSERT_FALSE(ui.messageBoxes.empty()) << "the question";
        c.check(*this);
        closeTree();
    }
}

// ---- changes from elsewhere ----

TEST_F(TreeViewTest, ModelChangesFromAnotherThreadReachTheTreeThroughItsQueue)
{
    makeShow();
    openTree();
    const PA bridged = channel("Amp 3", 5);
    const PA relabelled = deviceNamed("Amp 3");
    // The thread changes the model through the facade and touches no widget. It is joined before
    // the test reads anything, so the first check sees finished changes and a tree that has not
    // taken them in yet.
    std::thread writer([&] {
        doc.getFacade().setProperty(makePA(relabelled, I_CANVAS_LABEL), CSTLString("Sub"));
        doc.getFacade().setProperty(makePA(bridged, I_BRIDGE), true);
        doc.getFacade().setProperty(makePA(channel("Amp 3", 6), I_BRIDGE), true);
    });
    writer.join();
    EXPECT_NE(item(Kind::E_CHANNEL, channel("Amp 3", 6)), nullptr) << "nothing changes before the queue runs";
    uitest::pumpPosted();
    // Both halves of the pair are marked, so channel 6 loses its item and channel 5 stands for E+F
    // with its own label.
    EXPECT_EQ(item(Kind::E_CHANNEL, channel("Amp 3", 6)), nullptr);
    EXPECT_EQ(item(Kind::E_CHANNEL, bridged)->text(0).toStdString(), "E+F: [ Amp 3 E ]");
    EXPECT_EQ(item(Kind::E_DEVICE, relabelled)->text(0).toStdString(), "Sub");
}

// A change of the configuration rebuilds the whole tree: what the user opened, the item they are
// on and where they scrolled to come back, over addresses with gaps (a bridge and a device
// missing in the middle) and with nodes that came or went in the change. A channel and a device
// shown in two groups come back in the group they were in.
TEST_F(TreeViewTest, ARebuildKeepsOpenBranchesTheCurrentItemAndTheScrolling)
{
    // Names a branch by kind and address, so that it can be found again after a rebuild that may
    // have made new items.
    struct Shape {
        int kind;
        std::function<PA(TreeViewTest&)> address;
    };
    const auto device = [](const char* name) { return [name](TreeViewTest& t) { return t.deviceNamed(name); }; };
    // Takes a pointer to the fixture's member, so the value is read when the case runs;
    // resetShow() may have given it another address since the table was built.
    const auto at = [](PA TreeViewTest::*member) { return [member](TreeViewTest& t) { return t.*member; }; };
    // Filled anew for each case below. The tables capture them by reference, so they have to
    // outlive the loop and be set before the functions run.
    PA bridge4, rear, crew, added;
    // Closed by hand after openTree(), which leaves the branches listed next open. Of these,
    // subnet 2 is removed by one case.
    const std::vector<Shape> closedBefore{
        {Kind::E_DEVICE, device("Amp 4")},
        {Kind::E_CHANNEL_GROUP, at(&TreeViewTest::front)},
        {Kind::E_SUBNET, at(&TreeViewTest::bridge2)},
        {Kind::E_POWER_GROUP, at(&TreeViewTest::stage)},
    };
    // The root and the folders are looked up with PA_ROOT, so the kind alone tells them apart.
    const std::vector<Shape> openBefore{
        {Kind::E_ROOT, [](TreeViewTest&) { return PA_ROOT; }},
        {Kind::E_CHANNEL_GROUPS, [](TreeViewTest&) { return PA_ROOT; }},
        {Kind::E_POWER_GROUPS, [](TreeViewTest&) { return PA_ROOT; }},
        {Kind::E_NETWORK, [](TreeViewTest&) { return PA_ROOT; }},
        {Kind::E_SUBNET, at(&TreeViewTest::bridge1)},
        {Kind::E_SUBNET, [&bridge4](TreeViewTest&) { return bridge4; }},
        {Kind::E_DEVICE, device("Amp 1")},
        {Kind::E_DEVICE, device("Amp 6")},
        {Kind::E_CHANNEL_GROUP, [&rear](TreeViewTest&) { return rear; }},
        {Kind::E_POWER_GROUP, [&crew](TreeViewTest&) { return crew; }},
    };
    struct Case {
        const char* name;
        std::function<QTreeWidgetItem*(TreeViewTest&)> current;  // made current before the change
        std::function<void(TreeViewTest&)> change;
        std::function<QTreeWidgetItem*(TreeViewTest&)> expected;  // current afterwards
        std::function<void(TreeViewTest&)> check;
    };
    // Channel 1 of Amp 1 is in Front and in Rear, and Amp 1 in Stage and in Crew. The address
    // alone would fit either, so the item is taken from the second group by its parent.
    const auto rearMember = [&rear](TreeViewTest& t) { return t.memberItem(rear, t.channel("Amp 1", 1)); };
    const auto crewMember = [&crew](TreeViewTest& t) { return t.memberItem(crew, t.deviceNamed("Amp 1")); };
    const auto amp6 = [](TreeViewTest& t) { return t.item(Kind::E_DEVICE, t.deviceNamed("Amp 6")); };
    const auto none = [](TreeViewTest&) -> QTreeWidgetItem* { return nullptr; };
    const auto nothing = [](TreeViewTest&) {};
    // A branch that came with the change has no earlier state to restore, so it must start closed,
    // with children and the sign for them. The kind is copied, while added is read through the
    // reference once the change has set it.
    const auto isNewAndClosed = [&added](int kind) {
        return [&added, kind](TreeViewTest& t) {
            const QTreeWidgetItem* made = t.item(kind, added);
            ASSERT_NE(made, nullptr);
            ASSERT_FALSE(t.node(kind, added)->m_children.empty());
            EXPECT_TRUE(t.showsExpandSign(made));
            EXPECT_FALSE(made->isExpanded());
        };
    };
    const std::vector<Case> cases{
        {"nothing changed: the member of the second group stays current", rearMember, nothing, rearMember, nothing},
        {"a group added before the one of the current member", crewMember,
         [&added](TreeViewTest& t) {
             // Band comes before Crew, so positions in the power folder shift; finding the current
             // member by position would pick the wrong group.
             added = t.userGroup("Band", true);
             ASSERT_TRUE(t.doc.getFacade().addPwrGroupMember(added, t.deviceNamed("Amp 2")));
         },
         crewMember, isNewAndClosed(Kind::E_POWER_GROUP)},
        {"a device added where one is missing", amp6,
         [&added, &bridge4](TreeViewTest& t) {
             ASSERT_TRUE(t.doc.getFacade().addDevice(added, doctest::TreeNetwork::AMP_TYPE, bridge4));
         },
         amp6, isNewAndClosed(Kind::E_DEVICE)},
        {"the current channel's device removed: nothing is current",
         [](TreeViewTest& t) { return t.item(Kind::E_CHANNEL, t.channel("Amp 2", 3)); },
         [](TreeViewTest& t) { ASSERT_TRUE(t.doc.getFacade().removeDevice(t.deviceNamed("Amp 2"))); }, none,
         nothing},
        {"a closed subnet removed", amp6,
         [](TreeViewTest& t) { ASSERT_TRUE(t.doc.getFacade().removeBridge(t.bridge2)); }, amp6, nothing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        bridge4 = addBridge(4, {"Amp 4", "Amp 5", "Amp 6"});
        ASSERT_TRUE(doc.getFacade().removeDevice(deviceNamed("Amp 5")));
        rear = userGroup("Rear", false);
        ASSERT_TRUE(doc.getFacade().setGroupMember(rear, channel("Amp 1", 1), true));
        crew = userGroup("Crew", true);
        ASSERT_TRUE(doc.getFacade().addPwrGroupMember(crew, deviceNamed("Amp 1")));
        openTree();
        for (const Shape& shape : closedBefore)
            item(shape.kind, shape.address(*this))->setExpanded(false);
        CTreeCtrlEx& tree = view->treeCtrl();
        // Set before the scroll position, because making an item current can scroll the tree to
        // show it.
        tree.setCurrentItem(c.current(*this));
        QScrollBar& scroll = *tree.verticalScrollBar();
        // Scrolling to 7 tests something only if that is neither the top nor the end; a range
        // above 10 also leaves room for it when the change takes a few lines away.
        ASSERT_GT(scroll.maximum(), 10);
        scroll.setValue(7);

        c.change(*this);
        doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);

        // expected runs after the rebuild and finds the item again, so this holds whether the tree
        // kept its items or made new ones. Where the current channel's device is gone, nothing
        // takes its place.
        EXPECT_EQ(tree.currentItem(), c.expected(*this));
        EXPECT_EQ(scroll.value(), 7);
        for (const Shape& shape : openBefore) {
            const QTreeWidgetItem* open = item(shape.kind, shape.address(*this));
            ASSERT_NE(open, nullptr);
            EXPECT_TRUE(open->isExpanded()) << open->text(0).toStdString();
        }
        for (const Shape& shape : closedBefore) {
            // The item may be missing, as subnet 2 is after its removal; then there is nothing to
            // check.
            if (const QTreeWidgetItem* closed = item(shape.kind, shape.address(*this))) {
                EXPECT_FALSE(closed->isExpanded()) << closed->text(0).toStdString();
            }
        }
        c.check(*this);
        closeTree();
    }
}

// A synchronisation that changed only names leaves every node where it was: the broadcast after
// it shows the new names on the items the tree has (the same items, so nothing the user opened,
// selected or scrolled to moves), in the network and in every group that shows the node, and
// on the nodes of branches without items once they are opened. A change in the shape (here a
// channel pair bridged, which shows the pair once) still reaches the tree.
TEST_F(TreeViewTest, TheBroadcastAfterASynchronisationShowsItsChangesOnTheItemsKept)
{
    struct Case {
        const char* name;
        std::function<void(TreeViewTest&)> change;
        std::vector<std::pair<std::function<QTreeWidgetItem*(TreeViewTest&)>, std::string>> shown;
        // True when the change affects names alone, so the tree must still hold the very same
        // items.
        bool itemsKept;
    };
    const auto setLabel = [](std::function<PA(TreeViewTest&)> node, const char* text) {
        return [node, text](TreeViewTest& t) {
            ASSERT_TRUE(t.doc.getFacade().setProperty(makePA(node(t), I_CANVAS_LABEL), CSTLString(text)));
        };
    };
    const auto amp1 = [](TreeViewTest& t) { return t.deviceNamed("Amp 1"); };
    const auto amp1a = [](TreeViewTest& t) { return t.channel("Amp 1", 1); };
    const auto amp3c = [](TreeViewTest& t) { return t.channel("Amp 3", 3); };
    const auto subnet2 = [](TreeViewTest& t) { return t.bridge2; };
    const std::vector<Case> cases{
        {"a device renamed: the network and its power groups", setLabel(amp1, "Left"),
         {{[&](TreeViewTest& t) { return t.item(Kind::E_DEVICE, amp1(t)); }, "Left"},
          {[&](TreeViewTest& t) { return t.memberItem(t.stage, amp1(t)); }, "Left"}},
         true},
        {"a channel renamed: the network and the user's group", setLabel(amp1a, "Kick"),
         {{[&](TreeViewTest& t) { return t.item(Kind::E_CHANNEL, amp1a(t)); }, "A: [ Kick ]"},
          {[&](TreeViewTest& t) { return t.memberItem(t.front, amp1a(t)); }, "Kick"}},
         true},
        {"a subnet renamed", setLabel(subnet2, "Balcony"),
         {{[&](TreeViewTest& t) { return t.item(Kind::E_SUBNET, subnet2(t)); }, "Balcony"}}, true},
        {"a channel pair bridged",
         [&](TreeViewTest& t) {
             // Both channels are marked; the pair then takes one line instead of two, so the tree
             // cannot keep its items as they are.
             ASSERT_TRUE(t.doc.getFacade().setProperty(makePA(amp3c(t), I_BRIDGE), true));
             ASSERT_TRUE(t.doc.getFacade().setProperty(makePA(t.channel("Amp 3", 4), I_BRIDGE), true));
         },
         {{[&](TreeViewTest& t) { return t.item(Kind::E_CHANNEL, amp3c(t)); }, "C+D: [ Amp 3 C ]"}}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        showTree();
        // Opened as a user would; the subnet groups never are, so their members have no items.
        for (const int kind : {Kind::E_CHANNEL_GROUPS, Kind::E_POWER_GROUPS, Kind::E_NETWORK})
            folder(kind)->setExpanded(true);
        for (const PA& subnet : {bridge1, bridge2})
            item(Kind::E_SUBNET, subnet)->setExpanded(true);
        for (const char* device : {"Amp 1", "Amp 2", "Amp 3"})
            item(Kind::E_DEVICE, deviceNamed(device))->setExpanded(true);
        item(Kind::E_CHANNEL_GROUP, front)->setExpanded(true);
        item(Kind::E_POWER_GROUP, stage)->setExpanded(true);
        // Makes sure that the first subnet group has no items yet, or the last part of the test
        // would not cover branches opened later.
        ASSERT_EQ(folder(Kind::E_CHANNEL_GROUPS)->child(1)->childCount(), 0);
        CTreeCtrlEx& tree = view->treeCtrl();
        QTreeWidgetItem* current = item(Kind::E_CHANNEL, channel("Amp 2", 5));
        tree.setCurrentItem(current);
        QScrollBar& scroll = *tree.verticalScrollBar();
        ASSERT_GT(scroll.maximum(), 10);
        scroll.setValue(7);
        // Pointers to the items in tree order. They are compared and not followed, since after a
        // rebuild the old items may no longer exist.
        std::vector<const QTreeWidgetItem*> before;
        for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
            before.push_back(*it);

        // While synchronising the tree waits for the broadcast that follows.
        doc.setSynchronising(true);
        c.change(*this);
        // Messages posted by the change run while the document still counts as synchronising, so
        // the texts checked below have to come from the broadcast.
        uitest::pumpPosted();
        doc.setSynchronising(false);
        doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);

        for (const auto& [shownOn, text] : c.shown) {
            const QTreeWidgetItem* changed = shownOn(*this);
            ASSERT_NE(changed, nullptr);
            EXPECT_EQ(changed->text(0).toStdString(), text);
        }
        std::vector<const QTreeWidgetItem*> after;
        for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
            after.push_back(*it);
        // Equal means the same items in the same order. In the bridged case at least one item has
        // gone, so the lists must differ.
        EXPECT_EQ(after == before, c.itemsKept);
        // Compared by address, because in the bridged case the item itself may be a new one.
        EXPECT_EQ(CTreeCtrlEx::nodeOf(tree.currentItem())->m_address, channel("Amp 2", 5));
        EXPECT_EQ(scroll.value(), 7);
        EXPECT_TRUE(item(Kind::E_DEVICE, deviceNamed("Amp 2"))->isExpanded());
        EXPECT_FALSE(folder(Kind::E_CHANNEL_GROUPS)->child(1)->isExpanded());
        // A subnet group opened afterwards shows its members as they are now.
        for (int group = 1; group <= 2; ++group) {
            // Children 1 and 2 are the subnet groups; child 0 is the All group.
            QTreeWidgetItem* subnetGroup = folder(Kind::E_CHANNEL_GROUPS)->child(group);
            subnetGroup->setExpanded(true);
            for (int member = 0; member < subnetGroup->childCount(); ++member) {
                const CObjectTree* shown = CTreeCtrlEx::nodeOf(subnetGroup->child(member));
                EXPECT_EQ(subnetGroup->child(member)->text(0).toStdString(), label(shown->m_address));
            }
        }
        closeTree();
    }
}

// A label changed elsewhere is shown at once by relabelling the items; a rebuild afterwards
// must show the label as it is then, even when it went back to what the tree was built with.
// A new configuration's network is an empty folder; opened then, it must still be open when the
// bridges come (a rebuild after an upload from the network), not closed for having had no items.
TEST_F(TreeViewTest, AnEmptyFolderOpenedStaysOpenWhenItFills)
{
    closeTree();
    doc.getFacade().newConfig();
    // The fixture keeps its own record of devices by name, which would otherwise still refer to
    // those of the old configuration.
    devices.clear();
    openTree();
    QTreeWidgetItem* network = folder(Kind::E_NETWORK);
    ASSERT_NE(network, nullptr);
    ASSERT_EQ(network->childCount(), 0);
    network->setExpanded(true);
    // A rebuild while the folder is still empty: the open state has to survive this one too, not
    // just the one that brings the bridge.
    doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);

    bridge1 = addBridge(1, {"Amp 1"});
    doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);

    network = folder(Kind::E_NETWORK);
    ASSERT_NE(network, nullptr);
    EXPECT_EQ(network->childCount(), 1);
    EXPECT_TRUE(network->isExpanded());
}

TEST_F(TreeViewTest, ARebuildShowsTheLabelsAsTheyAreAfterARelabel)
{
    struct Case {
        const char* name;
        std::function<PA(TreeViewTest&)> labelled;  // whose label changes
        std::function<QTreeWidgetItem*(TreeViewTest&)> item;
    };
    const auto amp3 = [](TreeViewTest& t) { return t.deviceNamed("Amp 3"); };
    const auto amp3e = [](TreeViewTest& t) { return t.channel("Amp 3", 5); };
    const auto amp1a = [](TreeViewTest& t) { return t.channel("Amp 1", 1); };
    const std::vector<Case> cases{
        {"a device", amp3, [&](TreeViewTest& t) { return t.item(Kind::E_DEVICE, amp3(t)); }},
        {"a channel", amp3e, [&](TreeViewTest& t) { return t.item(Kind::E_CHANNEL, amp3e(t)); }},
        {"a group's channel", amp1a, [&](TreeViewTest& t) { return t.memberItem(t.front, amp1a(t)); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        openTree();
        const std::string built = c.item(*this)->text(0).toStdString();
        // The address of the label property; inside the loop it hides the fixture's label().
        const PA label = makePA(c.labelled(*this), I_CANVAS_LABEL);
        CSTLString original;
        ASSERT_TRUE(doc.getFacade().getProperty(label, original));
        ASSERT_TRUE(doc.getFacade().setProperty(label, CSTLString("Interim")));
        uitest::pumpPosted();
        // Shows that the interim text reached the item through the queue; without that the return
        // to the old label would prove nothing.
        ASSERT_NE(c.item(*this)->text(0).toStdString(), built) << "relabelled";

        ASSERT_TRUE(doc.getFacade().setProperty(label, original));
        // The broadcast comes before the queue is pumped, so the rebuild itself has to put the
        // label right. The label now equals the one the tree was built with, while the item may
        // still show Interim; comparing just those two would find no difference and leave Interim
        // standing.
        doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        EXPECT_EQ(c.item(*this)->text(0).toStdString(), built);
        // A message left over from the change runs now and must not bring back Interim.
        uitest::pumpPosted();
        EXPECT_EQ(c.item(*this)->text(0).toStdString(), built);
        closeTree();
    }
}

TEST_F(TreeViewTest, ContextMenusFollowTheKindAndTheDocumentsState)
{
    makeShow();
    openTree();
    struct Case {
        const char* name;
        QTreeWidgetItem* item;
        std::vector<unsigned> enabled;  // empty: no menu at all
    };
    // Each entry lists the commands enabled, so a greyed one, such as reconnecting a subnet while
    // offline, is expected to be missing.
    const std::vector<Case> cases{
        {"the All group: none", folder(Kind::E_CHANNEL_GROUPS)->child(0), {}},
        {"a user group", item(Kind::E_CHANNEL_GROUP, front), {res::ID_GROUP_RENAME, res::ID_GROUP_CLEAR, res::ID_EDIT_DELETE}},
        {"a subnet offline: no reconnect", item(Kind::E_SUBNET, bridge1), {res::ID_SUBNET_RENAME, res::ID_EDIT_DELETE}},
        {"a device: no replace", item(Kind::E_DEVICE, deviceNamed("Amp 1")), {res::ID_EDIT_RENAME, res::ID_EDIT_DELETE}},
        {"a channel", item(Kind::E_CHANNEL, channel("Amp 1", 1)), {res::ID_GROUP_RENAME}},
        {"the power folder", folder(Kind::E_POWER_GROUPS), {res::ID_POPUP_ADD_GROUP}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.popupsShown.clear();
        press(centreOf(c.item), Qt::RightButton);
        if (c.enabled.empty()) {
            EXPECT_TRUE(ui.popupsShown.empty());
            continue;
        }
        ASSERT_EQ(ui.popupsShown.size(), 1u);
        EXPECT_EQ(ui.popupsShown[0], c.enabled);
        EXPECT_EQ(view->treeCtrl().currentItem(), c.item) << "the item clicked is selected";
    }
    ASSERT_TRUE(doc.lockConfiguration(false));
    ui.popupsShown.clear();
    press(centreOf(item(Kind::E_CHANNEL_GROUP, front)), Qt::RightButton);
    // Here the menu does come up and has no enabled entry, unlike the All group above, which gets
    // no menu.
    ASSERT_EQ(ui.popupsShown.size(), 1u);
    EXPECT_TRUE(ui.popupsShown[0].empty()) << "locked: nothing that changes the configuration";
}

TEST_F(TreeViewTest, KeysAndDoubleClicksOpenTheDetailsButASingleClickOnlySelects)
{
    makeShow();
    openTree();
    // The device list is the starting view, so that a switch to the details can be noticed.
    doc.changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), false);
    const QPoint amp = centreOf(item(Kind::E_DEVICE, deviceNamed("Amp 2")));
    press(amp);
    release(amp);
    EXPECT_EQ(doc.getSelection(), deviceNamed("Amp 2"));
    EXPECT_EQ(doc.getAppView(), CAppState::CAppView(CAppState::CAppView::DEVICE_LIST));

    // Amp 2 is open, so the next line down is its first channel.
    QTest::keyClick(&view->treeCtrl(), Qt::Key_Down);
    EXPECT_EQ(doc.getSelection(), channel("Amp 2", 1));
    EXPECT_EQ(doc.getAppView(), CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS));

    // Back to the list, or the double click would find the details already shown.
    doc.changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), false);
    doubleClick(item(Kind::E_SUBNET, bridge2));
    EXPECT_EQ(doc.getSelection(), bridge2);
    EXPECT_EQ(doc.getAppView(), CAppState::CAppView(CAppState::CAppView::DEVICE_DETAILS));
}

} // namespace
} // namespace treetest

namespace treetest {
namespace {

TEST_F(TreeViewTest, ASelectionMadeElsewhereSelectsItsItemWithoutOpeningTheDetails)
{
    makeShow();
    openTree();
    doc.changeView(CAppState::CAppView(CAppState::CAppView::DEVICE_LIST), false);
    const auto current = [&] { return view->treeCtrl().currentItem(); };
    struct Case {
        const char* what;
        PA selection;
        QTreeWidgetItem* item;
    };
    // The order matters: the last case selects nothing and expects the item of the case before it,
    // Stage, to stay current.
    const Case cases[] = {
        {"a device: the network's own item, not its power group member", deviceNamed("Amp 1"),
         item(Kind::E_DEVICE, deviceNamed("Amp 1"))},
        {"a channel", channel("Amp 3", 2), item(Kind::E_CHANNEL, channel("Amp 3", 2))},
        {"a power group", stage, item(Kind::E_POWER_GROUP, stage)},
        {"nothing: the item stays", PA_ROOT, item(Kind::E_POWER_GROUP, stage)},
    };
    for (const Case& c : cases) {
        doc.setSelection(c.selection, true);
        EXPECT_EQ(current(), c.item) << c.what;
        EXPECT_EQ(doc.getSelection(), c.selection) << c.what;
        EXPECT_EQ(doc.getAppView(), CAppState::CAppView(CAppState::CAppView::DEVICE_LIST)) << c.what;
    }

    // Inside a closed branch: the branch stays closed and no other item stands in for it.
    QTreeWidgetItem* amp = item(Kind::E_DEVICE, deviceNamed("Amp 3"));
    amp->setExpanded(false);
    doc.setSelection(channel("Amp 3", 5), true);
    // Stage was current until here. With the channel hidden in the closed branch the tree must
    // drop that mark too, so neither a current nor a selected item is left.
    EXPECT_EQ(current(), nullptr);
    EXPECT_TRUE(view->treeCtrl().selectedItems().isEmpty());
    EXPECT_FALSE(amp->isExpanded());
    amp->setExpanded(true);

    // A member the user clicked keeps the selection of its device where it is.
    QTreeWidgetItem* member = memberItem(stage, deviceNamed("Amp 1"));
    ASSERT_NE(member, nullptr);
    // The click selects Amp 1 in the document, which also has an item of its own in the network.
    // The current item must stay on the member clicked and not jump to that other one.
    press(centreOf(member));
    release(centreOf(member));
    EXPECT_EQ(doc.getSelection(), deviceNamed("Amp 1"));
    EXPECT_EQ(current(), member);
}

TEST_F(TreeViewTest, ASubnetReconnectsOnlyOnlineAndWhileItsBridgeIsDown)
{
    makeShow();
    openTree();
    std::vector<PA> queued;
    // The handler just records the bridge, so the test sees whether and for which subnet a
    // reconnection is asked for.
    view->setReconnectHandler([&queued](const PA& bridge) { queued.push_back(bridge); });
    struct Case {
        const char* name;
        bool online;
        // 0 stands for lost, 1 for connecting and 2 for connected, as the cases below use it.
        int bridgeState;
        bool enabled;
    };
    // The offline case has to come first, since the loop goes online and does not go back.
    const std::vector<Case> cases{
        {"offline", false, 0, false},
        {"online, bridge lost", true, 0, true},
        {"online, bridge connecting", true, 1, true},
        {"online, bridge connected", true, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.online) {
            ASSERT_TRUE(goOnline());
        }
        network.connectionState[bridge1.raw] = c.bridgeState;
        ui.popupsShown.clear();
        // Chooses the command in the popup about to open. Where the entry is disabled the choice
        // must not reach the handler.
        ui.popupAnswers.push_back(res::ID_SUBNET_RECONNECT);
        queued.clear();
        press(centreOf(item(Kind::E_SUBNET, bridge1)), Qt::RightButton);
        ASSERT_EQ(ui.popupsShown.size(), 1u);
        const auto& enabled = ui.popupsShown[0];
        EXPECT_EQ(std::find(enabled.begin(), enabled.end(), res::ID_SUBNET_RECONNECT) != enabled.end(), c.enabled);
        EXPECT_EQ(queued, c.enabled ? std::vector<PA>{bridge1} : std::vector<PA>{});
    }
}

TEST_F(TreeViewTest, NothingIsDraggedWhileLockedNorFromAFolder)
{
    makeShow();
    openTree();
    ASSERT_TRUE(doc.lockOperations(false));
    // Channel 2 of Amp 2 is not in Front yet, so without the lock this drop would raise the count
    // to 2.
    drag(item(Kind::E_CHANNEL, channel("Amp 2", 2)), item(Kind::E_CHANNEL_GROUP, front));
    EXPECT_EQ(members(front).size(), 1u);
    EXPECT_FALSE(view->isDragging());
    shell.messageAnswers.push_back(shell::IDYES);
    // Unlocked again, so that the folder alone is the reason why nothing is dragged below.
    ASSERT_TRUE(doc.unlockOperations(false));

    const QPoint start = centreOf(folder(Kind::E_CHANNEL_GROUPS));
    press(start);
    // Two pixels beyond the distance at which a press becomes a drag, so the refusal is not due to
    // a move too short.
    moveTo(start + QPoint(QApplication::startDragDistance() + 2, 0));
    EXPECT_FALSE(view->isDragging());
    release(start);
}

TEST_F(TreeViewTest, DraggingNearTheBottomScrollsALineEachTickUntilTheEnd)
{
    makeShow();
    // Four more subnets make the tree much longer than the 200 pixel view set below, so that there
    // is something to scroll.
    for (int subnet = 3; subnet <= 6; ++subnet)
        addBridge(subnet, {"Rack " + std::to_string(subnet)});
    openTree();
    view->resize(300, 200);
    CTreeCtrlEx& tree = view->treeCtrl();
    tree.scrollToTop();
    // The drag starts on the All group: a folder cannot be dragged, but a group can, even one that
    // is read-only.
    const QPoint start = tree.visualItemRect(folder(Kind::E_CHANNEL_GROUPS)->child(0)).center();
    press(start);
    moveTo(start + QPoint(QApplication::startDragDistance() + 2, 0));
    ASSERT_TRUE(view->isDragging());
    moveTo(QPoint(start.x(), tree.viewport()->height() - CTreeView::kAutoScrollMargin / 2));

    QTreeWidgetItem* first = tree.firstVisibleItem();
    // The timer message is delivered by hand, so the scrolling does not depend on real time.
    view->onMessage(ui::WM_TIMER, ui::IDT_AUTOSCROLL, 0);
    EXPECT_NE(tree.firstVisibleItem(), first) << "one line down";
    int ticks = 0;
    // Ticks until one leaves the first visible line as it was. before starts null so that the
    // first round runs, and the limit of 2000 ends the loop if the scrolling does not settle.
    for (QTreeWidgetItem* before = nullptr; before != tree.firstVisibleItem() && ticks < 2000; ++ticks) {
        before = tree.firstVisibleItem();
        view->onMessage(ui::WM_TIMER, ui::IDT_AUTOSCROLL, 0);
    }
    EXPECT_LT(ticks, 2000);
    EXPECT_EQ(tree.verticalScrollBar()->value(), tree.verticalScrollBar()->maximum()) << "it stops at the end";
    release(QPoint(start.x(), tree.viewport()->height() - 2));
    EXPECT_FALSE(view->isDragging());
}

} // namespace
} // namespace treetest

// ---- branches that get their items when first opened ----

namespace treetest {
namespace {

// Counts the items the control has made, at any depth. The iterator has no filter, so items inside
// closed branches are counted too, and a branch without items adds just itself.
size_t itemCount(QTreeWidget& tree)
{
    size_t count = 0;
    for (QTreeWidgetItemIterator it(&tree); *it != nullptr; ++it)
        ++count;
    return count;
}

// The tree comes up with only its root open: the closed branches show their expand sign but
// have no items, and get them when the user opens them with the mouse or the keyboard. A press
// on the sign of such a branch opens it and never starts a drag.
TEST_F(TreeViewTest, AClosedBranchShowsItsSignAndGetsItsItemsWhenFirstOpened)
{
    makeShow();
    // showTree() leaves the folders closed, where openTree() in the tests above also opens the
    // branches below them.
    showTree();
    CTreeCtrlEx& tree = view->treeCtrl();
    EXPECT_EQ(itemCount(tree), 4u) << "the root and its three folders";
    for (const int kind : {Kind::E_CHANNEL_GROUPS, Kind::E_POWER_GROUPS, Kind::E_NETWORK}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(showsExpandSign(folder(kind)));
        EXPECT_FALSE(folder(kind)->isExpanded());
    }

    // Presses on the sign and moves with the button held, further than the distance that starts a
    // drag on an item. The branch must open all the same.
    const auto pressOnSign = [this](QTreeWidgetItem* branch) {
        const QPoint sign = expandSignOf(branch);
        press(sign);
        moveTo(sign + QPoint(QApplication::startDragDistance() + 2, 0));
        EXPECT_FALSE(view->isDragging());
        release(sign + QPoint(QApplication::startDragDistance() + 2, 0));
        EXPECT_TRUE(branch->isExpanded());
    };
    pressOnSign(folder(Kind::E_NETWORK));
    EXPECT_EQ(childTexts(folder(Kind::E_NETWORK)), (std::vector<std::string>{label(bridge1), label(bridge2)}));
    EXPECT_EQ(item(Kind::E_DEVICE, deviceNamed("Amp 1")), nullptr) << "the subnets are still closed";
    pressOnSign(item(Kind::E_SUBNET, bridge2));
    EXPECT_EQ(childTexts(item(Kind::E_SUBNET, bridge2)), std::vector<std::string>{"Amp 3"});

    tree.setCurrentItem(item(Kind::E_SUBNET, bridge1));
    QTest::keyClick(&tree, Qt::Key_Right);
    EXPECT_EQ(childTexts(item(Kind::E_SUBNET, bridge1)), (std::vector<std::string>{"Amp 1", "Amp 2"}));
    tree.setCurrentItem(item(Kind::E_DEVICE, deviceNamed("Amp 2")));
    // The asterisk key opens the item and what lies below it; Amp 2 has its eight channels as a
    // result.
    QTest::keyClick(&tree, Qt::Key_Asterisk);
    EXPECT_EQ(childTexts(item(Kind::E_DEVICE, deviceNamed("Amp 2"))).size(), 8u);
    EXPECT_EQ(item(Kind::E_CHANNEL, channel("Amp 3", 1)), nullptr);
}

// A selection made elsewhere inside a branch never opened is not shown (nothing opens for it,
// as for any closed branch), and is once the user has opened the branch; a node the tree selects
// itself (a new group under a closed folder, numbered past the groups there) gets its item and
// is shown.
TEST_F(TreeViewTest, ANodeInABranchNeverOpenedIsSelectedFromElsewhereOrByTheTree)
{
    makeShow();
    // This group has no item while the power folder is closed. The number of the new group must
    // come from the configuration: by the items alone it would be Group 1 again, not Group 2.
    userGroup("Group 1", true);
    showTree();
    CTreeCtrlEx& tree = view->treeCtrl();
    const PA target = channel("Amp 3", 5);
    doc.setSelection(target, true);
    EXPECT_EQ(tree.currentItem(), nullptr);
    EXPECT_TRUE(tree.selectedItems().isEmpty());
    EXPECT_FALSE(folder(Kind::E_NETWORK)->isExpanded());
    EXPECT_EQ(view->getCurrentSelection(), target);

    folder(Kind::E_NETWORK)->setExpanded(true);
    item(Kind::E_SUBNET, bridge2)->setExpanded(true);
    item(Kind::E_DEVICE, deviceNamed("Amp 3"))->setExpanded(true);
    // Another selection in between makes the second one a change; target is still the document's
    // selection until here.
    doc.setSelection(channel("Amp 1", 1), true);
    doc.setSelection(target, true);
    ASSERT_NE(item(Kind::E_CHANNEL, target), nullptr);
    EXPECT_EQ(tree.currentItem(), item(Kind::E_CHANNEL, target));

    tree.setCurrentItem(folder(Kind::E_POWER_GROUPS));
    ASSERT_FALSE(folder(Kind::E_POWER_GROUPS)->isExpanded());
    ASSERT_TRUE(view->runCommand(res::ID_POPUP_ADD_GROUP));
    ASSERT_TRUE(view->isLabelEditing());
    QTreeWidgetItem* created = tree.currentItem();
    ASSERT_NE(created, nullptr);
    EXPECT_EQ(created->text(0).toStdString(), "Group 2");
    EXPECT_EQ(created->parent(), folder(Kind::E_POWER_GROUPS));
    EXPECT_TRUE(folder(Kind::E_POWER_GROUPS)->isExpanded());
    QTest::keyClick(view->labelEditBox(), Qt::Key_Escape);
    uitest::pumpPosted();
}

// A rebuild keeps what was open inside a closed branch: a device left open in a subnet closed
// before the rebuild is open, with its channels, when the subnet is opened after it, also after
// further rebuilds in which the subnet stayed closed and so had no items.
TEST_F(TreeViewTest, ABranchOpenInsideAClosedOneStaysOpenAcrossRebuilds)
{
    makeShow();
    showTree();
    folder(Kind::E_NETWORK)->setExpanded(true);
    item(Kind::E_SUBNET, bridge1)->setExpanded(true);
    item(Kind::E_DEVICE, deviceNamed("Amp 2"))->setExpanded(true);
    // Closing the subnet leaves Amp 2 open inside it, which is the state the rebuilds must carry.
    item(Kind::E_SUBNET, bridge1)->setExpanded(false);

    // Two rounds, because they start differently: before the first rebuild the items of subnet 1
    // exist, before the second they do not, so the open state has to be kept apart from the items.
    for (const char* group : {"Late", "Later"}) {
        SCOPED_TRACE(group);
        userGroup(group, false);  // a change, so that the rebuild makes new items
        doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        ASSERT_NE(item(Kind::E_SUBNET, bridge1), nullptr);
        EXPECT_FALSE(item(Kind::E_SUBNET, bridge1)->isExpanded());
        EXPECT_TRUE(showsExpandSign(item(Kind::E_SUBNET, bridge1)));
        EXPECT_EQ(item(Kind::E_DEVICE, deviceNamed("Amp 2")), nullptr) << "a closed branch has no items";
    }

    item(Kind::E_SUBNET, bridge1)->setExpanded(true);
    QTreeWidgetItem* amp2 = item(Kind::E_DEVICE, deviceNamed("Amp 2"));
    ASSERT_NE(amp2, nullptr);
    EXPECT_TRUE(amp2->isExpanded());
    EXPECT_EQ(amp2->childCount(), 8);
    // Restoring must not open more than there was: Amp 1 was closed before.
    EXPECT_FALSE(item(Kind::E_DEVICE, deviceNamed("Amp 1"))->isExpanded());
    EXPECT_EQ(item(Kind::E_CHANNEL_GROUP, front), nullptr) << "the channel groups were never opened";
}

// Dropping onto a group never opened, and dragging a subnet never opened: the group and the
// subnet stand for their members in the configuration, not for the items the control made.
TEST_F(TreeViewTest, DragsIntoAndFromBranchesNeverOpened)
{
    struct Case {
        const char* name;
        std::function<QTreeWidgetItem*(TreeViewTest&)> source;
        std::vector<int> answers;
        std::vector<std::string> frontAfter;  // Front's children once opened
    };
    const std::vector<Case> cases{
        {"a channel onto a group never opened",
         [](TreeViewTest& t) {
             t.folder(Kind::E_NETWORK)->setExpanded(true);
             t.item(Kind::E_SUBNET, t.bridge1)->setExpanded(true);
             t.item(Kind::E_DEVICE, t.deviceNamed("Amp 2"))->setExpanded(true);
             return t.item(Kind::E_CHANNEL, t.channel("Amp 2", 2));
         },
         {}, {"Amp 1 A", "Amp 2 B"}},
        {"a subnet never opened onto a group never opened",
         [](TreeViewTest& t) {
             t.folder(Kind::E_NETWORK)->setExpanded(true);
             return t.item(Kind::E_SUBNET, t.bridge2);
         },
         {ui::IDYES},
         {"Amp 1 A", "Amp 3 A", "Amp 3 B", "Amp 3 C", "Amp 3 D", "Amp 3 E", "Amp 3 F", "Amp 3 G", "Amp 3 H"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetShow();
        showTree();
        folder(Kind::E_CHANNEL_GROUPS)->setExpanded(true);
        QTreeWidgetItem* from = c.source(*this);
        ASSERT_NE(from, nullptr);
        // The group dropped on must still be closed, or the case would not cover a group without
        // items.
        ASSERT_FALSE(item(Kind::E_CHANNEL_GROUP, front)->isExpanded());
        ui.messageBoxAnswers.assign(c.answers.begin(), c.answers.end());

        drag(from, item(Kind::E_CHANNEL_GROUP, front));

        // The facade is counted before the group is opened, so this checks the configuration: 1 +
        // 1 = 2 for the channel and 1 + 8 = 9 for the subnet.
        EXPECT_EQ(members(front).size(), c.frontAfter.size());
        QTreeWidgetItem* group = item(Kind::E_CHANNEL_GROUP, front);
        EXPECT_EQ(view->treeCtrl().currentItem(), group);
        group->setExpanded(true);
        EXPECT_EQ(childTexts(group), c.frontAfter);
        closeTree();
    }
}

// A label changed elsewhere shows at once on an item made, and on the items of a branch opened
// only afterwards.
TEST_F(TreeViewTest, ARelabelReachesItemsMadeAndBranchesOpenedLater)
{
    makeShow();
    showTree();
    folder(Kind::E_NETWORK)->setExpanded(true);
    item(Kind::E_SUBNET, bridge1)->setExpanded(true);
    const PA shown = deviceNamed("Amp 1");
    // The two nodes differ in their starting state: Amp 1 has an item to relabel, the channel of
    // Amp 3 has none, so its new label can only show when its branch is opened.
    const PA hidden = channel("Amp 3", 2);
    ASSERT_NE(item(Kind::E_DEVICE, shown), nullptr);
    ASSERT_EQ(item(Kind::E_CHANNEL, hidden), nullptr);

    doc.getFacade().setProperty(makePA(shown, I_CANVAS_LABEL), CSTLString("Left"));
    doc.getFacade().setProperty(makePA(hidden, I_CANVAS_LABEL), CSTLString("Right"));
    uitest::pumpPosted();

    EXPECT_EQ(item(Kind::E_DEVICE, shown)->text(0).toStdString(), "Left");
    item(Kind::E_SUBNET, bridge2)->setExpanded(true);
    item(Kind::E_DEVICE, deviceNamed("Amp 3"))->setExpanded(true);
    ASSERT_NE(item(Kind::E_CHANNEL, hidden), nullptr);
    EXPECT_EQ(item(Kind::E_CHANNEL, hidden)->text(0).toStdString(), "B: [ Right ]");
}

} // namespace
} // namespace treetest
