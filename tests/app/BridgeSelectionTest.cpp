// The selection rules of the bridge dialogs: one bridge per subnet number, compatible versions
// only, at most 62, and the Select All / Deselect All toggle.
#include <QAbstractButton>
#include <QTest>

#include "app/CUploadConfigDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

using Dlg = CBridgeSelectionDlg;

// Checks which found bridges end up ticked, using the upload dialog as the carrier of the shared
// selection rules. A test fills the scripted network first, because the list is already populated
// when the steps passed to runWith begin. Inside the steps it compares the tick images of the rows
// with dialog.selection(), which maps a subnet number to a row. Messages collect during the run
// and are mostly compared after it, so a single expected text also proves that the automatic
// ticking at opening stayed silent.
class BridgeSelectionTest : public DialogTest {
protected:
    // Runs the upload dialog (the base rules without a filter of its own) through the steps;
    // the dialog's result.
    int runWith(const std::function<void(CUploadConfigDlg&)>& steps)
    {
        CUploadConfigDlg dialog(&doc, nullptr);
        scriptBridgeDialog([&](QDialog&) { steps(dialog); });
        return dialog.doModal();
    }
    // A tick is an image of the row and not a check box state, so it is read by comparing image
    // numbers.
    static bool ticked(Dlg& dialog, int row) { return dialog.bridgeList()->getItemImage(row) == Dlg::IMG_TICKED; }
    static QAbstractButton* button(Dlg& dialog, unsigned id) { return qobject_cast<QAbstractButton*>(dialog.getDlgItem(id)); }
};

TEST_F(BridgeSelectionTest, ListsFoundBridgesBySubnetWithTheirMarks)
{
    // Subnet 9 is found first but belongs in row 1, since rows are sorted by subnet. The false
    // makes subnet 2 the incompatible bridge of row 0.
    network.bridgesOnNetwork = {ScriptedNetwork::found(9, "10.0.0.9"), ScriptedNetwork::found(2, "10.0.0.2", false)};
    // Index 0 is the order of finding, so this protects subnet 9, whose lock is expected in row 1.
    network.bridgesOnNetwork[0].m_bProtected = true;
    network.bridgesOnNetwork[0].m_strExtra = "stage left";
    runWith([](CUploadConfigDlg& dialog) {
        ui::CCustomListCtrl& list = *dialog.bridgeList();
        ASSERT_EQ(list.getItemCount(), 2);
        EXPECT_EQ(list.getItemText(0, 1), "2");
        EXPECT_EQ(list.getItemText(1, 1), "9");
        EXPECT_EQ(list.getItemText(1, 2), "10.0.0.9");
        EXPECT_EQ(list.getItemText(1, 3), "1.02");
        EXPECT_EQ(list.getItemText(1, 4), "2");
        // Each mark sits in the column it concerns: incompatibility in column 3, the lock beside
        // the address in column 2.
        EXPECT_EQ(list.getSubItemImage(0, 3), Dlg::IMG_INCOMPATIBLE);
        EXPECT_EQ(list.getSubItemImage(0, 2), Dlg::IMG_BLANK);
        EXPECT_EQ(list.getSubItemImage(1, 2), Dlg::IMG_LOCKED);
        // Only the compatible bridge is ticked.
        EXPECT_FALSE(ticked(dialog, 0));
        EXPECT_TRUE(ticked(dialog, 1));
    });
}

TEST_F(BridgeSelectionTest, OneBridgePerSubnetNumber)
{
    network.bridgesOnNetwork = {ScriptedNetwork::found(5, "10.0.0.1"), ScriptedNetwork::found(5, "10.0.0.2")};
    runWith([&](CUploadConfigDlg& dialog) {
        // Both rows carry the duplicate mark, not just the later one, while only the first is
        // ticked at opening.
        EXPECT_EQ(dialog.bridgeList()->getSubItemImage(0, 1), Dlg::IMG_DUPLICATE);
        EXPECT_EQ(dialog.bridgeList()->getSubItemImage(1, 1), Dlg::IMG_DUPLICATE);
        EXPECT_TRUE(ticked(dialog, 0));
        EXPECT_FALSE(ticked(dialog, 1));
        // A real click on the second row moves the tick and says why.
        ui::CCustomListCtrl& list = *dialog.bridgeList();
        ui::Rect row;
        ASSERT_TRUE(list.getItemRect(1, row, ui::LVIR_BOUNDS));
        // Qt item views take mouse events on their viewport, so the click goes there, at mid
        // height and 30 pixels in from the left edge of the row.
        QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, QPoint(row.left + 30, (row.top + row.bottom) / 2));
        EXPECT_FALSE(ticked(dialog, 0));
        EXPECT_TRUE(ticked(dialog, 1));
        // The key is the subnet and the value is the row: subnet 5 now points to row 1. One key
        // per subnet leaves room for one bridge.
        EXPECT_EQ(dialog.selection().at(5), 1);
    });
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "It is not allowed to connect multiple bridges with the same subnet ID! ");
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONEXCLAMATION);
}

TEST_F(BridgeSelectionTest, AtMostSixtyTwoBridges)
{
    // Subnets 1 to 70 fill rows 0 to 69. With 62 ticked, row 61 is the last ticked row and row 62,
    // subnet 63, the first without a tick.
    for (int subnet = 1; subnet <= 70; ++subnet)
        network.bridgesOnNetwork.push_back(ScriptedNetwork::found(subnet, "10.0.1." + std::to_string(subnet)));
    runWith([&](CUploadConfigDlg& dialog) {
        EXPECT_EQ(dialog.selection().size(), 62u);
        EXPECT_TRUE(ticked(dialog, 61));
        EXPECT_FALSE(ticked(dialog, 62));
        dialog.SelectBridgeRow(62);
        EXPECT_FALSE(ticked(dialog, 62));
        EXPECT_EQ(dialog.selection().size(), 62u);
    });
    // Opening the dialog with 70 bridges stops at the limit without a word. The one message comes
    // from the attempt to add row 62.
    EXPECT_EQ(messageTexts(),
              std::vector<std::string>{"You have already reached the limit of 62 bridges connected at the same time."});
    EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONINFORMATION);
}

TEST_F(BridgeSelectionTest, AnIncompatibleBridgeIsNeverTicked)
{
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "10.0.0.1", false)};
    runWith([&](CUploadConfigDlg& dialog) {
        EXPECT_TRUE(dialog.selection().empty());
        dialog.SelectBridgeRow(0);
        EXPECT_TRUE(dialog.selection().empty());
        // Select All has to respect compatibility as well; otherwise it would be a way round the
        // refusal of the single row.
        QTest::mouseClick(button(dialog, res::IDC_SELECT_ALL), Qt::LeftButton);
        EXPECT_TRUE(dialog.selection().empty());
        EXPECT_FALSE(dialog.getDlgItem(ui::IDOK)->isEnabled());
    });
    // Opening, picking the row and pressing Select All produce one message between them.
    EXPECT_EQ(messageTexts(), std::vector<std::string>{"Volmara and RBX-24E versions are not compatible.\n"
                                                       "Please update to the latest version."});
}

TEST_F(BridgeSelectionTest, ToggleDeselectsAndSelectsAll)
{
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "10.0.0.1"), ScriptedNetwork::found(2, "10.0.0.2")};
    runWith([&](CUploadConfigDlg& dialog) {
        QAbstractButton* toggle = button(dialog, res::IDC_SELECT_ALL);
        // The label names what the next press will do, and at opening both bridges are already
        // ticked.
        EXPECT_EQ(toggle->text(), "Deselect &All");
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_TRUE(dialog.selection().empty());
        EXPECT_EQ(toggle->text(), "Select &All");
        EXPECT_FALSE(dialog.getDlgItem(ui::IDOK)->isEnabled());
        QTest::mouseClick(toggle, Qt::LeftButton);
        EXPECT_EQ(dialog.selection().size(), 2u);
        EXPECT_TRUE(dialog.getDlgItem(ui::IDOK)->isEnabled());
        // Clicking a ticked row unticks it; Space with no list item selected changes nothing.
        dialog.SelectBridgeRow(0);
        // The second press had ticked both rows, so unticking row 0 takes the count from 2 to 1.
        EXPECT_EQ(dialog.selection().size(), 1u);
        // This clears the highlighted row of the list, not the ticks. Space acts on the
        // highlighted row, so it has nothing to act on.
        dialog.bridgeList()->clearSelection();
        QTest::keyClick(dialog.bridgeList(), Qt::Key_Space);
        EXPECT_EQ(dialog.selection().size(), 1u);
        // Valid rows are 0 and 1. Row 2 is one past the end and is refused with false.
        EXPECT_FALSE(dialog.SelectBridgeRow(2));
    });
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(BridgeSelectionTest, NothingFoundSaysSoAndKeepsOkDisabled)
{
    // No bridge is scripted, so a search that succeeds with no answers and one that fails must
    // look the same to the operator.
    for (bool searchSucceeds : {true, false}) {
        SCOPED_TRACE(searchSucceeds);
        network.searchSucceeds = searchSucceeds;
        ui.messageBoxes.clear();
        runWith([&](CUploadConfigDlg& dialog) {
            EXPECT_EQ(dialog.bridgeList()->getItemCount(), 0);
            EXPECT_FALSE(dialog.getDlgItem(ui::IDOK)->isEnabled());
            // Refresh stays available so that the search can be repeated without reopening the
            // dialog.
            EXPECT_TRUE(dialog.getDlgItem(res::IDC_REFRESH)->isEnabled());
        });
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"Found no subnets. \n\nCheck your connections."});
        EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONINFORMATION);
    }
}

TEST_F(BridgeSelectionTest, ASearchCutShortSaysSoOnlyWhenAnswersWereRefused)
{
    for (uint32_t refused : {0u, 4000u}) {
        SCOPED_TRACE(refused);
        network.bridgesOnNetwork = {ScriptedNetwork::found(1, "10.0.0.1"), ScriptedNetwork::found(2, "10.0.0.2")};
        network.refusedAnswers = refused;
        ui.messageBoxes.clear();
        runWith([&](CUploadConfigDlg& dialog) {
            // The bridges that were kept are listed and ticked as always.
            EXPECT_EQ(dialog.bridgeList()->getItemCount(), 2);
            EXPECT_EQ(dialog.selection().size(), 2u);
        });
        if (refused == 0) {
            EXPECT_TRUE(ui.messageBoxes.empty());
            // There is no message box to inspect in this pass, so indexing element 0 below would
            // be out of range.
            continue;
        }
        EXPECT_EQ(messageTexts(), std::vector<std::string>{"More bridges answered than Volmara can address: 4000 answers "
                                                           "were ignored, so a bridge may be missing from the list."});
        EXPECT_EQ(ui.messageBoxes[0].flags, ui::MB_ICONINFORMATION);
    }
}

TEST_F(BridgeSelectionTest, CancelWaitsForOperationsToBeUnlocked)
{
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "10.0.0.1")};
    // The lock is taken before the dialog opens, so Cancel meets it on the first click.
    ASSERT_TRUE(doc.lockOperations(false));
    const int result = runWith([&](CUploadConfigDlg& dialog) {
        // The answer must be in place before the click, because the question is asked while the
        // click is handled.
        shell.messageAnswers = {shell::IDNO};
        QTest::mouseClick(button(dialog, ui::IDCANCEL), Qt::LeftButton);
        EXPECT_TRUE(dialog.isVisible());  // refused: the dialog stays open
        // Yes releases the lock and lets the same Cancel close the dialog.
        shell.messageAnswers = {shell::IDYES};
        QTest::mouseClick(button(dialog, ui::IDCANCEL), Qt::LeftButton);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    EXPECT_FALSE(doc.isOperationsLocked());
    // One question per click. They are recorded by shell, apart from the message boxes in ui.
    EXPECT_EQ(shell.messages.size(), 2u);
    EXPECT_TRUE(network.configUploads.empty());
}

} // namespace
} // namespace apptest
