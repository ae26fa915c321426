// In-place editing of cells and headings, columns inserted once, and the click hit tests of
// the channel list that also answer below the last row.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QTest>

#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/toolkit/CHarvikListCtrl.h"
#include "ui/toolkit/CListCtrl4Ch.h"
#include "ui/toolkit/CDynEditBox.h"

using ui::CHarvikListCtrl;
using ui::CListCtrl4Ch;
using uitest::ListHost;

namespace {

// Drives the list controls as a user would: opens edits on cells and headings, types, ends them by
// key or by leaving the box, and clicks at points on and below the rows. A ListHost holds the list
// in a window that records messages, and fillList gives it the headings and rows below. An edit is
// finished in two steps, the key and then pumpPosted, so the text, the closed box and the messages
// to the parent are checked after the pump.
const std::vector<std::string> kThreeHeadings{"Name", "Address", "Model"};
const std::vector<std::vector<std::string>> kRows{
    {"Amp 1", "1.1", "P38"}, {"Amp 2", "1.2", "P34"}, {"Amp 3", "1.3", "P1"}};

struct EditCase {
    const char* name;
    int row;
    int column;
    const char* typed;          // replaces the selected text; null: nothing typed
    Qt::Key finish;             // Enter, Tab or Escape
    const char* expectedText;   // the cell or heading afterwards
    std::vector<uitest::ReceivedMessage> posted;
};

// A heading is addressed as kHeadingRow, which is not an item row, so its text has to come from
// the column. With this the edit cases can compare cells and headings alike.
std::string shownText(const CHarvikListCtrl& list, int row, int column)
{
    if (row != CHarvikListCtrl::kHeadingRow)
        return list.getItemText(row, column);
    std::string heading;
    list.getColumnText(column, heading);
    return heading;
}

} // namespace

TEST(HarvikListCtrlTest, EditsCommitOrCancelAndReportToTheParent)
{
    using ui::WM_APP_CELL_EDITED;
    using ui::WM_APP_HEADER_EDITED;
    constexpr int kHeading = CHarvikListCtrl::kHeadingRow;
    // A cell message carries row and column, such as 2 and 0 for the Tab case; a heading message
    // carries 0 and the column. Nothing is posted when the text stays as it was, and an emptied
    // cell gets its old text back.
    const std::vector<EditCase> cases{
        {"cell accepted with Enter", 1, 1, "2.7", Qt::Key_Return, "2.7", {{WM_APP_CELL_EDITED, 1, 1}}},
        {"cell accepted with Tab", 2, 0, "Rack", Qt::Key_Tab, "Rack", {{WM_APP_CELL_EDITED, 2, 0}}},
        {"cell cancelled with Escape", 1, 2, "X", Qt::Key_Escape, "P34", {}},
        {"cell left unchanged", 0, 0, nullptr, Qt::Key_Return, "Amp 1", {}},
        {"cell emptied", 0, 1, "", Qt::Key_Return, "1.1", {}},
        {"heading of column 2", kHeading, 2, "Type", Qt::Key_Return, "Type", {{WM_APP_HEADER_EDITED, 0, 2}}},
        {"heading of column 0: renamed, not reported", kHeading, 0, "Device", Qt::Key_Return, "Device", {}},
        {"heading cancelled", kHeading, 1, "Where", Qt::Key_Escape, "Address", {}},
    };
    for (const EditCase& c : cases) {
        SCOPED_TRACE(c.name);
        ListHost<CHarvikListCtrl> host;
        CHarvikListCtrl& list = *host.list;
        uitest::fillList(list, kThreeHeadings, kRows);
        const std::string before = shownText(list, c.row, c.column);

        list.beginEdit(c.row, c.column);
        ASSERT_TRUE(list.isEditing());
        ui::CDynEditBox* box = list.editBox();
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->text().toStdString(), before);
        EXPECT_EQ(box->selectedText().toStdString(), before) << "the text starts selected";
        // Null and "" differ: null leaves the selected text alone, while "" still sends the
        // Backspace that deletes it and then types nothing, which is how the emptied cell arises.
        if (c.typed != nullptr) {
            QTest::keyClick(box, Qt::Key_Backspace);
            QTest::keyClicks(box, c.typed);
        }
        QTest::keyClick(box, c.finish);
        // The list lets go of the box while the queue is pumped, so the local pointer must not be
        // used after this.
        uitest::pumpPosted();

        EXPECT_FALSE(list.isEditing());
        EXPECT_EQ(list.editBox(), nullptr);
        EXPECT_EQ(shownText(list, c.row, c.column), c.expectedText);
        // Compares everything the window recorded, so an extra message of another kind fails too.
        EXPECT_EQ(host.window.received, c.posted);
        // The edit text is read only where a message went out, which is when a parent would ask
        // for it.
        if (!c.posted.empty()) {
            EXPECT_EQ(list.getEditText(), c.expectedText);
        }

        // Whatever happened, the next edit opens.
        list.beginEdit(0, 0);
        EXPECT_TRUE(list.isEditing());
    }
}

TEST(HarvikListCtrlTest, LeavingTheBoxAcceptsTheEditOnce)
{
    ListHost<CHarvikListCtrl> host;
    CHarvikListCtrl& list = *host.list;
    uitest::fillList(list, kThreeHeadings, kRows);
    list.beginEdit(2, 1);
    QTest::keyClicks(list.editBox(), "9.9");
    // Taking the focus back to the list is the only end given here; no key closes the box.
    list.setFocus();
    uitest::pumpPosted();
    EXPECT_FALSE(list.isEditing());
    EXPECT_EQ(list.getItemText(2, 1), "9.9");
    // The count catches a second report, should closing the box count as leaving it once more.
    EXPECT_EQ(host.window.receivedOf(ui::WM_APP_CELL_EDITED).size(), 1u);
}

TEST(HarvikListCtrlTest, EditsOpenOnlyOnExistingRowsAndOneAtATime)
{
    ListHost<CHarvikListCtrl> host;
    CHarvikListCtrl& list = *host.list;
    uitest::fillList(list, kThreeHeadings, kRows);
    // The rows are 0 to 2, so 3 is the first index past the end.
    list.beginEdit(3, 0);
    EXPECT_FALSE(list.isEditing()) << "row at the item count";
    list.beginEdit(0, 7);
    EXPECT_FALSE(list.isEditing()) << "no such column";
    list.beginEdit(1, 1);
    ui::CDynEditBox* first = list.editBox();
    // The request for another cell is ignored: it neither moves the open box nor ends its edit.
    list.beginEdit(2, 2);
    EXPECT_EQ(list.editBox(), first) << "an open edit stays the only one";
    QTest::keyClick(first, Qt::Key_Escape);
    uitest::pumpPosted();
    EXPECT_FALSE(list.isEditing());
}

TEST(HarvikListCtrlTest, ColumnsAreInsertedOnce)
{
    CHarvikListCtrl list;
    EXPECT_EQ(list.insertColumn(0, "Name", ui::LVCFMT_LEFT, 80, 0, false, nullptr), 0);
    EXPECT_EQ(list.insertColumn(1, "Address", ui::LVCFMT_LEFT, 80, 1, true, "Where it is"), 1);
    // The repeat differs in its flag and has no text, yet it just returns the index the column
    // already has, and the count stays at 2.
    EXPECT_EQ(list.insertColumn(1, "Address", ui::LVCFMT_LEFT, 80, 1, false, nullptr), 1);
    EXPECT_EQ(list.getColumnCount(), 2);
    std::string text;
    EXPECT_TRUE(list.getMissingText(text, 0, 0));
    EXPECT_EQ(text, "???");
    EXPECT_FALSE(list.getMissingText(text, 0, 1));
}

TEST(HarvikListCtrlTest, ClicksMarkTheRowEvenBelowTheLastOne)
{
    ListHost<CListCtrl4Ch> host;
    CListCtrl4Ch& list = *host.list;
    uitest::fillList(list, kThreeHeadings, {kRows[0], kRows[1]});
    // The y values below are built from this height, so a different one would make the cases hit
    // other rows.
    ASSERT_EQ(list.rowHeight(0), 17);

    struct Case {
        Qt::MouseButton button;
        int x, y;
        int mark;    // the selection mark afterwards
        int column;  // the last hit column afterwards
    };
    // Only two rows are filled, yet y = 17 * 14 + 3 = 241 still marks row 14, while 17 * 15 + 3 =
    // 258 would be row 15 and gives -1. The column is found even where there is no row. All clicks
    // go to one list, so the -1 after row 14 also shows that a miss clears the earlier mark.
    const std::vector<Case> cases{
        {Qt::LeftButton, 10, 5, 0, 0},
        {Qt::LeftButton, 100, 20, 1, 1},
        {Qt::LeftButton, 170, 17 * 2 + 3, 2, 2},      // just below the last row
        {Qt::LeftButton, 10, 17 * 14 + 3, 14, 0},     // the rows go on up to row 14
        {Qt::LeftButton, 10, 17 * 15 + 3, -1, 0},     // further down there is no row
        {Qt::RightButton, 100, 5, 0, 1},
        {Qt::RightButton, 10, 17 * 5 + 3, 5, 0},
        {Qt::RightButton, 10, 17 * 20, -1, 0},
    };
    for (const Case& c : cases) {
        uitest::clickAt(list, c.button, QPoint(c.x, c.y));
        // Neither a row nor the -1 for no row, so a mark that was not written shows up.
        int mark = -2;
        list.getSelectionMark(mark);
        EXPECT_EQ(mark, c.mark) << c.x << "," << c.y;
        EXPECT_EQ(list.lastHitColumn(), c.column) << c.x << "," << c.y;
    }
    // The stored mark answers when the control has none.
    list.setSelectionMark(-1);
    // Starts at a valid row so that the -1 below must have been written by the call, although it
    // returns false.
    int mark = 0;
    EXPECT_FALSE(list.getSelectionMark(mark));
    EXPECT_EQ(mark, -1);
}
