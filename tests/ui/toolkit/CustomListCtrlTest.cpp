// The owner-drawn list: the colours a cell is drawn with, hidden columns, widths kept in the
// profile, progress cells, sorting, selection by mouse and keyboard, the header's right click.
#include <gtest/gtest.h>

#include <QHeaderView>
#include <QProgressBar>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>

#include "document/NaturalCompare.h"
#include "tests/platform/support/TempFolder.h"
#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CAdvHeaderCtrl.h"
#include "ui/toolkit/CCustomListCtrl.h"
#include "ui/toolkit/CHarvikListCtrl.h"
#include "ui/toolkit/CustomListText.h"
#include "ui/toolkit/TreeImageList.h"
#include "ui/platform/Dc.h"

using test_support::ScopedEnv;
using test_support::TempFolder;
using ui::CCustomListCtrl;
using ui::RGB;
using uitest::ListHost;

namespace {

// There are more headings than numberedRows fills: it gives texts for the first two columns only,
// which leaves the rest free for colours and progress bars.
const std::vector<std::string> kHeadings{"Name", "Address", "Model", "State", "Load", "Group"};

// The number in each name equals the row's starting position, so a test can still recognise a row
// after deleting or sorting.
std::vector<std::vector<std::string>> numberedRows(int count)
{
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < count; ++row)
        rows.push_back({"Amp " + std::to_string(row), std::to_string(row)});
    return rows;
}

} // namespace

TEST(CustomListCtrlTest, CellColoursFollowCellThenRangeThenShadeThenBackground)
{
    CCustomListCtrl list;
    uitest::fillList(list, kHeadings, numberedRows(4));
    list.setBkColor(RGB(255, 255, 255));
    // Rows count from 0, so row 3 is odd and takes the shade derived from the background, 255
    // becoming 247 in each channel; row 2 keeps the plain background.
    EXPECT_EQ(list.cellBackground(1, 3), RGB(247, 247, 247)) << "odd rows take the derived shade";
    EXPECT_EQ(list.cellBackground(1, 2), RGB(255, 255, 255));

    // An end of -1 leaves the range open to the last column. The next range overlaps it in columns
    // 2 and 3, which shows that the one added later wins.
    list.addColumnColor(0, -1, RGB(255, 0, 0));
    list.addColumnColor(2, 3, RGB(0, 0, 255));
    list.setCellColor(4, 1, RGB(0, 255, 0));
    list.setCellTextColor(4, 1, RGB(1, 2, 3));
    struct Case {
        int column, row;
        ui::COLORREF background;
    };
    for (const Case& c : std::vector<Case>{{2, 0, RGB(0, 0, 255)},   // the later range wins
                                           {3, 3, RGB(0, 0, 255)},
                                           {5, 3, RGB(255, 0, 0)},   // open range to the last column
                                           {4, 1, RGB(0, 255, 0)},   // a cell colour beats every range
                                           {4, 2, RGB(255, 0, 0)}})
        EXPECT_EQ(list.cellBackground(c.column, c.row), c.background) << c.column << "," << c.row;
    EXPECT_EQ(list.cellTextColor(4, 1), RGB(1, 2, 3));
    // Cell text colours are set per cell: row 2 of the same column still has the list's own text
    // colour.
    EXPECT_EQ(list.cellTextColor(4, 2), list.getTextColor());

    // Column 4 lies under the red range, and ranges beat the row shade, so both kinds of colour
    // must go before the shade can be seen there.
    list.clearColumnColors(false);
    list.clearCellColors(false);
    list.setAlternateRowColor(true, RGB(10, 20, 30));
    EXPECT_EQ(list.cellBackground(4, 1), RGB(10, 20, 30));
    // With shading switched off, odd rows go back to the background colour; the shade given
    // earlier no longer applies.
    list.setAlternateRowColor(false, -1);
    EXPECT_EQ(list.cellBackground(4, 1), RGB(255, 255, 255));
}

TEST(CustomListCtrlTest, OwnGridLinesAreRefusedBesideTheStandardOnes)
{
    CCustomListCtrl list;
    EXPECT_TRUE(list.setGridLines(true, true, false));
    list.setExtendedStyle(ui::LVS_EX_GRIDLINES);
    // While the standard grid style is set, even a call that switches the own lines off is
    // refused.
    EXPECT_FALSE(list.setGridLines(false, false, false));
}

TEST(CustomListCtrlTest, LongTextsEndInAnEllipsisAndKeepTwoCharacters)
{
    // The image only gives the drawing context something to measure text with; its ten pixels do
    // not limit the widths asked for below.
    QImage image(10, 10, QImage::Format_RGB32);
    ui::Dc dc(&image);
    // The font is chosen first because the fitting measures the text with whatever font the
    // context holds.
    dc.selectFont(ui::GdiFont{13, 0, 400, false, false, "Tahoma"});
    EXPECT_EQ(ui::fitListText(dc, "Amp", 200, 4), "Amp");
    // The last argument is a margin that counts towards the width: text plus 4 must stay within
    // 60, which is what the check on the extent repeats.
    const QString shortened = ui::fitListText(dc, "Amplifier rack left", 60, 4);
    EXPECT_TRUE(shortened.endsWith("...")) << shortened.toStdString();
    EXPECT_LE(dc.getTextExtent(shortened).width() + 4, 60);
    // One pixel has no room for any text, but shortening stops at two characters, so the result
    // may be wider than the cell.
    EXPECT_EQ(ui::fitListText(dc, "Amplifier rack left", 1, 4), "Am...");
}

TEST(CustomListCtrlTest, HiddenColumnsRememberTheirWidthAndStayShutWhenDragged)
{
    ListHost<CCustomListCtrl> host;
    CCustomListCtrl& list = *host.list;
    uitest::fillList(list, kHeadings, numberedRows(3));
    // The width differs from the 80 that fillList gives a column, so getting 90 back later proves
    // it was remembered and not merely reset.
    list.setColumnWidth(1, 90);
    EXPECT_TRUE(list.showColumn(1, false));
    EXPECT_FALSE(list.showColumn(1, false)) << "hiding twice changes nothing";
    EXPECT_EQ(list.getColumnWidth(1), 0);

    // Drag the divider at the right end of the hidden column (it sits on column 0's end).
    QWidget* header = list.advHeader()->viewport();
    const int divider = list.getColumnWidth(0);
    QTest::mousePress(header, Qt::LeftButton, {}, QPoint(divider, 8));
    // The event is built by hand so that it reports the left button as held: a move has no button
    // of its own, and the held one is what makes it a drag.
    QMouseEvent move(QEvent::MouseMove, QPoint(divider + 40, 8), header->mapToGlobal(QPoint(divider + 40, 8)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(header, &move);
    QTest::mouseRelease(header, Qt::LeftButton, {}, QPoint(divider + 40, 8));
    EXPECT_EQ(list.getColumnWidth(1), 0);
    EXPECT_FALSE(host.window.receivedOf(ui::WM_SIZE).empty()) << "sent while the divider moves";
    // Counted before the queue is pumped, which separates the messages sent during the drag from
    // the single one posted at its end.
    const size_t sentSizes = host.window.receivedOf(ui::WM_SIZE).size();
    uitest::pumpPosted();
    EXPECT_EQ(host.window.receivedOf(ui::WM_SIZE).size(), sentSizes + 1) << "and posted once it is let go";

    EXPECT_TRUE(list.showColumn(1, true));
    EXPECT_EQ(list.getColumnWidth(1), 90);

    // Scrolling sideways also asks the parent to lay out again.
    QCoreApplication::processEvents();  // the list lays out its scroll range
    uitest::pumpPosted();
    // Qt clamps a scroll bar's value to its range, so the range must reach beyond 30 for the
    // scroll below to happen in full.
    ASSERT_GT(list.horizontalScrollBar()->maximum(), 30);
    const size_t sizesBefore = host.window.receivedOf(ui::WM_SIZE).size();
    list.horizontalScrollBar()->setValue(30);
    // The queue is not pumped here, so the extra message must have been sent directly during the
    // scroll.
    EXPECT_EQ(host.window.receivedOf(ui::WM_SIZE).size(), sizesBefore + 1);
    EXPECT_FALSE(list.showColumn(1, true));
    EXPECT_FALSE(list.showColumn(17, false)) << "no such column";
}

TEST(CustomListCtrlTest, ColumnWidthsRoundTripThroughTheProfile)
{
    TempFolder folder;
    // Points the profile at the temporary folder, so that no real settings are read or
    // overwritten. It is declared after the folder and so is undone before the folder goes.
    ScopedEnv config("XDG_CONFIG_HOME", folder.path().c_str());
    // The list id becomes eight hexadecimal digits in the profile key, followed by the column in
    // two digits, as in "0000ABCD-02".
    constexpr unsigned long kListId = 0xABCD;
    {
        CCustomListCtrl list;
        uitest::fillList(list, {"A", "B", "C"}, {});
        list.setColumnWidth(0, 120);
        list.setColumnWidth(2, 33);
        // Hidden only after its width was set, so the saved value has to be the remembered 33 and
        // not the 0 it measures now.
        list.showColumn(2, false);
        list.saveColumnWidths(kListId);
    }
    EXPECT_EQ(ui::Profile::getInt("CustomListCtrl", "ColWidth 0000ABCD-00", -1), 120);
    EXPECT_EQ(ui::Profile::getInt("CustomListCtrl", "ColWidth 0000ABCD-02", -1), 33) << "hidden: its remembered width";

    // Column 1 is missing and column 0 damaged: both keep their widths.
    ui::Profile::writeString("CustomListCtrl", "ColWidth 0000ABCD-00", "wide");
    ui::Profile::removeSection("Nothing");
    CCustomListCtrl list;
    // The fourth column was not there when the widths were saved, so it has no entry to read and
    // keeps its 80.
    uitest::fillList(list, {"A", "B", "C", "D"}, {});
    // Hidden before loading: the loaded width must go into the remembered value without opening
    // the column, and shows only once the column does.
    list.showColumn(2, false);
    list.loadColumnWidths(kListId);
    // "wide" is no number, so the entry is passed over and the column keeps its 80; the 120 it
    // replaced is gone.
    EXPECT_EQ(list.getColumnWidth(0), 80);
    EXPECT_EQ(list.getColumnWidth(1), 80);
    EXPECT_EQ(list.getColumnWidth(2), 0) << "a hidden column stays hidden";
    list.showColumn(2, true);
    EXPECT_EQ(list.getColumnWidth(2), 33);
    EXPECT_EQ(list.getColumnWidth(3), 80);
}

TEST(CustomListCtrlTest, ProgressBarsSitInTheirCellsAndFollowTheirItems)
{
    ListHost<CCustomListCtrl> host;
    CCustomListCtrl& list = *host.list;
    // Fixes the row height, which the geometry check relies on: a bar 10 high in a row of 20
    // leaves 5 above it, hence the top + 5.
    list.verticalHeader()->setDefaultSectionSize(20);
    uitest::fillList(list, kHeadings, numberedRows(4));

    list.setProgress(9, 4, 0, 100, 50);
    EXPECT_EQ(list.progressBar(9), nullptr) << "no such item";
    // Minimum and maximum are both 5. The bar is still created, so it must be checked for being
    // hidden and not for being absent.
    list.setProgress(1, 4, 5, 5, 50);
    ASSERT_NE(list.progressBar(1), nullptr);
    EXPECT_TRUE(list.progressBar(1)->isHidden()) << "an empty range hides the bar";

    list.setProgress(2, 4, 0, 100, 50);
    list.setProgressPos(2, 40);
    QProgressBar* bar = list.progressBar(2);
    ASSERT_NE(bar, nullptr);
    ui::Rect cell;
    list.getSubItemRect(2, 4, ui::LVIR_BOUNDS, cell);
    EXPECT_EQ(bar->geometry(), QRect(cell.left, cell.top + 5, cell.width(), 10));
    EXPECT_EQ(bar->value(), 40);
    EXPECT_TRUE(bar->isVisible());

    // The item before it goes: the bar moves up with its item.
    list.deleteItem(0);
    // Comparing the pointer shows that the same bar was moved to its item's new row, not that
    // another was made there.
    EXPECT_EQ(list.progressBar(1), bar);
    list.getSubItemRect(1, 4, ui::LVIR_BOUNDS, cell);
    EXPECT_EQ(bar->geometry().top(), cell.top + 5);

    // Sorting in reverse carries it along too.
    list.sortItems([](ui::LPARAM a, ui::LPARAM b, ui::LPARAM) { return a < b ? 1 : a > b ? -1 : 0; }, 0, 1, false);
    EXPECT_EQ(list.getItemText(1, 0), "Amp 2");
    EXPECT_EQ(list.progressBar(1), bar);
}

TEST(CustomListCtrlTest, RedrawSuspensionNests)
{
    CCustomListCtrl list;
    // A surplus resume must not be stored up. If it were, it would cancel one of the two
    // suspensions below, and the single resume after them would already switch updates on.
    list.setRedraw(true);
    EXPECT_TRUE(list.viewport()->updatesEnabled()) << "resuming without a suspension does nothing";
    list.setRedraw(false);
    list.setRedraw(false);
    list.setRedraw(true);
    EXPECT_FALSE(list.viewport()->updatesEnabled());
    list.setRedraw(true);
    EXPECT_TRUE(list.viewport()->updatesEnabled());
    list.setRedraw(true);
    EXPECT_TRUE(list.viewport()->updatesEnabled());
}

TEST(CustomListCtrlTest, TreeImagesByKey)
{
    // The 42 images have indexes 0 to 41. An unknown key such as 999 gives index 0, just as key 0
    // does, so the index alone does not tell whether a key exists; an index out of range gives
    // bitmap id 0.
    EXPECT_EQ(ui::getTreeImageCount(), 42);
    EXPECT_EQ(ui::getTreeImageIndex(0), 0);
    EXPECT_EQ(ui::getTreeImageIndex(300), 16);
    EXPECT_EQ(ui::getTreeImageIndex(999), 0);
    EXPECT_EQ(ui::getTreeImageIndex(1008), 41);
    EXPECT_EQ(ui::getTreeImageBitmapId(16), 131u);
    EXPECT_EQ(ui::getTreeImageBitmapId(41), 180u);
    EXPECT_EQ(ui::getTreeImageBitmapId(42), 0u);
}

namespace {

// Orders rows by the text of one column, as a view sorts by the column clicked.
struct ColumnOrder {
    const CCustomListCtrl* list;
    // Keeps the order the rows were inserted in. Each item's data must be its index here, which
    // stays valid while sorting moves the rows.
    std::vector<std::vector<std::string>> texts;  // by item data
    int column;
    bool ascending;
};

int compareByColumn(ui::LPARAM a, ui::LPARAM b, ui::LPARAM data)
{
    // The sort passes on a single integer, so it carries the address of the order, which must stay
    // alive until the sort has returned.
    const auto& order = *reinterpret_cast<const ColumnOrder*>(data);
    const int result = naturalCompare(order.texts[static_cast<size_t>(a)][static_cast<size_t>(order.column)].c_str(),
                                      order.texts[static_cast<size_t>(b)][static_cast<size_t>(order.column)].c_str());
    // The direction is applied here by turning the sign. The list must not turn it again, or a
    // descending sort would come out ascending.
    return order.ascending ? result : -result;
}

std::vector<std::string> columnTexts(const CCustomListCtrl& list, int column)
{
    std::vector<std::string> texts;
    for (int row = 0; row < list.getItemCount(); ++row)
        texts.push_back(list.getItemText(row, column));
    return texts;
}

} // namespace

TEST(CustomListCtrlTest, HeaderClicksSortByColumnAndDirection)
{
    ListHost<CCustomListCtrl> host;
    CCustomListCtrl& list = *host.list;
    // Plain text order would put "Amp 10" before "Amp 2" and "1.10" before "1.9"; natural order
    // compares the numbers. Sorted by address, 1.9, 1.10, 2.1, 3.2, the names come out in the same
    // order as when sorted by name.
    const std::vector<std::vector<std::string>> rows{
        {"Amp 10", "3.2"}, {"Amp 2", "1.10"}, {"amp 1", "1.9"}, {"Amp 2b", "2.1"}};
    uitest::fillList(list, {"Name", "Address"}, rows);
    ColumnOrder order{&list, rows, 0, true};
    // A click on the sort column turns the direction; another column starts ascending.
    QObject::connect(list.advHeader(), &QHeaderView::sectionClicked, [&](int column) {
        // Asks the list, not the order object, for the current column: the order already names
        // column 0, yet the first click there must start ascending.
        const bool ascending = column == list.getSortColumn() ? !list.isSortAscending() : true;
        order.column = column;
        order.ascending = ascending;
        // Besides sorting, this call makes the list store the column and direction, which the next
        // click reads to decide whether to turn round.
        list.sortItems(compareByColumn, reinterpret_cast<ui::LPARAM>(&order), column, ascending);
    });

    struct Step {
        int column;
        bool ascending;
        std::vector<std::string> names;
    };
    // The steps build on each other: every click starts from the column and direction the step
    // before it left.
    const std::vector<Step> steps{
        {0, true, {"amp 1", "Amp 2", "Amp 2b", "Amp 10"}},
        {0, false, {"Amp 10", "Amp 2b", "Amp 2", "amp 1"}},
        {1, true, {"amp 1", "Amp 2", "Amp 2b", "Amp 10"}},
        {1, false, {"Amp 10", "Amp 2b", "Amp 2", "amp 1"}},
        {0, true, {"amp 1", "Amp 2", "Amp 2b", "Amp 10"}},
    };
    QWidget* header = list.advHeader()->viewport();
    for (const Step& step : steps) {
        // Clicks 30 pixels inside the column, clear of the divider at its edge, where a press
        // would start resizing instead of sorting.
        QTest::mouseClick(header, Qt::LeftButton, {}, QPoint(list.columnViewportPosition(step.column) + 30, 8));
        EXPECT_EQ(list.getSortColumn(), step.column);
        EXPECT_EQ(list.isSortAscending(), step.ascending);
        EXPECT_EQ(list.advHeader()->sortIndicatorSection(), step.column);
        EXPECT_EQ(list.advHeader()->sortIndicatorOrder(), step.ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
        EXPECT_EQ(columnTexts(list, 0), step.names) << "column " << step.column << (step.ascending ? " up" : " down");
    }
}

TEST(CustomListCtrlTest, MouseAndKeyboardSelectRows)
{
    ListHost<CCustomListCtrl> host;
    CCustomListCtrl& list = *host.list;
    uitest::fillList(list, kHeadings, numberedRows(10));
    // The key steps below need the list to have the keyboard focus; without it they would fail for
    // a reason unrelated to selection.
    ASSERT_TRUE(list.hasFocus());

    enum class Input { Click, CtrlClick, ShiftClick, Key, ShiftKey };
    struct Step {
        Input input;
        int value;  // the row clicked or the key pressed
        std::vector<int> selected;
        int current;
    };
    // Each step starts from the state the last one left. Control-clicking row 4 takes it out of
    // the selection but still makes it current, so Up goes to row 3 and selects that alone.
    // Shift-clicking row 6 then extends from 3, giving 3 to 6.
    const std::vector<Step> steps{
        {Input::Click, 2, {2}, 2},
        {Input::Key, Qt::Key_Down, {3}, 3},
        {Input::ShiftKey, Qt::Key_Down, {3, 4}, 4},
        {Input::ShiftKey, Qt::Key_Down, {3, 4, 5}, 5},
        {Input::CtrlClick, 8, {3, 4, 5, 8}, 8},
        {Input::CtrlClick, 4, {3, 5, 8}, 4},
        {Input::Key, Qt::Key_Up, {3}, 3},
        {Input::ShiftClick, 6, {3, 4, 5, 6}, 6},
        {Input::Key, Qt::Key_End, {9}, 9},
        {Input::Key, Qt::Key_Home, {0}, 0},
        {Input::Key, Qt::Key_Up, {0}, 0},
    };
    for (size_t index = 0; index < steps.size(); ++index) {
        const Step& step = steps[index];
        switch (step.input) {
        case Input::Click:
            uitest::clickAt(list, Qt::LeftButton, uitest::cellCentre(list, step.value, 1));
            break;
        case Input::CtrlClick:
            uitest::clickAt(list, Qt::LeftButton, uitest::cellCentre(list, step.value, 1), Qt::ControlModifier);
            break;
        case Input::ShiftClick:
            uitest::clickAt(list, Qt::LeftButton, uitest::cellCentre(list, step.value, 1), Qt::ShiftModifier);
            break;
        case Input::Key:
            QTest::keyClick(&list, static_cast<Qt::Key>(step.value));
            break;
        case Input::ShiftKey:
            QTest::keyClick(&list, static_cast<Qt::Key>(step.value), Qt::ShiftModifier);
            break;
        }
        EXPECT_EQ(list.getSelectedItems(), step.selected) << "step " << index;
        EXPECT_EQ(list.currentIndex().row(), step.current) << "step " << index;
        // The mark follows the current row and not the start of a range: after the first
        // Shift+Down the range starts at 3, but the mark is 4.
        EXPECT_EQ(list.getControlSelectionMark(), step.current) << "step " << index;
    }
}

TEST(CustomListCtrlTest, HeaderRightClickTellsTheParentTheColumnAndItem)
{
    ListHost<CCustomListCtrl> host;
    CCustomListCtrl& list = *host.list;
    uitest::fillList(list, kHeadings, numberedRows(3));
    QTest::mouseClick(list.advHeader()->viewport(), Qt::RightButton, {}, QPoint(list.columnViewportPosition(2) + 5, 6));
    // The click is reported through the message queue, so nothing has arrived at the parent until
    // the queue is pumped.
    uitest::pumpPosted();
    const auto clicks = host.window.receivedOf(ui::WM_APP_HEADER_RCLICK);
    ASSERT_EQ(clicks.size(), 1u);
    // The message carries only the record's address, and it is read here after delivery, so the
    // record has to outlive the handling of the message.
    const auto* record = reinterpret_cast<const ui::ListHeaderClick*>(clicks[0].lParam);
    EXPECT_EQ(record->list, list.handle());
    EXPECT_EQ(record->item, 0);
    EXPECT_EQ(record->subItem, 2);

    // An empty list has no item under the header: nothing is reported.
    list.deleteAllItems();
    QTest::mouseClick(list.advHeader()->viewport(), Qt::RightButton, {}, QPoint(5, 6));
    uitest::pumpPosted();
    // The host keeps all it has received, so a count still at one means the second click added
    // nothing.
    EXPECT_EQ(host.window.receivedOf(ui::WM_APP_HEADER_RCLICK).size(), 1u);
}

TEST(CustomListCtrlTest, ToolTipsNameHeadingsAndItemIcons)
{
    ListHost<ui::CHarvikListCtrl> host;
    ui::CHarvikListCtrl& list = *host.list;
    // The flag says whether the column has a tip at all, and the text after it may be null, in
    // which case the heading serves. The columns are 100 wide, so x = 50, 150 and 250 fall in the
    // first, second and third.
    list.insertColumn(0, "Name", ui::LVCFMT_LEFT, 100, 0, true, "The device's name");
    list.insertColumn(1, "Address", ui::LVCFMT_LEFT, 100, 1, true, nullptr);
    list.insertColumn(2, "Model", ui::LVCFMT_LEFT, 100, 2, false, nullptr);
    auto images = std::make_shared<ui::ImageList>();
    images->addIcon(400);
    list.setImageList(images, images);
    list.insertItem(0, "Amp", 0);

    // Shown through the tool-tip requests of the widgets...
    const auto shownTip = [](QWidget* widget, QPoint point) {
        // Sends the help event directly, which spares the test the hover delay. The text is
        // returned only while a tip is visible, so an empty string means none is shown.
        QHelpEvent help(QEvent::ToolTip, point, widget->mapToGlobal(point));
        QApplication::sendEvent(widget, &help);
        return QToolTip::isVisible() ? QToolTip::text().toStdString() : std::string();
    };
    QWidget* header = list.advHeader()->viewport();
    EXPECT_EQ(shownTip(header, QPoint(50, 8)), "The device's name");
    EXPECT_EQ(shownTip(header, QPoint(150, 8)), "Address") << "no tip text: the heading";
    EXPECT_EQ(shownTip(list.viewport(), QPoint(6, 8)), "???") << "over the item's icon";
    // ...and none where there is no tool.
    EXPECT_EQ(list.advHeader()->headingTipAt(QPoint(250, 8)), std::nullopt) << "a column without a tip";
    EXPECT_EQ(list.itemTipAt(QPoint(60, 8)), std::nullopt) << "over the item's text";
    EXPECT_EQ(list.itemTipAt(QPoint(6, 30)), std::nullopt) << "below the items";

    // Texts from the string table: a missing tip string falls back to the heading.
    ui::CCustomListCtrl fromTable;
    // Heading and tip are both given as string ids. A tip id that isn't in the table, such as 1,
    // falls back to the heading, while -1 means no tip even though the flag is set.
    EXPECT_EQ(fromTable.insertColumnRes(0, 244, ui::LVCFMT_LEFT, 100, 0, true, 285), 0);
    EXPECT_EQ(fromTable.insertColumnRes(1, 244, ui::LVCFMT_LEFT, 100, 1, true, 1), 1);
    EXPECT_EQ(fromTable.insertColumnRes(2, 244, ui::LVCFMT_LEFT, 100, 2, true, -1), 2);
    std::string heading;
    fromTable.getColumnText(0, heading);
    EXPECT_EQ(heading, "Create new group.");
    EXPECT_EQ(fromTable.advHeader()->headingTipAt(QPoint(50, 8)), "Toggle full screen");
    EXPECT_EQ(fromTable.advHeader()->headingTipAt(QPoint(150, 8)), "Create new group.");
    EXPECT_EQ(fromTable.advHeader()->headingTipAt(QPoint(250, 8)), std::nullopt);

    ui::CCustomListCtrl plain;
    plain.setImageList(images, images);
    plain.insertColumn(0, "Name", ui::LVCFMT_LEFT, 100, 0, false, nullptr);
    plain.insertItem(0, "Amp", 0);
    EXPECT_EQ(plain.itemTipAt(QPoint(6, 8)), "Unknown") << "a plain list has no text of its own";
    // The tip belongs to the application and not to these lists, so it is taken down here before
    // another test can find it showing.
    QToolTip::hideText();
}
