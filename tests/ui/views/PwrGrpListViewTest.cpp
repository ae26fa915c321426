/*
 * Drives the power group list over the document and checks its row order, its On and Off cells,
 * its context menus, renaming, adding, clearing, deleting and the retry of a blocked rebuild.
 * Groups and bridges are added before open(), except where a test wants a late change. Cell clicks
 * and menu requests go in as the list's own signals, commands through runCommand(); message boxes
 * and popups are recorded in ui, which also holds the queued answers. Posted messages are pumped
 * before changed rows are looked up again.
 */
#include "tests/ui/views/support/ListViewShow.h"

#include "ui/views/CPwrGrpListView.h"

#include <string>
#include <vector>

#include <QHeaderView>

#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CDynEditBox.h"

namespace {

using PA = tagPROP_ADDR_BF;

class PwrGrpListViewTest : public liststest::ListViewShow<CPwrGrpListView> {
public:
    PA group(const std::string& name)
    {
        PA added;
        EXPECT_TRUE(doc.getFacade().addPwrGroup(name.c_str(), added));
        return added;
    }
    // Reads the wanted power state in the configuration, I_DESIRED_PWR_ON, so a switch shows here
    // without a device answering.
    bool powered(const std::string& device)
    {
        bool on = false;
        doc.getFacade().getProperty(makePA(deviceNamed(device), I_DESIRED_PWR_ON), on);
        return on;
    }
    // Column 1 switches the group on and column 2 switches it off.
    void click(const std::string& row, int column)
    {
        Q_EMIT list().clicked(list().model()->index(rowOf(row), column));
    }
    // The commands of the context menu of a row, or none when it has no menu.
    std::vector<unsigned> menuOf(const std::string& row)
    {
        view->selectRow(rowOf(row));
        // Cleared per call, so an earlier popup is not returned. A popup without commands and no
        // popup at all both give an empty list.
        ui.popupsShown.clear();
        ui::Rect cell;
        list().getSubItemRect(rowOf(row), 0, ui::LVIR_LABEL, cell);
        Q_EMIT list().customContextMenuRequested(QPoint(cell.left + 2, cell.top + 2));
        return ui.popupsShown.empty() ? std::vector<unsigned>{} : ui.popupsShown.back();
    }
};

TEST_F(PwrGrpListViewTest, SystemGroupFirstThenSubnetGroupsThenTheUsersByName)
{
    addBridge(2, {"a"});
    addBridge(1, {"b"});
    group("Group 10");
    group("group 9");
    group("Amps");
    open();
    const std::vector<std::string> shown = names();
    ASSERT_EQ(shown.size(), 6u);
    EXPECT_EQ(shown[0], label(PA([&] {
                  PA system;
                  doc.getFacade().getSystemPwrGroup(system);
                  return system;
              }())));
    // Row 0 is the system group and rows 1 and 2 are the subnet groups of the two bridges, so the
    // users' groups start at 3: 1 + 2 + 3 = 6 rows.
    EXPECT_EQ((std::vector<std::string>(shown.begin() + 3, shown.end())),
              (std::vector<std::string>{"Amps", "group 9", "Group 10"}))
        << "digit runs by value, letters without case";

    Q_EMIT list().horizontalHeader()->sectionClicked(0);
    const std::vector<std::string> reversed = names();
    EXPECT_EQ(reversed[0], shown[0]) << "the system group stays first";
    EXPECT_EQ((std::vector<std::string>(reversed.begin() + 3, reversed.end())),
              (std::vector<std::string>{"Group 10", "group 9", "Amps"}));
    EXPECT_FALSE(list().isSortAscending());
    Q_EMIT list().horizontalHeader()->sectionClicked(1);
    EXPECT_EQ(names(), reversed) << "only the name column sorts";
}

TEST_F(PwrGrpListViewTest, OnSwitchesEveryMemberAndOffAsksFirst)
{
    addBridge(1, {"a", "b"});
    const PA stage = group("Stage");
    group("Empty");
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("a")));
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("b")));
    open();

    click("Empty", 2);
    EXPECT_TRUE(ui.messageBoxes.empty()) << "a group without members asks nothing";
    click("Stage", 1);
    EXPECT_TRUE(ui.messageBoxes.empty()) << "On never asks";
    EXPECT_TRUE(powered("a"));
    EXPECT_TRUE(powered("b"));

    // The first Off click is cancelled and the second accepted; with the answers the other way
    // round the first would already switch the devices off.
    ui.messageBoxAnswers = {ui::IDCANCEL, ui::IDOK};
    click("Stage", 2);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Power off all devices in this group?");
    EXPECT_TRUE(powered("a")) << "cancelled";
    click("Stage", 2);
    EXPECT_FALSE(powered("a"));
    EXPECT_FALSE(powered("b"));

    // Both devices are off by now, so an On click that got through the lock would show as powered.
    doc.lockOperations(false);
    click("Stage", 1);
    EXPECT_FALSE(powered("a")) << "operations locked";
}

TEST_F(PwrGrpListViewTest, MenusByKindOfGroup)
{
    const PA bridge = addBridge(1, {"a"});
    const PA stage = group("Stage");
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("a")));
    open();
    PA system;
    ASSERT_TRUE(doc.getFacade().getSystemPwrGroup(system));
    PA subnet;
    ASSERT_TRUE(doc.getFacade().getSubnetPwrGroup(subnet, bridge));

    EXPECT_TRUE(menuOf(label(system)).empty()) << "the system group has no menu";
    EXPECT_EQ(menuOf(label(subnet)), std::vector<unsigned>{res::ID_GROUP_RENAME});
    EXPECT_EQ(menuOf("Stage"), (std::vector<unsigned>{res::ID_GROUP_RENAME, res::ID_GROUP_CLEAR, res::ID_EDIT_DELETE}));
    doc.lockConfiguration(false);
    EXPECT_TRUE(menuOf("Stage").empty()) << "every entry greyed while locked";
}

TEST_F(PwrGrpListViewTest, RenamingEditsTheLabelButNeverTheSystemGroups)
{
    const PA bridge = addBridge(1, {"a"});
    open();
    PA system, subnet;
    ASSERT_TRUE(doc.getFacade().getSystemPwrGroup(system));
    ASSERT_TRUE(doc.getFacade().getSubnetPwrGroup(subnet, bridge));
    host.activateWindow();
    list().setFocus();
    // Activation and focus arrive through the event loop, so the test waits for them before it
    // starts an edit.
    ASSERT_TRUE(uitest::pumpUntil([&] { return list().hasFocus(); }));

    view->selectRow(rowOf(label(system)));
    view->runCommand(res::ID_EDIT_RENAME);
    EXPECT_FALSE(list().isEditing()) << "the system group keeps its name";

    view->selectRow(rowOf(label(subnet)));
    view->runCommand(res::ID_GROUP_RENAME);
    ASSERT_TRUE(list().isEditing());
    list().editBox()->setText("Front of house");
    // Ends the edit by a sent message; what that posts is then pumped before the labels are read.
    ui::sendMessage(list().handle(), ui::WM_APP_EDIT_END, 0, 0);
    uitest::pumpPosted();
    EXPECT_EQ(label(subnet), "Front of house");
    EXPECT_EQ(label(bridge), "Front of house") << "a subnet power group renames its bridge";
    EXPECT_GE(rowOf("Front of house"), 0);
}

TEST_F(PwrGrpListViewTest, ANewGroupTakesTheFirstFreeNumber)
{
    addBridge(1, {"a"});
    group("Group 1");
    group("Group 3");
    open();
    view->runCommand(res::ID_EDIT_ADD_GROUP);
    uitest::pumpPosted();
    // 1 and 3 are taken, so 2 is free; the next group finds 1 to 3 taken and becomes 4.
    EXPECT_GE(rowOf("Group 2"), 0);
    view->runCommand(res::ID_EDIT_ADD_GROUP);
    uitest::pumpPosted();
    EXPECT_GE(rowOf("Group 4"), 0);
}

TEST_F(PwrGrpListViewTest, DeletingAndClearingAUserGroupAsk)
{
    addBridge(1, {"a", "b"});
    const PA stage = group("Stage");
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("a")));
    ASSERT_TRUE(doc.getFacade().addPwrGroupMember(stage, deviceNamed("b")));
    open();
    view->selectRow(rowOf("Stage"));
    // Yes is for clearing, No for the deletion that follows.
    ui.messageBoxAnswers = {ui::IDYES, ui::IDNO};
    view->runCommand(res::ID_GROUP_CLEAR);
    EXPECT_EQ(ui.messageBoxes.back().text, "Do you want to clear the group \"Stage\" ? ");
    EXPECT_TRUE(network.members(stage, true).empty());
    uitest::pumpPosted();
    view->selectRow(rowOf("Stage"));
    view->runCommand(res::ID_EDIT_DELETE);
    EXPECT_EQ(ui.messageBoxes.back().text, "Do you want to delete the group \"Stage\" ? ");
    uitest::pumpPosted();
    EXPECT_GE(rowOf("Stage"), 0) << "answered No";
}

TEST_F(PwrGrpListViewTest, ARebuildWhileTheRowsAreBusyIsRetriedByAMessage)
{
    addBridge(1, {"a"});
    open();
    const int before = list().getItemCount();
    group("Late");
    // While other holds the cache's rows the update message cannot rebuild the list, so the count
    // stays and a message is left pending. The rows must be released before pumping, so that the
    // retry finds them free and adds the row for Late.
    liststest::RowsHeldElsewhere other(*view->cache());
    ui::sendMessage(view->handle(), ui::WM_APP_LIST_UPDATE, 0, 0);
    EXPECT_EQ(list().getItemCount(), before);
    EXPECT_GE(ui::MessageQueue::instance().pending(), 1u);
    other.release();
    uitest::pumpPosted();
    EXPECT_EQ(list().getItemCount(), before + 1);
}

} // namespace
