/*
 * Drives a CDeviceListView against the fixture's document, network and host window, and compares
 * what the list shows with what the network was asked to do. A test usually puts bridges and
 * devices in place, opens the view, then acts through commands, window messages or view notices.
 * Rebuilds and live data reach the rows through posted messages, so tests pump the queue before
 * they look at the result. Questions are answered from ui.messageBoxAnswers, filled beforehand in
 * the order they will be asked, while network.calls records the requests that got through.
 */
#include "tests/ui/views/support/ListViewShow.h"

#include "ui/views/CDeviceListView.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QHeaderView>
#include <QScrollBar>

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/views/support/PollSet.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/SysColors.h"
#include "ui/toolkit/CDynEditBox.h"
#include "ui/views/IDeviceListShell.h"

namespace {

using liststest::ListsNetwork;
using liststest::PollSet;
using PA = tagPROP_ADDR_BF;

// Tests name devices and look up the row at the moment of use, because sorting, renaming and
// rebuilding move rows and make a stored row number stale.
class DeviceListViewTest : public liststest::ListViewShow<CDeviceListView> {
public:
    // ASSERT_TRUE leaves this helper and not the test that called it: after a failed selection the
    // test is marked failed but its next statement still runs.
    void select(const std::string& name) { ASSERT_TRUE(view->selectRow(rowOf(name))) << name; }
};

TEST_F(DeviceListViewTest, ShowsEveryConfiguredDeviceWithItsCells)
{
    addBridge(1, {"Left", "Right"});
    addBridge(2, {"Sub"});
    open();
    ASSERT_EQ(list().getItemCount(), 3);
    EXPECT_EQ(names(), (std::vector<std::string>{"Left", "Right", "Sub"})) << "sorted by name";
    // Column 4 holds the position as subnet and device: "Sub" is the first device on bridge 2,
    // hence "2 : 1".
    EXPECT_EQ(list().getItemText(rowOf("Sub"), 4), "2 : 1");
    EXPECT_EQ(list().getSubItemImage(rowOf("Sub"), 0), CDevListCtrlCache::IMG_DEVICE);
    EXPECT_EQ(list().getSubItemImage(rowOf("Sub"), 5), 14);
    // Three rows exist, so 7 is no valid row; the list must answer with an empty text instead of
    // reading beyond its rows.
    EXPECT_EQ(list().getItemText(7, 0), "") << "past the rows: nothing";
    EXPECT_EQ(list().getColumnCount(), CDeviceListView::FIXED_COLUMNS);
}

TEST_F(DeviceListViewTest, PhysicalColumnsAreShownOnlyOnline)
{
    addBridge(1, {"a"});
    open();
    for (int column : {6, 7, 8, 9})
        EXPECT_TRUE(list().isColumnHidden(column)) << "offline, column " << column;
    EXPECT_FALSE(list().isColumnHidden(5));
    ASSERT_TRUE(goOnline());
    // The notice is handed to the view directly; the columns are expected to change within this
    // call, since the queue is not pumped before the checks below.
    view->onViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    for (int column : {6, 7, 8, 9})
        EXPECT_FALSE(list().isColumnHidden(column)) << "online, column " << column;

    // A hidden configuration column takes its physical partner along.
    view->runCommand(res::ID_COLUMN_SERIAL);
    // The command hides column 3 and with it column 8. Column 9 belongs to another pair and stays,
    // which shows that the other physical columns are not swept along.
    EXPECT_TRUE(list().isColumnHidden(3));
    EXPECT_TRUE(list().isColumnHidden(8));
    EXPECT_FALSE(list().isColumnHidden(9));
}

// Bridges that come online start a synchronisation, which may hold the document while the
// notice of the new mode goes by (as after an upload from the network); the list is told of
// new contents once the synchronisation ends, and its columns must then follow the mode.
TEST_F(DeviceListViewTest, AModeChangeMissedWhileSynchronisingIsCaughtUpByTheRebuildAfterIt)
{
    addBridge(1, {"a"});
    open();
    // The order is the point: the mode changes and its notice arrives between the two
    // setSynchronising calls, so the view may miss it. E_CONFIG_CHANGED, sent after the hold has
    // ended, is then the one chance left to bring the columns into line, and the pump lets the
    // rebuild run.
    const auto changeModeWhileSynchronising = [&](int mode) {
        doc.setSynchronising(true);
        ASSERT_TRUE(doc.changeMode(CAppState::CMode(mode), false));
        view->onViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
        doc.setSynchronising(false);
        view->onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        uitest::pumpPosted();
    };
    changeModeWhileSynchronising(CAppState::CMode::ONLINE);
    for (int column : {6, 7, 8, 9})
        EXPECT_FALSE(list().isColumnHidden(column)) << "online, column " << column;
    // Going back offline starts from visible columns, so a rebuild that could show columns but not
    // hide them again would fail here.
    changeModeWhileSynchronising(CAppState::CMode::OFFLINE);
    for (int column : {6, 7, 8, 9})
        EXPECT_TRUE(list().isColumnHidden(column)) << "offline, column " << column;
}

// A synchronisation's batch changes the configuration while the document holds the views: a
// device's state, its name, devices gone and come, a physical device found and then bound. The
// rebuild after it keeps no row, text or picture of before.
TEST_F(DeviceListViewTest, TheRebuildAfterASynchronisationShowsWhatItChanged)
{
    const PA bridge = addBridge(1, {"a", "b", "gone"});
    // Found on the network but bound to nothing, so it gets a row of its own, "Outside
    // configuration". The handle is kept for the second batch, which binds it.
    const CPhysDevInfo physical = findDevice(bridge, 60, 9, "00000060", "M30-8");
    ASSERT_TRUE(goOnline());
    open();
    // The capital O sorts after the lower-case names; a plain comparison of character codes would
    // put it first.
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "gone", "Outside configuration"}));
    // Runs a batch while the document is held, then announces the change. The view has to empty
    // the list within the notice itself and fill it from the queue, which is why the count is
    // checked before the pump and the callers check the names after it.
    const auto synchronise = [&](const std::function<void()>& batch) {
        doc.setSynchronising(true);
        batch();
        doc.setSynchronising(false);
        view->onViewChange(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        EXPECT_EQ(list().getItemCount(), 0) << "no row shown until the rebuild";
        uitest::pumpPosted();
    };

    synchronise([&] {
        // Written straight into the network's table, with no property change that could tell the
        // view; the new state can reach the row only through the rebuild.
        network.connectionState[deviceNamed("a").raw] = 3;
        ASSERT_TRUE(doc.getFacade().setProperty(makePA(deviceNamed("b"), I_CANVAS_LABEL), CSTLString("b2")));
        ASSERT_TRUE(doc.getFacade().removeDevice(deviceNamed("gone")));
        // Filled in by addDevice, and then needed to give the new device its label.
        PA added;
        ASSERT_TRUE(doc.getFacade().addDevice(added, ListsNetwork::AMP_TYPE, bridge));
        ASSERT_TRUE(doc.getFacade().setProperty(makePA(added, I_CANVAS_LABEL), CSTLString("new")));
    });
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b2", "new", "Outside configuration"}));
    EXPECT_EQ(list().getSubItemImage(rowOf("a"), 5), 16) << "the state the batch brought";
    EXPECT_EQ(list().getSubItemImage(rowOf("b2"), 5), 14);
    EXPECT_EQ(list().getItemText(rowOf("a"), 7), "") << "not bound";

    // A second, separate batch: the list now starts from the rows of the first rebuild, and one of
    // them, the row outside the configuration, has to disappear.
    synchronise([&] { bind(deviceNamed("a"), physical); });
    EXPECT_EQ(names(), (std::vector<std::string>{"a", "b2", "new"})) << "the found device is bound";
    // Bridge 1 and the 9 given to findDevice make "1 : 9"; column 8 takes the serial text from the
    // same call. Before the bind column 7 was empty.
    EXPECT_EQ(list().getItemText(rowOf("a"), 7), "1 : 9");
    EXPECT_EQ(list().getItemText(rowOf("a"), 8), "00000060");
    EXPECT_EQ(list().getSubItemImage(rowOf("a"), 5), 15);
}

TEST_F(DeviceListViewTest, TheRowTheUserChoosesBecomesTheSelectionAndOtherSelectionsStayAsTheyAre)
{
    const PA one = addBridge(1, {"Left", "Right"});
    findDevice(one, 51, 7, "00000051", "M14-4");
    ASSERT_TRUE(goOnline());
    open();
    // The arrow keys and clicks make a row current; that is the user's choice.
    const auto choose = [&](int row) { list().setCurrentIndex(list().model()->index(row, 0)); };
    // Turns the selected rows into names, so that an expectation does not depend on where the sort
    // order places a device.
    const auto selectedNames = [&] {
        std::vector<std::string> shown;
        for (int row : list().getSelectedItems())
            shown.push_back(list().getItemText(row, 0));
        return shown;
    };

    choose(rowOf("Right"));
    EXPECT_EQ(doc.getSelection(), deviceNamed("Right"));
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Right"});

    // Selections made elsewhere: the list shows the row they name and never puts a device of
    // its own in their place.
    struct Case {
        const char* what;
        PA selection;
        std::vector<std::string> rows;
    };
    // The cases run in sequence on one view, each starting from the selection the previous one
    // left. "a subnet" follows the choice of "Right", so its empty list of rows proves that an old
    // highlight is removed.
    const Case cases[] = {
        {"a subnet", one, {}},
        {"a channel: its device", withChannel(deviceNamed("Left"), 3), {"Left"}},
        {"a device", deviceNamed("Right"), {"Right"}},
        {"nothing", PA_ROOT, {}},
    };
    for (const Case& c : cases) {
        doc.setSelection(c.selection, true);
        // Checked after the list has reacted: when the list changes its highlight, that change
        // must not come back as a user's choice and overwrite the selection just made.
        EXPECT_EQ(doc.getSelection(), c.selection) << c.what;
        EXPECT_EQ(selectedNames(), c.rows) << c.what;
    }

    // A device outside the configuration has no details: nothing configured is selected, and
    // the row stays chosen.
    doc.setSelection(deviceNamed("Left"), true);
    // "Left" is selected just before, so PA_ROOT afterwards means that this choice cleared a
    // configured selection and did not merely find none.
    choose(rowOf("Outside configuration"));
    EXPECT_EQ(doc.getSelection(), PA_ROOT);
    EXPECT_EQ(selectedNames(), std::vector<std::string>{"Outside configuration"});
    // The row chosen again after the list let go of it is a choice again.
    choose(rowOf("Left"));
    // Selecting the subnet takes the highlight off "Left". Qt emits no currentChanged for an index
    // that is already current, so a list that relied on that signal and kept its old current row
    // would miss the choice that follows.
    doc.setSelection(one, true);
    choose(rowOf("Left"));
    EXPECT_EQ(doc.getSelection(), deviceNamed("Left"));
}

// A click on a heading: its sort key, the direction flipped on the column that has the arrow.
struct HeaderClick {
    // One step in a running sequence: column is the heading clicked, ascending and order are the
    // state expected afterwards. A step builds on the sort left by the one before it, so steps
    // cannot be reordered or removed on their own.
    int column;
    bool ascending;
    std::vector<std::string> order;
};

TEST_F(DeviceListViewTest, HeaderClicksSortByTheirColumn)
{
    addBridge(1, {"b", "c10"});
    addBridge(2, {"a", "c9"});
    // Gives "b" a model that sorts behind the others, which keep equal models. It is set before
    // open() so that the first fill already reads it.
    network.editDevInfo[deviceNamed("b").raw] = [](CCfgDevInfo& info) { info.m_strModel = "Z"; };
    open();
    // Digits inside a name compare as numbers: c9 comes before c10, while a comparison by
    // character would turn them round.
    ASSERT_EQ(names(), (std::vector<std::string>{"a", "b", "c9", "c10"}));
    // Positions here are b 1 : 1, c10 1 : 2, a 2 : 1 and c9 2 : 2. The first click on column 4
    // therefore gives c9, a, c10, b, as the descending order carries over from column 0, and the
    // second click reverses it. By model, "b" with "Z" goes last and the other three stay in order
    // of position.
    const std::vector<HeaderClick> clicks = {
        {0, false, {"c10", "c9", "b", "a"}},  // the arrow's column: direction flips
        {4, false, {"c9", "a", "c10", "b"}},  // another column keeps the direction
        {4, true, {"b", "c10", "a", "c9"}},
        {2, true, {"c10", "a", "c9", "b"}},   // equal models by position
        {5, true, {"c10", "a", "c9", "b"}},   // the status column does not sort
    };
    for (const HeaderClick& click : clicks) {
        // Qt signals are public, so the test can emit the heading's own signal in place of a mouse
        // click. Nothing is pumped before the check, so the sort must be done when the signal
        // returns.
        Q_EMIT list().horizontalHeader()->sectionClicked(click.column);
        EXPECT_EQ(names(), click.order) << "after a click on column " << click.column;
        if (click.column != 5) {
            EXPECT_EQ(list().getSortColumn(), click.column);
            EXPECT_EQ(list().isSortAscending(), click.ascending);
        }
    }
}

// ---- the enable rule of every command ----

class DeviceListEnableTest;
// One row of the matrix. setUp acts on the opened view, and enabled is the complete expected set:
// a command from kCommands that it leaves out has to be disabled.
struct EnableCase {
    const char* scenario;
    std::function<void(DeviceListEnableTest&)> setUp;
    std::set<unsigned> enabled;
};

// The commands the matrix asks about. An id listed in a case's enabled set but absent here would
// never be queried, and that case would fail.
constexpr unsigned kCommands[] = {res::ID_EDIT_ADD_DEVICE,
                                  res::ID_ACTION_ADD_PHYSICAL_DEVICE,
                                  res::ID_ACTION_DISCONNECT_PHYSICAL_DEVICE,
                                  res::ID_EDIT_DELETE,
                                  res::ID_EDIT_INSERT,
                                  res::ID_EDIT_RENAME,
                                  res::ID_EDIT_INSERT_NEW_DEVICE,
                                  res::ID_EDIT_PASTE_TO_SUBNET,
                                  res::ID_EDIT_REPLACE,
                                  res::ID_EDIT_REPLACE_WITH_NEW_DEVICE,
                                  res::ID_EDIT_COPY,
                                  res::ID_EDIT_CUT,
                                  res::ID_EDIT_PASTE,
                                  res::ID_EDIT_ADD_GROUP};

// The fixture already derives from ::testing::Test, so the parameter is added through
// WithParamInterface; deriving from TestWithParam would bring in a second Test base.
class DeviceListEnableTest : public DeviceListViewTest, public ::testing::WithParamInterface<EnableCase> {
public:
    void selectName(const std::string& name) { select(name); }
    // The clipboard commands act on the selection, so the row is selected first. It stays selected
    // afterwards, and a case that needs another device selected must choose it after this call.
    void copy(const std::string& name, bool cut)
    {
        select(name);
        view->runCommand(cut ? res::ID_EDIT_CUT : res::ID_EDIT_COPY);
    }
};

TEST_P(DeviceListEnableTest, FollowsTheRule)
{
    // The same scene serves all the cases: "a" is not bound, "b" has a connection state, and one
    // physical device lies outside the configuration, giving three rows to choose from.
    const PA bridge = addBridge(1, {"a", "b"});
    findDevice(bridge, 40, 9, "00000040", "M7-4");
    network.connectionState[deviceNamed("b").raw] = 1;
    ASSERT_TRUE(goOnline());
    open();
    // Drops whatever row open() may have left marked or selected, so that the "nothing selected"
    // case really starts with nothing.
    list().setSelectionMark(-1);
    list().clearSelection();
    GetParam().setUp(*this);
    std::set<unsigned> enabled;
    // Comparing whole sets catches both kinds of mistake at once: a command that is wrongly
    // enabled and one that is wrongly disabled.
    for (unsigned id : kCommands)
        if (view->isCommandEnabled(id))
            enabled.insert(id);
    EXPECT_EQ(enabled, GetParam().enabled) << GetParam().scenario;
}

using namespace res;
// The base set for one configured device selected with an empty clipboard. Cases that differ by a
// few commands are built from it through with(), so a change here shifts their expectations as
// well.
const std::set<unsigned> kDeviceSelected = {ID_EDIT_ADD_DEVICE,  ID_EDIT_DELETE,       ID_EDIT_RENAME,
                                            ID_EDIT_INSERT_NEW_DEVICE, ID_EDIT_REPLACE, ID_EDIT_REPLACE_WITH_NEW_DEVICE,
                                            ID_EDIT_COPY,        ID_EDIT_CUT,          ID_EDIT_ADD_GROUP};

// ids is taken by value, so kDeviceSelected itself is left untouched; inserting an id that is
// already there changes nothing.
std::set<unsigned> with(std::set<unsigned> ids, std::initializer_list<unsigned> more, std::initializer_list<unsigned> less = {})
{
    ids.insert(more.begin(), more.end());
    for (unsigned id : less)
        ids.erase(id);
    return ids;
}

// Pairs of cases show what a rule depends on. With "a" on the clipboard and "b" selected,
// ID_EDIT_PASTE is enabled; with "a" both on the clipboard, here by a cut, and selected, it is
// not, since a device cannot replace itself, while inserting and pasting to the subnet remain
// possible.
INSTANTIATE_TEST_SUITE_P(
    Matrix, DeviceListEnableTest,
    ::testing::Values(
        EnableCase{"nothing selected", [](DeviceListEnableTest&) {}, {ID_EDIT_ADD_DEVICE, ID_EDIT_ADD_GROUP}},
        EnableCase{"a device not bound", [](DeviceListEnableTest& t) { t.selectName("a"); }, kDeviceSelected},
        EnableCase{"a device bound but offline",
                   [](DeviceListEnableTest& t) { t.selectName("b"); },
                   with(kDeviceSelected, {ID_ACTION_DISCONNECT_PHYSICAL_DEVICE})},
        EnableCase{"the device outside the configuration",
                   [](DeviceListEnableTest& t) { t.selectName("Outside configuration"); },
                   {ID_EDIT_ADD_DEVICE, ID_ACTION_ADD_PHYSICAL_DEVICE, ID_EDIT_DELETE, ID_EDIT_RENAME,
                    ID_EDIT_INSERT_NEW_DEVICE, ID_EDIT_COPY, ID_EDIT_ADD_GROUP}},
        EnableCase{"another device copied",
                   [](DeviceListEnableTest& t) {
                       // Copying leaves "a" selected, so "b" has to be selected afterwards to make
                       // the clipboard device and the selection differ.
                       t.copy("a", false);
                       t.selectName("b");
                   },
                   with(kDeviceSelected, {ID_ACTION_DISCONNECT_PHYSICAL_DEVICE, ID_EDIT_INSERT, ID_EDIT_PASTE,
                                          ID_EDIT_PASTE_TO_SUBNET})},
        EnableCase{"the selected device copied",
                   [](DeviceListEnableTest& t) { t.copy("a", true); },
                   with(kDeviceSelected, {ID_EDIT_INSERT, ID_EDIT_PASTE_TO_SUBNET})},
        EnableCase{"a cell being edited",
                   [](DeviceListEnableTest& t) {
                       // "b" goes on the clipboard first so that insert and paste would otherwise
                       // be enabled; their absence from the expected set is then due to the open
                       // edit box.
                       t.copy("b", false);
                       t.selectName("a");
                       t.view->list().beginEdit(t.rowOf("a"), 0);
                   },
                   {ID_EDIT_RENAME, ID_EDIT_ADD_GROUP}},
        EnableCase{"in the power view",
                   [](DeviceListEnableTest& t) {
                       // The same clipboard and selection as for the edited cell, so the shorter
                       // set comes from the change of view alone. Deleting stays possible here,
                       // unlike while a cell is edited.
                       t.copy("b", false);
                       t.selectName("a");
                       t.doc.changeView(CAppState::CAppView(CAppState::CAppView::PWR_GROUP_LIST), false);
                   },
                   {ID_EDIT_DELETE, ID_EDIT_RENAME, ID_EDIT_ADD_GROUP}},
        EnableCase{"configuration locked",
                   [](DeviceListEnableTest& t) {
                       // With a device selected nine commands would be enabled, so the empty set
                       // is the effect of the lock and not of a missing selection.
                       t.selectName("a");
                       t.doc.lockConfiguration(false);
                   },
                   {}},
        EnableCase{"operations locked",
                   [](DeviceListEnableTest& t) {
                       // Locking operations also takes away the editing commands, down to adding a
                       // device or a group.
                       t.selectName("a");
                       t.doc.lockOperations(false);
                   },
                   {}}));

// Both commands are handled by the view, but copying belongs to whichever control has the focus.
// Without the focus the list passes that query on to the next target, while adding a device is
// answered here and goes no further.
TEST_F(DeviceListViewTest, RowMenuCommandsAskTheNextTargetWithoutTheFocus)
{
    addBridge(1, {"a"});
    open();
    select("a");
    host.activateWindow();
    // The host window is active and a row is selected, so the missing focus is the one thing that
    // can make the copy command move on.
    list().clearFocus();
    ui::CmdUI copy(res::ID_EDIT_COPY);
    ASSERT_TRUE(view->runUpdate(copy));
    EXPECT_TRUE(copy.routingContinued());
    ui::CmdUI add(res::ID_EDIT_ADD_DEVICE);
    ASSERT_TRUE(view->runUpdate(add));
    EXPECT_FALSE(add.routingContinued());
    EXPECT_TRUE(add.isEnabled());
}

// ---- the commands, through the facade ----

TEST_F(DeviceListViewTest, CopyAndPasteKeepsTheClipboardCutAndPasteEmptiesIt)
{
    addBridge(1, {"a", "b", "c"});
    open();
    select("a");
    view->runCommand(res::ID_EDIT_COPY);
    select("b");
    // Answers are used up in order: the first paste gets No and must not reach the network, the
    // second gets Yes. Swapping them would break both checks.
    ui.messageBoxAnswers = {ui::IDNO, ui::IDYES};
    view->runCommand(res::ID_EDIT_PASTE);
    EXPECT_TRUE(network.calls.empty()) << "answered No";
    select("b");
    view->runCommand(res::ID_EDIT_PASTE);
    ASSERT_EQ(network.calls.size(), 1u);
    // A recorded call names the action, then the target, then the source: "b" is replaced by a
    // copy of "a".
    EXPECT_EQ(network.calls[0], (ListsNetwork::Call{"replaceCopy", deviceNamed("b").raw, deviceNamed("a").raw}));
    EXPECT_EQ(messages().back(), "Are you sure that you want to replace the device \"b\" ? ");
    EXPECT_EQ(view->clipboardDevice(), deviceNamed("a")) << "a copy stays for further pastes";

    select("a");
    view->runCommand(res::ID_EDIT_CUT);
    const ui::COLORREF ghost = ui::GetSysColor(ui::COLOR_GRAYTEXT);
    EXPECT_EQ(list().cellTextColor(0, rowOf("a")), ghost) << "a cut row looks ghosted";
    // This click flips the name order from a, b, c to c, b, a, so "a" moves from row 0 to row 2.
    // The ghost colour has to go with the device, not stay on the row number; column 4 is read to
    // show that it covers more than the name cell.
    Q_EMIT list().horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(list().cellTextColor(4, rowOf("a")), ghost) << "also after sorting";
    EXPECT_NE(list().cellTextColor(0, rowOf("b")), ghost);
    select("c");
    ui.messageBoxAnswers = {ui::IDYES};
    view->runCommand(res::ID_EDIT_PASTE);
    EXPECT_EQ(network.calls.back(), (ListsNetwork::Call{"replaceMove", deviceNamed("c").raw, deviceNamed("a").raw}));
    // Emptying the clipboard must also end the ghosting: the row of "a" is checked for its normal
    // colour right after.
    EXPECT_EQ(view->clipboardDevice(), PA_NONE) << "a cut is pasted once";
    EXPECT_NE(list().cellTextColor(0, rowOf("a")), ghost);
    EXPECT_EQ(doc.getSelection(), deviceNamed("c"));
}

TEST_F(DeviceListViewTest, InsertingTheClipboardDeviceReportsAFullSubnet)
{
    addBridge(1, {"a", "b"});
    open();
    select("a");
    view->runCommand(res::ID_EDIT_COPY);
    select("b");
    // The network now turns copies down but still records the call, so the request and the message
    // can both be checked.
    network.copiesSucceed = false;
    view->runCommand(res::ID_EDIT_INSERT);
    EXPECT_EQ(network.calls.back(), (ListsNetwork::Call{"insertCopy", deviceNamed("b").raw, deviceNamed("a").raw}));
    // The comparison is with the whole list of messages, so it also shows that inserting, unlike
    // pasting over a device, asks no question first.
    EXPECT_EQ(messages(), (std::vector<std::string>{"You have reached the maximum number of devices allowed on this subnet!"}));

    network.copiesSucceed = true;
    // "b" is still selected after the failed insert, so it is the device being cut. The next call
    // therefore has "a" as target and "b" as source.
    view->runCommand(res::ID_EDIT_CUT);
    select("a");
    view->runCommand(res::ID_EDIT_INSERT);
    EXPECT_EQ(network.calls.back(), (ListsNetwork::Call{"insertMove", deviceNamed("a").raw, deviceNamed("b").raw}));
    EXPECT_EQ(view->clipboardDevice(), PA_NONE);
}

TEST_F(DeviceListViewTest, DeletingTheLastDeviceOfASubnetAsksAboutTheSubnet)
{
    addBridge(1, {"a", "b"});
    const PA lone = addBridge(2, {"c"});
    open();
    select("a");
    view->runCommand(res::ID_EDIT_COPY);
    // One answer is enough: "b" remains on subnet 1, so the question about the subnet does not
    // come up.
    ui.messageBoxAnswers = {ui::IDYES};
    view->runCommand(res::ID_EDIT_DELETE);
    EXPECT_EQ(names(), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(view->clipboardDevice(), PA_NONE) << "the copied device is gone";
    // "a" was in row 0 and "b" moves up into it, so the selection stays at index 0 but now means
    // another device.
    EXPECT_EQ(list().getSelectedItems(), std::vector<int>{0}) << "the row at the same place is selected";

    select("c");
    // "c" is alone on subnet 2, so two questions follow: Yes deletes the device, No keeps its
    // subnet.
    ui.messageBoxAnswers = {ui::IDYES, ui::IDNO};
    view->runCommand(res::ID_EDIT_DELETE);
    EXPECT_EQ(messages().back(), "You are about to delete the last device on the subnet.\nDo you want to delete the subnet as well?");
    EXPECT_TRUE(network.isAddrValid(lone)) << "No keeps the empty subnet";
    EXPECT_EQ(names(), std::vector<std::string>{"b"});

    select("b");
    // "b" is the last device of its subnet too, but No to the first question ends the command. The
    // last message is therefore still the one about the device, and a single answer suffices.
    ui.messageBoxAnswers = {ui::IDNO};
    view->runCommand(res::ID_EDIT_DELETE);
    EXPECT_EQ(names(), std::vector<std::string>{"b"}) << "answered No";
    EXPECT_EQ(messages().back(), "Do you want to remove the device \"b\" ? ");
}

TEST_F(DeviceListViewTest, RenamingEditsTheNameInPlace)
{
    addBridge(1, {"a"});
    open();
    select("a");
    host.activateWindow();
    list().setFocus();
    // A window gets activation and focus through later events, so the test waits for the focus
    // before it starts the edit instead of assuming that setFocus() took effect at once.
    ASSERT_TRUE(uitest::pumpUntil([&] { return list().hasFocus(); }));
    view->runCommand(res::ID_EDIT_RENAME);
    ASSERT_TRUE(list().isEditing());
    list().editBox()->setText("Stage left");
    // Ends the edit as if the user had confirmed it. The new name is checked twice after the pump:
    // in the document, where the rename must arrive, and in the list, which must show it again.
    ui::sendMessage(list().handle(), ui::WM_APP_EDIT_END, 0, 0);
    uitest::pumpPosted();
    EXPECT_EQ(label(deviceNamed("a")), "Stage left");
    EXPECT_EQ(names(), std::vector<std::string>{"Stage left"});
}

TEST_F(DeviceListViewTest, ClickingTheOnCellFlipsTheConfiguredPowerUnlessOperationsAreLocked)
{
    addBridge(1, {"a"});
    open();
    const PA power = makePA(deviceNamed("a"), I_DESIRED_PWR_ON);
    bool on = true;
    // Starts from a known off state, so that the click has to turn the value to true. The message
    // carries the row as its first parameter and the column as its second, here row 0 and column
    // 1.
    ASSERT_TRUE(doc.getFacade().setProperty(power, false));
    ui::sendMessage(view->handle(), ui::WM_APP_LIST_CELL_CLICK, 0, 1);
    ASSERT_TRUE(doc.getFacade().getProperty(power, on));
    EXPECT_TRUE(on);
    EXPECT_EQ(list().getSubItemImage(0, 1), CDevListCtrlCache::IMG_ON);
    doc.lockOperations(false);
    // An unlocked second click would switch the power off again, so a value that is still true
    // proves that the lock stopped it.
    ui::sendMessage(view->handle(), ui::WM_APP_LIST_CELL_CLICK, 0, 1);
    ASSERT_TRUE(doc.getFacade().getProperty(power, on));
    EXPECT_TRUE(on) << "locked";
}

// ---- live data ----

TEST_F(DeviceListViewTest, PollDataLightsTheRowAndAChangedConfigurationStillRemakesItsText)
{
    addBridge(1, {"a", "b"});
    open();
    const PA a = deviceNamed("a");
    const PA b = deviceNamed("b");
    CVorUzuFacade& facade = doc.getFacade();
    for (const PA& device : {a, b})
        ASSERT_TRUE(facade.setProperty(makePA(device, I_DESIRED_PWR_ON), true));
    uitest::pumpPosted();
    PollSet set({a, b});
    set.setWord(a, CChannelStatusWord::POWERED);
    // onPollData() hands the set over, but the rows take it up through the queue, so the pictures
    // may be compared only after the pump.
    const auto cycle = [&] {
        view->onPollData(set.handle());
        uitest::pumpPosted();
    };
    cycle();
    EXPECT_EQ(list().getSubItemImage(rowOf("a"), 1), CDevListCtrlCache::IMG_ON_UNPOWERED) << "powered";
    // "b" is in the poll set, but no word has been set for it yet, so its picture comes from the
    // configured power alone.
    EXPECT_EQ(list().getSubItemImage(rowOf("b"), 1), CDevListCtrlCache::IMG_ON) << "no live data";
    // Both bits are set together, and the fault decides the picture over the powered state.
    set.setWord(b, CChannelStatusWord::POWERED | CChannelStatusWord::POWER_FAULT);
    cycle();
    EXPECT_EQ(list().getSubItemImage(rowOf("b"), 1), CDevListCtrlCache::IMG_ON_FAULT);

    // Renamed and switched off elsewhere (the tree, a power group): the row follows at once,
    // and the next cycle shows the live data again.
    ASSERT_TRUE(facade.setProperty(makePA(b, I_CANVAS_LABEL), CSTLString("Sub")));
    ASSERT_TRUE(facade.setProperty(makePA(b, I_DESIRED_PWR_ON), false));
    uitest::pumpPosted();
    // The word for "b" is still POWERED and POWER_FAULT from before, yet the picture is the plain
    // off one: the configured power is looked at first, and these two bits do not show on a device
    // that is switched off.
    cycle();
    const int row = list().getItemCount() > 1 ? rowOf("Sub") : -1;
    ASSERT_GE(row, 0) << "the new name shows";
    EXPECT_EQ(list().getSubItemImage(row, 1), CDevListCtrlCache::IMG_OFF);
    // A warning does show on a device that is switched off, which proves that live data still
    // reaches the renamed row.
    set.setWord(b, CChannelStatusWord::POWER_WARNING);
    cycle();
    EXPECT_EQ(list().getSubItemImage(row, 1), CDevListCtrlCache::IMG_OFF_WARNING);
}

TEST_F(DeviceListViewTest, RowsOutOfSightShowTheirPollDataWhenScrolledIntoSight)
{
    std::vector<std::string> names;
    // The names run from d100 to d139. With three digits in each of them, sorting by text or by
    // number gives the same order and the last name is the last row.
    for (int n = 0; n < 40; ++n)
        names.push_back("d" + std::to_string(100 + n));
    addBridge(1, names);
    open();
    const PA last = deviceNamed(names.back());
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(last, I_DESIRED_PWR_ON), true));
    uitest::pumpPosted();
    // Lets Qt lay out the rows; rowAt() on the bottom line of the viewport depends on that
    // geometry.
    QCoreApplication::processEvents();
    const int row = rowOf(names.back());
    const auto lastInSight = [&] { return list().rowAt(list().viewport()->height() - 1); };
    ASSERT_LT(lastInSight(), row) << "out of sight";

    PollSet set({deviceNamed(names.front()), last});
    set.setWord(last, CChannelStatusWord::POWERED | CChannelStatusWord::POWER_FAULT);
    view->onPollData(set.handle());
    uitest::pumpPosted();
    QScrollBar* scroll = list().verticalScrollBar();
    // No second onPollData() follows the scroll, so the fault picture must come from the set
    // delivered while the row was out of sight.
    scroll->setValue(scroll->maximum());
    QCoreApplication::processEvents();
    ASSERT_EQ(lastInSight(), row) << "in sight";
    EXPECT_EQ(list().getSubItemImage(row, 1), CDevListCtrlCache::IMG_ON_FAULT);
}

// ---- drag and drop: binding a physical device ----

TEST_F(DeviceListViewTest, APhysicalDeviceIsDraggedOntoAConfiguredDeviceOfItsSubnet)
{
    const PA one = addBridge(1, {"a", "bound"});
    addBridge(2, {"elsewhere"});
    bind(deviceNamed("bound"), findDevice(one, 50, 2, "00000050", "M30-8"));
    findDevice(one, 51, 7, "00000051", "M14-4");
    // Makes the network refuse this device, so that canDrop() for "a" fails for that reason
    // although it is on the right subnet.
    network.bindRefused.insert(deviceNamed("a").raw);
    ASSERT_TRUE(goOnline());
    open();
    const int outside = rowOf("Outside configuration");
    ASSERT_GE(outside, 0);
    // Three configured devices and the one unbound physical device make four rows.
    EXPECT_EQ(list().getItemCount(), 4) << "the bound device has no row of its own";
    EXPECT_TRUE(view->canDrag(outside));
    EXPECT_FALSE(view->canDrag(rowOf("a"))) << "configured rows are not dragged";
    EXPECT_FALSE(view->canDrop(outside, rowOf("a"))) << "the facade refuses";
    EXPECT_FALSE(view->canDrop(outside, rowOf("elsewhere"))) << "another subnet";
    EXPECT_TRUE(view->canDrop(outside, rowOf("bound")));

    // "bound" already has a physical device, so dropping another on it asks first: No for the
    // first drop, Yes for the second.
    ui.messageBoxAnswers = {ui::IDNO, ui::IDYES};
    view->drop(outside, rowOf("bound"));
    EXPECT_TRUE(network.calls.empty()) << "reassigning was refused";
    EXPECT_EQ(messages().back(), "Are you sure that you want to reassign to another physical device?");
    // The rows are looked up again for the second drop instead of reusing outside, in case the
    // first one moved them.
    view->drop(rowOf("Outside configuration"), rowOf("bound"));
    // 51 is the number given to findDevice() for the unbound device, which now takes the place of
    // 50.
    EXPECT_EQ(network.calls.back(), (ListsNetwork::Call{"associate", deviceNamed("bound").raw, 51}));
    EXPECT_EQ(list().getSelectedItems(), std::vector<int>{rowOf("bound")});

    doc.lockConfiguration(false);
    // The drop may have removed the outside row; row 0 then stands in, so canDrag() gets an
    // existing row, and under the lock either must be refused.
    EXPECT_FALSE(view->canDrag(rowOf("Outside configuration") >= 0 ? rowOf("Outside configuration") : 0));
}

TEST_F(DeviceListViewTest, AddingAPhysicalDeviceReportsEachResult)
{
    const PA one = addBridge(1, {"a"});
    findDevice(one, 60, 4, "00000060", "M7-4");
    ASSERT_TRUE(goOnline());
    open();
    const std::string failed = "Failed to associate the physical device!";
    // The network's answers paired with the exact messages and their order. Result 3 gives two
    // messages, the reason and then the general failure, while result 2 gives a warning without
    // the failure text.
    const std::vector<std::pair<int, std::vector<std::string>>> results = {
        {0, {failed}},
        {3, {"You have reached the maximum number of devices allowed on this subnet!", failed}},
        {2, {"Application failed to recognize the physical device.\nYou will not be able to control the device."}},
    };
    for (const auto& [result, expected] : results) {
        // Earlier messages are dropped so that each round compares just its own.
        ui.messageBoxes.clear();
        network.addPhysResult = result;
        select("Outside configuration");
        view->runCommand(res::ID_ACTION_ADD_PHYSICAL_DEVICE);
        EXPECT_EQ(messages(), expected) << "result " << result;
    }
    EXPECT_EQ(network.calls.back(), (ListsNetwork::Call{"addPhys", one.raw, 60}));
}

// ---- power groups ----

TEST_F(DeviceListViewTest, PowerGroupColumnsShowAndToggleMembershipOfTheSystemGroupsList)
{
    addBridge(1, {"a", "b"});
    CVorUzuFacade& facade = doc.getFacade();
    // The numbers leave a gap at 2 on purpose, for the new group further down to fill.
    PA g1, g3;
    ASSERT_TRUE(facade.addPwrGroup("Group 1", g1));
    ASSERT_TRUE(facade.addPwrGroup("Group 3", g3));
    ASSERT_TRUE(facade.addPwrGroupMember(g1, deviceNamed("a")));
    open();
    EXPECT_EQ(list().getColumnCount(), CDeviceListView::FIXED_COLUMNS) << "all devices: no group columns";

    PA system;
    ASSERT_TRUE(facade.getSystemPwrGroup(system));
    view->setPowerGroup(system);
    uitest::pumpPosted();
    // Group columns follow the fixed ones. With ten fixed columns, 0 to 9, "Group 1" is column 10
    // and "Group 3" is column 11.
    ASSERT_EQ(list().getColumnCount(), CDeviceListView::FIXED_COLUMNS + 2);
    std::string heading;
    list().getColumnText(10, heading);
    EXPECT_EQ(heading, "Group 1");
    EXPECT_EQ(list().getSubItemImage(rowOf("a"), 10), CDeviceListView::IMG_MEMBER);
    EXPECT_EQ(list().getSubItemImage(rowOf("b"), 10), CDeviceListView::IMG_NOT_MEMBER);

    // A click in a group's column toggles membership of that group: "b" joins g3, and the network
    // and the picture must agree on it.
    ui::sendMessage(view->handle(), ui::WM_APP_LIST_CELL_CLICK, static_cast<ui::WPARAM>(rowOf("b")), 11);
    EXPECT_EQ(network.members(g3, true), std::vector<uint32_t>{deviceNamed("b").raw});
    EXPECT_EQ(list().getSubItemImage(rowOf("b"), 11), CDeviceListView::IMG_MEMBER);

    // A new group takes the first free number and gets its column.
    view->runCommand(res::ID_EDIT_ADD_GROUP);
    uitest::pumpPosted();
    // The new group is named "Group 2" but stands in column 12, after "Group 3": without sorting,
    // columns keep the order in which the facade lists the groups.
    ASSERT_EQ(list().getColumnCount(), CDeviceListView::FIXED_COLUMNS + 3);
    list().getColumnText(12, heading);
    EXPECT_EQ(heading, "Group 2");
    // Looks through the whole record, since other broadcasts may come before or after the one that
    // matters.
    const auto told = std::find_if(shell.broadcasts.begin(), shell.broadcasts.end(), [&](const auto& broadcast) {
        return broadcast.kind == IView::E_SELECTION_CHANGED && broadcast.address == system.raw;
    });
    EXPECT_NE(told, shell.broadcasts.end()) << "the system group was made the selection";

    // Clearing the first group's column asks, then empties it.
    ui::ListHeaderClick click;
    // The header message carries a pointer to this local. sendMessage() handles the message before
    // it returns, so the local outlives its use; a posted message would not allow that.
    click.subItem = 10;
    ui.popupAnswers = {res::ID_GROUP_CLEAR};
    ui.messageBoxAnswers = {ui::IDYES};
    ui::sendMessage(view->handle(), ui::WM_APP_HEADER_RCLICK, 0, reinterpret_cast<ui::LPARAM>(&click));
    EXPECT_EQ(messages().back(), "Do you want to clear the group \"Group 1\" ? ");
    EXPECT_TRUE(network.members(g1, true).empty());
}

TEST_F(DeviceListViewTest, PowerGroupColumnsFollowTheSortGroupsSetting)
{
    addBridge(1, {"a"});
    CVorUzuFacade& facade = doc.getFacade();
    for (const char* name : {"Rack 10", "amps", "Rack 2"}) {
        PA group;
        ASSERT_TRUE(facade.addPwrGroup(name, group));
    }
    PA system;
    ASSERT_TRUE(facade.getSystemPwrGroup(system));
    // Reads the headings of the group columns alone, from the first one behind the fixed columns
    // to the end.
    const auto headings = [&] {
        std::vector<std::string> titles;
        for (int column = CDeviceListView::FIXED_COLUMNS; column < list().getColumnCount(); ++column) {
            std::string heading;
            list().getColumnText(column, heading);
            titles.push_back(heading);
        }
        return titles;
    };
    // Unsorted, the groups keep the order in which they were added. Sorted, case is ignored and
    // numbers count as numbers: "amps" comes before "Rack", and 2 before 10.
    const struct {
        bool sorted;
        std::vector<std::string> headings;
    } cases[] = {
        {false, {"Rack 10", "amps", "Rack 2"}},
        {true, {"amps", "Rack 2", "Rack 10"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sorted ? "sorted" : "the facade's order");
        doc.setSortGroups(c.sorted);
        // The view is opened anew for each setting, so the columns are built with the setting
        // already in force.
        open();
        view->setPowerGroup(system);
        uitest::pumpPosted();
        EXPECT_EQ(headings(), c.headings);
        // A member ticked in a sorted column lands in that column's group.
        ui::sendMessage(view->handle(), ui::WM_APP_LIST_CELL_CLICK, static_cast<ui::WPARAM>(rowOf("a")),
                        CDeviceListView::FIXED_COLUMNS + 1);
        EXPECT_EQ(list().getSubItemImage(rowOf("a"), CDeviceListView::FIXED_COLUMNS + 1), CDeviceListView::IMG_MEMBER);
        CSTLVector<PA> groups;
        facade.getPwrGroups(groups);
        // Exactly one group may have gained a member, the one named by the second heading: "amps"
        // unsorted, "Rack 2" sorted. A view that sorted its headings but still addressed groups in
        // the facade's order would tick "amps" in both cases. System and subnet groups have no
        // column here and are passed over.
        for (const PA& group : groups) {
            if (facade.isSystemPwrGroup(group) || facade.isSubnetPwrGroup(group)) continue;
            CSTLString label;
            facade.getProperty(makePA(group, I_CANVAS_LABEL), label);
            const bool member = !network.members(group, true).empty();
            EXPECT_EQ(member, label.c_str() == c.headings[1]) << label.c_str();
            if (member) {
                // Membership outlives the view, so it is undone here; otherwise "amps" would still
                // have its member in the sorted round and fail the comparison.
                ASSERT_TRUE(facade.removePwrGroupMember(group, deviceNamed("a")));
            }
        }
    }
}

TEST_F(DeviceListViewTest, DeletingFromTheSystemPowerGroupIsRefused)
{
    addBridge(1, {"a"});
    open();
    PA system;
    ASSERT_TRUE(doc.getFacade().getSystemPwrGroup(system));
    view->setPowerGroup(system);
    uitest::pumpPosted();
    select("a");
    view->runCommand(res::ID_EDIT_DELETE);
    // The whole list of messages is compared, so the refusal comes without the usual question
    // about removing the device.
    EXPECT_EQ(messages(), std::vector<std::string>{"Cannot delete device from System or Subnet power group!"});
    EXPECT_EQ(names(), std::vector<std::string>{"a"});
}

// ---- threads and size ----

// The program's first view is made before its window shows and before a file named on the
// command line is opened: the contents the document announces meanwhile fill it all the same.
TEST_F(DeviceListViewTest, AConfigurationLoadedBeforeTheWindowShowsIsListed)
{
    // Built by hand and not through open(), because the test needs the time between the first
    // update and the showing of the window.
    view = std::make_unique<CDeviceListView>(&doc, &host);
    view->onInitialUpdate();
    ASSERT_FALSE(view->isVisible());
    addBridge(1, {"Left", "Right"});
    doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    // Pumped while the view is still hidden: the update is handled or put off at this point, and
    // must not be lost by the time the window shows.
    uitest::pumpPosted();
    host.show();
    view->show();
    uitest::pumpPosted();
    EXPECT_EQ(names(), (std::vector<std::string>{"Left", "Right"}));
}

// A configuration announced (a file opened) is taken up in the turn that also rebuilds the tree;
// what the window system sent meanwhile is handled after the next turn of the queue, and the
// repaint runs there too. An empty list waits for that before it fills, so the two long turns
// are not run back to back; a list that showed rows fills in that very turn, so no repaint
// shows it empty or with the old configuration's rows.
TEST_F(DeviceListViewTest, ANewConfigurationIsListedWithoutTheOldRowsEverShown)
{
    struct Case {
        const char* what;
        std::vector<std::string> before;
        std::vector<std::string> afterTheNextTurn;
    };
    const std::vector<std::string> fresh{"New1", "New2"};
    for (const Case& c : {Case{"from an empty list", {}, {}}, Case{"over a listed configuration", {"Old"}, fresh}}) {
        SCOPED_TRACE(c.what);
        // Stays empty in the first case, where there is no earlier bridge to remove.
        std::optional<PA> old;
        if (!c.before.empty())
            old = addBridge(1, c.before);
        open();
        ASSERT_EQ(names(), c.before);
        if (old) {
            // Removed and replaced directly in the network; the view learns of both through the
            // single notice that follows.
            ASSERT_TRUE(network.removeBridge(*old));
        }
        const PA added = addBridge(2, fresh);
        doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
        EXPECT_EQ(names(), std::vector<std::string>{}) << "the old rows are gone at once";
        // Gives the queue one turn only, which is where the two cases differ: the list that was
        // empty still waits, the one that had rows is already filled. pumpPosted() then lets the
        // rest run, and both end up the same.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(names(), c.afterTheNextTurn) << "the next turn of the queue";
        uitest::pumpPosted();
        EXPECT_EQ(names(), fresh);
        // The view goes before the bridge it lists is removed, and removing that bridge frees
        // subnet 2 for the next case.
        view.reset();
        ASSERT_TRUE(network.removeBridge(added));
    }
}

TEST_F(DeviceListViewTest, ARebuildWhileThePollThreadHoldsTheRowsIsRetriedByAMessage)
{
    addBridge(1, {"a"});
    open();
    addBridge(2, {"b"});
    // Keeps the view's rows taken until release(). That call comes later on this same thread, so
    // an update that waited for the rows would never return; it has to give up and queue itself
    // again.
    liststest::RowsHeldElsewhere poll(*view->cache());
    ui::sendMessage(view->handle(), ui::WM_APP_LIST_UPDATE, 0, 0);
    EXPECT_EQ(list().getItemCount(), 1) << "not rebuilt while busy";
    EXPECT_GE(ui::MessageQueue::instance().pending(), 1u) << "the rebuild is queued again";
    // The rows must be free before the queue is pumped, or the repeated update would find them
    // held once more.
    poll.release();
    uitest::pumpPosted();
    EXPECT_EQ(list().getItemCount(), 2);
}

TEST_F(DeviceListViewTest, TheLargestConfigurationScrollsAndSorts)
{
    constexpr int kBridges = 63;
    constexpr int kDevices = 60;
    CVorUzuFacade& facade = doc.getFacade();
    // 63 bridges with 60 devices make 3780 rows.
    for (int subnet = 1; subnet <= kBridges; ++subnet) {
        PA bridge;
        ASSERT_TRUE(facade.addBridge(bridge, ListsNetwork::BRIDGE_TYPE, subnet));
        for (int d = 0; d < kDevices; ++d) {
            PA device;
            ASSERT_TRUE(facade.addDevice(device, ListsNetwork::AMP_TYPE, bridge));
        }
    }
    open();
    ASSERT_EQ(list().getItemCount(), kBridges * kDevices);
    Q_EMIT list().horizontalHeader()->sectionClicked(4);
    EXPECT_EQ(list().getItemText(0, 4), "1 : 1");
    // The parts of a position compare as numbers; as text, "63 : 9" would come after "63 : 60" and
    // take the last row.
    EXPECT_EQ(list().getItemText(kBridges * kDevices - 1, 4), "63 : 60");
    Q_EMIT list().horizontalHeader()->sectionClicked(4);
    EXPECT_EQ(list().getItemText(0, 4), "63 : 60") << "descending";

    QScrollBar* scroll = list().verticalScrollBar();
    // The scroll bar's range follows from the laid-out rows, so events run before its maximum is
    // used, and once more so that the scroll takes effect.
    QCoreApplication::processEvents();
    scroll->setValue(scroll->maximum());
    QCoreApplication::processEvents();
    EXPECT_GT(list().getTopIndex(), kBridges * kDevices - 100);
    // Row 3779 is the last valid index; 3780, one past the end, has to be refused.
    EXPECT_TRUE(view->selectRow(kBridges * kDevices - 1));
    EXPECT_FALSE(view->selectRow(kBridges * kDevices));
}

} // namespace
