// The channel list over the real facade: its rows and cells, bridged pairs, group columns and
// membership toggles, the column and group commands, and refills from the document's
// broadcasts and from changes the model announces on another thread.
#include "tests/ui/views/support/ListViewShow.h"

#include "ui/views/CChannelListView.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include <QHeaderView>
#include <QSignalSpy>
#include <QTest>

#include "res/ResourceIds.h"
#include "res/Strings.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CDynEditBox.h"

namespace {

using PA = tagPROP_ADDR_BF;

// Addresses channels by device name and number, counted from 1, and reads the list by row and
// column.
class ChannelListViewTest : public liststest::ListViewShow<CChannelListView> {
public:
    std::vector<std::string> column(int index) { return liststest::columnTexts(list(), index); }
    int image(int row, int columnIndex) { return list().getSubItemImage(row, columnIndex); }
    PA channel(const std::string& device, int number) { return withChannel(deviceNamed(device), number); }
    // Names the eight channels by letter, so that rowOf can find them by text: number 3 of "Amp 1"
    // becomes "Amp 1 C", since 'A' + 3 - 1 is 'C'.
    void labelChannels(const std::string& device)
    {
        for (int number = 1; number <= 8; ++number)
            doc.getFacade().setProperty(makePA(channel(device, number), I_CANVAS_LABEL),
                                        CSTLString((device + " " + static_cast<char>('A' + number - 1)).c_str()));
    }
    // A refused group shows up as a failed expectation here and leaves PA_NONE, rather than
    // stopping the test.
    PA addGroup(const char* name)
    {
        PA group = PA_NONE;
        EXPECT_TRUE(doc.getFacade().addGroup(CSTLString(name), group));
        return group;
    }

};

TEST_F(ChannelListViewTest, OneRowPerChannelWithItsDeviceAndPositionAndOneForABridgedPair)
{
    addBridge(1, {"Amp 1"});
    // The four devices in front serve only to put "Amp 5" fifth on the second bridge, which its
    // position cell must show as "2 : 5".
    addBridge(2, {"A", "B", "C", "D", "Amp 5"});
    labelChannels("Amp 1");
    labelChannels("Amp 5");
    // The amplifier marks both channels of a bridged pair.
    doc.getFacade().setProperty(makePA(channel("Amp 1", 3), I_BRIDGE), true);
    doc.getFacade().setProperty(makePA(channel("Amp 1", 4), I_BRIDGE), true);
    open();

    // Six devices of eight channels make 48 rows, less one because channels 3 and 4 of "Amp 1"
    // share a row.
    EXPECT_EQ(list().getItemCount(), 6 * 8 - 1);
    const int bridged = rowOf("Amp 1 C");
    ASSERT_GE(bridged, 0);
    EXPECT_EQ(list().getItemText(bridged, 1), "C+D");
    EXPECT_EQ(image(bridged, 0), CChListCtrlCache::IMG_BRIDGED);
    EXPECT_EQ(rowOf("Amp 1 D"), -1) << "the second channel of the pair has no row";
    const int single = rowOf("Amp 1 E");
    EXPECT_EQ(list().getItemText(single, 1), "E");
    EXPECT_EQ(image(single, 0), CChListCtrlCache::IMG_CHANNEL);
    // The first and the last channel show the same position, because it is that of the device and
    // not of the channel.
    for (const char* name : {"Amp 5 A", "Amp 5 H"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(list().getItemText(rowOf(name), 4), "2 : 5");
    }
    EXPECT_EQ(list().getItemText(rowOf("Amp 1 A"), 4), "1 : 1");
    EXPECT_EQ(list().getColumnCount(), CChannelListView::CONFIG_COLUMNS) << "no user group yet";
}

TEST_F(ChannelListViewTest, GroupColumnsShowAndToggleMembershipAndTellTheOtherViews)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    const PA front = addGroup("Front");
    doc.getFacade().setGroupMember(front, channel("Amp 1", 2), true);
    open();

    ASSERT_EQ(list().getColumnCount(), CChannelListView::CONFIG_COLUMNS + 1) << "one column per user group";
    std::string heading;
    // The configuration columns take indexes 0 to 4, so the first group column is 5.
    list().getColumnText(5, heading);
    EXPECT_EQ(heading, "Front");
    EXPECT_EQ(image(rowOf("Amp 1 B"), 5), CChListCtrlCache::IMG_MEMBER);
    EXPECT_EQ(image(rowOf("Amp 1 A"), 5), CChListCtrlCache::IMG_NOT_MEMBER);

    const int row = rowOf("Amp 1 A");
    // The signal is emitted directly, which tests the view's answer to a click without depending
    // on where the cell is drawn.
    Q_EMIT list().clicked(list().model()->index(row, 5));
    EXPECT_EQ(image(row, 5), CChListCtrlCache::IMG_MEMBER);
    // Channel 2 was made a member at the start and channel 1 by the click.
    EXPECT_EQ(network.members(front).size(), 2u);
    ASSERT_FALSE(shell.broadcasts.empty());
    EXPECT_EQ(shell.broadcasts.back().kind, IView::E_CONFIG_CHANGED);

    Q_EMIT list().clicked(list().model()->index(row, 5));
    EXPECT_EQ(network.members(front).size(), 1u) << "a second click takes it out again";

    ASSERT_TRUE(doc.lockConfiguration(false));
    // The same click that toggled twice before must now do nothing: only channel 2 stays a member.
    Q_EMIT list().clicked(list().model()->index(row, 5));
    EXPECT_EQ(network.members(front).size(), 1u) << "locked: unchanged";
}

TEST_F(ChannelListViewTest, TheLastVisibleConfigurationColumnCannotBeHidden)
{
    addBridge(1, {"Amp 1"});
    open();
    // The order must be that of the columns, because the loop below uses one index for both the
    // command and the column.
    const std::vector<unsigned> toggles{res::ID_CHANNEL_COLUMN_CHANNEL_NAME, res::ID_CHANNEL_COLUMN_CHANNEL,
                                        res::ID_CHANNEL_COLUMN_MODEL, res::ID_CHANNEL_COLUMN_SERIAL,
                                        res::ID_CHANNEL_COLUMN_POSITION};
    // Stops one short of the end, hiding columns 0 to 3 and leaving column 4 alone in sight.
    for (size_t column = 0; column + 1 < toggles.size(); ++column) {
        ASSERT_TRUE(view->runCommand(toggles[column]));
        EXPECT_FALSE(view->isColumnShown(static_cast<int>(column)));
        EXPECT_TRUE(list().isColumnHidden(static_cast<int>(column)));
    }
    // What runCommand returns is left open here; what counts is that the column is still shown.
    view->runCommand(toggles.back());
    EXPECT_TRUE(view->isColumnShown(4)) << "refused: it is the last one shown";
    // Showing column 0 again proves that the refusal depends on the number of columns shown and
    // not on column 4 itself.
    view->runCommand(toggles.front());
    EXPECT_TRUE(view->isColumnShown(0));
    view->runCommand(toggles.back());
    EXPECT_FALSE(view->isColumnShown(4)) << "with another shown it may go";
}

TEST_F(ChannelListViewTest, GroupCommandsFromTheGroupColumnsHeader)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    addGroup("Group 1");
    const PA front = addGroup("Front");
    // Members 3 and 7 have non-members before and between them, so a clearing that stopped at the
    // first non-member would leave both in.
    doc.getFacade().setGroupMember(front, channel("Amp 1", 3), true);
    doc.getFacade().setGroupMember(front, channel("Amp 1", 7), true);
    open();
    // Stands in for a right click on a column's header. The menu's answer is queued before the
    // message is sent, and the posted messages are run afterwards so that the list is up to date
    // for the checks.
    const auto headerClick = [this](int columnIndex, unsigned command) {
        ui::ListHeaderClick click;
        click.subItem = columnIndex;
        ui.popupAnswers.push_back(command);
        ui::sendMessage(view->handle(), ui::WM_APP_HEADER_RCLICK, 0, reinterpret_cast<ui::LPARAM>(&click));
        uitest::pumpPosted();
    };
    std::string heading;
    list().getColumnText(6, heading);
    ASSERT_EQ(heading, "Front");

    // The answer must be waiting before the command runs, since the command asks for confirmation.
    ui.messageBoxAnswers.push_back(ui::IDYES);
    headerClick(6, res::ID_GROUP_CLEAR);
    EXPECT_TRUE(network.members(front).empty()) << "non-members before a member do not stop the clearing";
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].flags & ui::MB_DEFBUTTON2, ui::MB_DEFBUTTON2) << "No is the default";

    // The new group is expected at the end as "Group 2", beside the existing "Group 1" and
    // "Front", which makes three group columns.
    headerClick(5, res::ID_POPUP_ADD_GROUP);
    ASSERT_EQ(list().getColumnCount(), CChannelListView::CONFIG_COLUMNS + 3);
    std::vector<std::string> headings;
    for (int column = 5; column < list().getColumnCount(); ++column) {
        list().getColumnText(column, heading);
        headings.push_back(heading);
    }
    EXPECT_EQ(headings, (std::vector<std::string>{"Group 1", "Front", "Group 2"})) << "unsorted: the facade's order";

    ui.messageBoxAnswers.push_back(ui::IDYES);
    headerClick(6, res::ID_GROUP_DELETE);
    EXPECT_EQ(list().getColumnCount(), CChannelListView::CONFIG_COLUMNS + 2);
    // The expected text is built from the program's own string resource, so a change of wording
    // does not break the test, while a wrong group name does.
    std::string question = res::loadString(res::IDS_DO_WANT_DELETE_GROUP);
    question.replace(question.find("%s"), 2, "Front");
    EXPECT_EQ(messages().back(), question);
}

TEST_F(ChannelListViewTest, RefillsOnTheDocumentsBroadcastAndOnModelChangesFromAnotherThread)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    open();
    ASSERT_EQ(list().getItemCount(), 8);

    PA added;
    CSTLVector<PA> bridges;
    doc.getFacade().getBridges(bridges, PA_ROOT);
    ASSERT_TRUE(doc.getFacade().addDevice(added, liststest::ListsNetwork::AMP_TYPE, bridges[0]));
    // The model already holds the second device, yet the list still has its 8 rows until the
    // broadcast has been delivered.
    EXPECT_EQ(list().getItemCount(), 8) << "nothing before the document tells";
    doc.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    uitest::pumpPosted();
    EXPECT_EQ(list().getItemCount(), 16);

    std::thread writer([&] {
        doc.getFacade().setProperty(makePA(channel("Amp 1", 5), I_BRIDGE), true);
        doc.getFacade().setProperty(makePA(channel("Amp 1", 6), I_BRIDGE), true);
        doc.getFacade().setProperty(makePA(channel("Amp 1", 1), I_CANVAS_LABEL), CSTLString("Kick"));
    });
    // Joining before the pump makes sure that all three writes are done and that what they posted
    // is run on this thread. It also keeps the captured references valid.
    writer.join();
    uitest::pumpPosted();
    // Channels 5 and 6 become one row, so 16 rows become 15.
    EXPECT_EQ(list().getItemCount(), 15) << "a bridged pair makes one row";
    EXPECT_EQ(list().getItemText(rowOf("Amp 1 E"), 1), "E+F");
}

TEST_F(ChannelListViewTest, AChangeOfStateRefillsTheRowsOnlyWhenItChangesTheMode)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    open();
    // Counts the model's resets, each of which stands for a refill. It is set up after open() so
    // that the first fill is not counted.
    QSignalSpy refills(list().model(), &QAbstractItemModel::modelReset);

    // The frame announces the switch to this list, as it does a lock, as a change of state.
    ASSERT_TRUE(doc.changeView(CAppState::CAppView(CAppState::CAppView::CHANNEL_LIST), false));
    ASSERT_TRUE(doc.lockConfiguration(false));
    doc.notifyViews(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    uitest::pumpPosted();
    EXPECT_EQ(refills.count(), 0) << "neither the view shown nor a lock changes a row";

    ASSERT_TRUE(goOnline());
    doc.notifyViews(nullptr, IView::E_STATE_CHANGED, PA_ROOT);
    uitest::pumpPosted();
    // Only a lower bound is checked: how many refills the change of mode takes is left open.
    EXPECT_GT(refills.count(), 0) << "the mode brings the physical devices the sort reads";
    EXPECT_EQ(list().getItemCount(), 8);
}

TEST_F(ChannelListViewTest, TheSelectionFollowsTheDocumentAndARowSelectsItsChannel)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    // The device is selected before the view opens, so that opening has to turn it into a channel.
    doc.setSelection(deviceNamed("Amp 1"), false);
    open();
    EXPECT_EQ(doc.getSelection(), channel("Amp 1", 1)) << "a selected device hands over to its first channel";
    EXPECT_TRUE(list().isSelected(rowOf("Amp 1 A")));

    doc.setSelection(channel("Amp 1", 6), true);
    uitest::pumpPosted();
    EXPECT_TRUE(list().isSelected(rowOf("Amp 1 F")));
    EXPECT_FALSE(list().isSelected(rowOf("Amp 1 A")));

    // The opposite direction: a row made current in the list must change the document's selection.
    list().setCurrentIndex(list().model()->index(rowOf("Amp 1 C"), 0));
    EXPECT_EQ(doc.getSelection(), channel("Amp 1", 3));
}

TEST_F(ChannelListViewTest, RenamingAChannelInItsRowSetsItsLabel)
{
    addBridge(1, {"Amp 1"});
    labelChannels("Amp 1");
    open();
    const int row = rowOf("Amp 1 B");
    // The mark is set by hand in place of a click, so that the rename has a row to work on.
    list().setSelectionMark(row);
    ASSERT_TRUE(view->runCommand(res::ID_EDIT_RENAME));
    ASSERT_TRUE(list().isEditing());
    list().editBox()->setText("Snare");
    // Return ends the edit; the pump then runs what it posted, before both the model's label and
    // the row's text are checked.
    QTest::keyClick(list().editBox(), Qt::Key_Return);
    uitest::pumpPosted();
    EXPECT_EQ(label(channel("Amp 1", 2)), "Snare");
    EXPECT_EQ(list().getItemText(row, 0), "Snare");
}

} // namespace
