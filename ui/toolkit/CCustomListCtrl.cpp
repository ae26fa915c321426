/*
 * Shows rows and columns on a QTableView but paints them itself: first the background with its
 * stripes, column colours and grid, then each visible row from an off-screen image. Cells come
 * from items stored in the model or, when a cell source is set, from that source; getItemText and
 * getSubItemImage hide the difference from the painter. Progress bars are child widgets keyed by
 * item index, so inserting, deleting and sorting rekey them, and scrolling, column resizing and
 * layout changes place them again. Hidden columns are columns held at width 0 whose real width is
 * remembered for showing and saving.
 */
#include "ui/toolkit/CCustomListCtrl.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <numeric>

#include <QHelpEvent>
#include <QPaintEvent>
#include <QProgressBar>
#include <QScrollBar>
#include <QToolTip>

#include "res/Strings.h"
#include "ui/platform/Dc.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"
#include "ui/platform/SysColors.h"
#include "ui/toolkit/CAdvHeaderCtrl.h"
#include "ui/toolkit/CustomListModel.h"
#include "ui/toolkit/CustomListText.h"

namespace ui {

namespace {

constexpr int kRowHeight = 17;
constexpr int kImageWidth = 16;
constexpr const char* kWidthSection = "CustomListCtrl";

const GdiFont& listFont()
{
    // Made at the first call and then shared by all lists.
    static const GdiFont font{13, 0, 400, false, false, "Tahoma"};
    return font;
}

} // namespace

// One progress bar and the cell it covers. The item repeats the key of the entry in m_progress, so
// that placeProgressBar can work from the entry alone; whoever changes one must change the other.
struct CCustomListCtrl::ProgressEntry {
    int item = 0;
    int subItem = 0;
    int heightPercent = 100;
    // The viewport is the bar's parent, yet the entry owns the bar. Deleting the bar takes it off
    // the viewport, and the list's members go before its base class, so it is deleted only once.
    std::unique_ptr<QProgressBar> bar;
};

CCustomListCtrl::CCustomListCtrl(QWidget* parent)
    : QTableView(parent), Wnd(this), m_model(new CustomListModel), m_header(nullptr),
      m_background(GetSysColor(COLOR_WINDOW)), m_textColour(GetSysColor(COLOR_WINDOWTEXT))
{
    // setModel does not take ownership; as a child of the list the model is deleted with it.
    m_model->setParent(this);
    setModel(m_model);
    m_header = new CAdvHeaderCtrl(*this);
    setHorizontalHeader(m_header);
    verticalHeader()->hide();
    // The default minimum depends on style and font; lowered to 1 it cannot hold the rows above
    // kRowHeight.
    verticalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    setShowGrid(false);
    setWordWrap(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    // The rows paint the whole area themselves; a system fill first would only flicker.
    viewport()->setAutoFillBackground(false);
    // Runs for a drag by the user as well as for resizeSection calls from code. A hidden column
    // that gains width is folded again first, so that the bars are then placed by the final column
    // positions.
    connect(m_header, &QHeaderView::sectionResized, this, [this] {
        collapseHiddenColumns();
        placeProgressBars();
    });
}

// Defined here because destroying m_progress needs the complete ProgressEntry, which only this
// source file has.
CCustomListCtrl::~CCustomListCtrl() = default;

// ---- items and columns ----

int CCustomListCtrl::getItemCount() const { return m_model->rowCount(); }
int CCustomListCtrl::getColumnCount() const { return m_model->columnCount(); }

int CCustomListCtrl::insertItem(int item, const std::string& text, int image, LPARAM data)
{
    CustomListModel::Item value;
    value.texts.push_back(text);
    value.image = image;
    value.data = data;
    const int index = m_model->insertItem(item, std::move(value));
    // The model returns the index the item really got, and the shift must use that one, not the
    // requested position. Inserting at 2 leaves a bar on item 1 alone and moves a bar on item 3 to
    // 4.
    if (index >= 0)
        shiftItemKeyedState(index, 1);
    return index;
}

int CCustomListCtrl::insertItem(int item, const std::string& text, int image)
{
    return insertItem(item, text, image, 0);
}

int CCustomListCtrl::insertItem(int item, const std::string& text) { return insertItem(item, text, -1, 0); }

bool CCustomListCtrl::deleteItem(int item)
{
    // The removed item's bar has to go before the shift: with item 2 deleted, the bar of item 3
    // moves to key 2, which must be free by then.
    m_progress.erase(item);
    if (!m_model->removeItem(item))
        return false;
    shiftItemKeyedState(item + 1, -1);
    return true;
}

bool CCustomListCtrl::deleteAllItems()
{
    m_progress.clear();
    m_model->removeAllItems();
    m_selectionMark = -1;
    m_hotItem = -1;
    return true;
}

void CCustomListCtrl::shiftItemKeyedState(int from, int by)
{
    // Progress bars belong to items and move with them when items come or go before them.
    std::map<int, std::unique_ptr<ProgressEntry>> moved;
    // The entries go into a second map because shifting in place could collide. With bars on 2 and
    // 3, raising 2 to 3 would meet the entry that has not moved yet.
    for (auto& [item, entry] : m_progress) {
        const int index = item >= from ? item + by : item;
        entry->item = index;
        moved.emplace(index, std::move(entry));
    }
    m_progress = std::move(moved);
    placeProgressBars();
}

bool CCustomListCtrl::setItemText(int item, int subItem, const std::string& text)
{
    return m_model->setItemText(item, subItem, text);
}

void CCustomListCtrl::setItemCount(int count)
{
    // The rows may stand for something else after a new count, so everything that refers to a row
    // by its index is dropped.
    m_progress.clear();
    m_model->setOwnerDataCount(count);
    m_selectionMark = -1;
    m_hotItem = -1;
}

void CCustomListCtrl::redrawItems(int first, int last)
{
    // Covers first to last inclusive over the full viewport width. With row 0 at the top and rows
    // of 17 pixels, rows 3 to 5 repaint from y 51 to 102. If either row does not exist, nothing is
    // repainted.
    Rect top;
    Rect bottom;
    if (getSubItemRect(first, 0, LVIR_BOUNDS, top) && getSubItemRect(last, 0, LVIR_BOUNDS, bottom))
        viewport()->update(QRect(0, top.top, viewport()->width(), bottom.bottom - top.top));
}

std::string CCustomListCtrl::getItemText(int item, int subItem) const
{
    if (m_cellSource != nullptr) {
        std::string text;
        int image = -1;
        // The range is checked before the source is asked, so it only sees rows within the item
        // count.
        if (item < 0 || item >= getItemCount() || !m_cellSource->getCell(item, subItem, text, image))
            return {};
        return text;
    }
    const CustomListModel::Item* entry = m_model->item(item);
    // insertItem stores the first column's text alone, so an item can hold fewer texts than there
    // are columns; the cells beyond them read as empty.
    if (entry == nullptr || subItem < 0 || subItem >= static_cast<int>(entry->texts.size()))
        return {};
    return entry->texts[static_cast<size_t>(subItem)];
}

bool CCustomListCtrl::deleteLastColumn()
{
    const int column = getColumnCount() - 1;
    if (column < 0)
        return false;
    // State keyed by column number is dropped with the column. As it is the last one, no other key
    // has to move.
    m_hiddenColumns.erase(column);
    m_headingTips.erase(column);
    std::erase(m_imageColumns, column);
    return m_model->removeColumnAt(column);
}

bool CCustomListCtrl::setItemData(int item, LPARAM data)
{
    CustomListModel::Item* entry = m_model->item(item);
    if (entry == nullptr)
        return false;
    entry->data = data;
    return true;
}

LPARAM CCustomListCtrl::getItemData(int item) const
{
    const CustomListModel::Item* entry = m_model->item(item);
    // 0 is also the answer for an item that does not exist, so a caller that stores 0 cannot tell
    // the two apart.
    return entry != nullptr ? entry->data : 0;
}

bool CCustomListCtrl::setItemImage(int item, int image)
{
    CustomListModel::Item* entry = m_model->item(item);
    if (entry == nullptr)
        return false;
    entry->image = image;
    viewport()->update();
    return true;
}

int CCustomListCtrl::getItemImage(int item) const
{
    // With a cell source, the image of an item is the image of its first cell.
    if (m_cellSource != nullptr)
        return getSubItemImage(item, 0);
    const CustomListModel::Item* entry = m_model->item(item);
    return entry != nullptr ? entry->image : -1;
}

bool CCustomListCtrl::setSubItemImage(int item, int subItem, int image)
{
    CustomListModel::Item* entry = m_model->item(item);
    // Column 0 is refused because its image belongs to the item itself and is set with
    // setItemImage.
    if (entry == nullptr || subItem < 1 || subItem >= getColumnCount())
        return false;
    if (image < 0)
        entry->subItemImages.erase(subItem);
    else
        entry->subItemImages[subItem] = image;
    viewport()->update();
    return true;
}

int CCustomListCtrl::getSubItemImage(int item, int subItem) const
{
    if (m_cellSource != nullptr) {
        std::string text;
        int image = -1;
        if (item < 0 || item >= getItemCount() || !m_cellSource->getCell(item, subItem, text, image))
            return -1;
        return image;
    }
    const CustomListModel::Item* entry = m_model->item(item);
    if (entry == nullptr)
        return -1;
    // Stored items have no entry for column 0, so this gives -1 there; getItemImage has that
    // column's image.
    const auto found = entry->subItemImages.find(subItem);
    return found != entry->subItemImages.end() ? found->second : -1;
}

int CCustomListCtrl::insertColumnRes(int column, unsigned headingId, int format, int width, int subItem,
                                     bool addTip, int tipId)
{
    const std::string heading = res::loadString(headingId);
    // A tip id of -1 gives the column no tip, even when addTip is set.
    if (!addTip || tipId == -1)
        return insertColumn(column, heading, format, width, subItem, false, nullptr);
    // A tip string that loads empty is passed on as null, for which insertColumn uses the heading
    // as the tip.
    const std::string tip = res::loadString(static_cast<unsigned>(tipId));
    return insertColumn(column, heading, format, width, subItem, true, tip.empty() ? nullptr : tip.c_str());
}

int CCustomListCtrl::insertColumn(int column, const std::string& heading, int format, int width, int /*subItem*/,
                                  bool addTip, const char* tip)
{
    const int index = m_model->insertColumn(column, {heading, format});
    if (index < 0)
        return -1;
    // The header has a section for the column only once the model has inserted it, so the width
    // comes second. A negative width becomes 0.
    m_header->resizeSection(index, std::max(0, width));
    if (addTip)
        m_headingTips[index] = tip != nullptr ? std::string(tip) : heading;
    return index;
}

bool CCustomListCtrl::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= getColumnCount())
        return false;
    // Only the low 16 bits of the width count: 65541 sets 5. On a hidden column the call has no
    // lasting effect, since the sectionResized handler folds it back to 0; showColumn therefore
    // unhides first.
    m_header->resizeSection(column, static_cast<uint16_t>(width));
    return true;
}

int CCustomListCtrl::getColumnWidth(int column) const
{
    return column >= 0 && column < getColumnCount() ? m_header->sectionSize(column) : 0;
}

int CCustomListCtrl::getColumnFormat(int column) const
{
    const CustomListModel::Column* entry = m_model->column(column);
    return entry != nullptr ? entry->format : LVCFMT_LEFT;
}

bool CCustomListCtrl::getColumnText(int column, std::string& text) const
{
    const CustomListModel::Column* entry = m_model->column(column);
    if (entry == nullptr)
        return false;
    text = entry->heading;
    return true;
}

bool CCustomListCtrl::setColumnText(int column, const std::string& text) { return m_model->setHeading(column, text); }

std::vector<int> CCustomListCtrl::getColumnOrderArray() const
{
    // Position in the result is the place on screen, and the value is the column number. Three
    // columns with the last one dragged to the front give 2, 0, 1.
    std::vector<int> order;
    for (int visual = 0; visual < m_header->count(); ++visual)
        order.push_back(m_header->logicalIndex(visual));
    return order;
}

// ---- rectangles and hit tests ----

bool CCustomListCtrl::getSubItemRect(int item, int subItem, int code, Rect& rect) const
{
    if (item < 0 || item >= getItemCount() || subItem < 0 || subItem >= getColumnCount())
        return false;
    // Positions are in viewport coordinates. A row scrolled out of view still succeeds, with a
    // rectangle outside the viewport.
    const int top = rowViewportPosition(item);
    const int bottom = top + rowHeight(item);
    if (subItem == 0 && code == LVIR_BOUNDS) {
        // The first column's bounds are the whole row, as the list control reports them.
        const int left = -horizontalOffset();
        // The row reaches the viewport's right edge even when the columns end earlier. Columns 400
        // wide in a viewport of 300 scrolled by 50 give -50 to 350; columns 100 wide, unscrolled,
        // give 0 to 300.
        rect = {left, top, left + std::max(m_header->length(), viewport()->width() + horizontalOffset()), bottom};
        return true;
    }
    const int left = columnViewportPosition(subItem);
    const int right = left + columnWidth(subItem);
    const bool isImageColumn =
        std::find(m_imageColumns.begin(), m_imageColumns.end(), subItem) != m_imageColumns.end();
    const bool hasIcon = (subItem == 0 && getItemImage(item) >= 0 && m_smallImages) || isImageColumn;
    // The icon never passes the column's right edge. A column at x 40 that is 100 wide has its
    // label from 56 to 140; one only 10 wide has its icon cut at 50 and an empty label. Without an
    // icon the label starts at the column's left edge.
    const int iconRight = hasIcon ? std::min(right, left + kImageWidth) : left;
    switch (code) {
    case LVIR_ICON:
        rect = {left, top, isImageColumn ? iconRight + kImageWidth : iconRight, bottom};
        return true;
    case LVIR_LABEL:
        rect = {iconRight, top, right, bottom};
        return true;
    default:
        rect = {left, top, right, bottom};
        return true;
    }
}

bool CCustomListCtrl::getItemRect(int item, Rect& rect, int code) const
{
    if (!getSubItemRect(item, 0, code, rect))
        return false;
    // A list with image columns has a wider icon area. itemTipAt uses this rectangle to decide
    // where the pointer brings up a tip.
    if (code == LVIR_ICON && !m_imageColumns.empty())
        rect.right += kImageWidth;
    return true;
}

int CCustomListCtrl::getTopIndex() const
{
    // rowAt gives -1 when no row lies at the top, which counts as row 0 here.
    return getItemCount() == 0 ? 0 : std::max(0, rowAt(0));
}

int CCustomListCtrl::hitTest(const QPoint& point) const
{
    // Needs both a row and a column under the point, so the space right of the last column is a
    // miss.
    const QModelIndex index = indexAt(point);
    return index.isValid() ? index.row() : -1;
}

bool CCustomListCtrl::subItemHitTest(const QPoint& point, int& item, int& subItem) const
{
    // Only the row decides the result: right of the last column this still succeeds, with subItem
    // at -1.
    item = rowAt(point.y());
    subItem = columnAt(point.x());
    return item >= 0;
}

bool CCustomListCtrl::isSelected(int item) const
{
    return item >= 0 && item < getItemCount() && selectionModel()->isRowSelected(item, {});
}

std::vector<int> CCustomListCtrl::getSelectedItems() const
{
    std::vector<int> rows;
    for (const QModelIndex& index : selectionModel()->selectedRows())
        rows.push_back(index.row());
    // The selection model promises no order; callers get the rows ascending.
    std::sort(rows.begin(), rows.end());
    return rows;
}

void CCustomListCtrl::setItemSelected(int item, bool selected)
{
    if (item < 0 || item >= getItemCount())
        return;
    // The Rows flag widens the single cell to its whole row, and without a clear flag the other
    // rows keep their selection.
    selectionModel()->select(m_model->index(item, 0), (selected ? QItemSelectionModel::Select
                                                                : QItemSelectionModel::Deselect) |
                                                          QItemSelectionModel::Rows);
}

void CCustomListCtrl::setHotItem(int item)
{
    // Setting the same item again costs no repaint. The mark is visible only while the extended
    // style has LVS_EX_TRACKSELECT, which drawRow checks.
    if (item == m_hotItem)
        return;
    m_hotItem = item;
    viewport()->update();
}

void CCustomListCtrl::setExtendedStyle(unsigned style)
{
    m_extendedStyle = style;
    viewport()->update();
}

QModelIndex CCustomListCtrl::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    // Home and End go to the first and last row, Left and Right scroll sideways: the keys of a
    // list, not of a table of cells.
    const int column = std::max(0, currentIndex().column());
    switch (action) {
    case MoveHome:
        return getItemCount() > 0 ? m_model->index(0, column) : QModelIndex();
    case MoveEnd:
        return getItemCount() > 0 ? m_model->index(getItemCount() - 1, column) : QModelIndex();
    case MoveLeft:
    case MoveRight:
        horizontalScrollBar()->triggerAction(action == MoveLeft ? QAbstractSlider::SliderSingleStepSub
                                                                : QAbstractSlider::SliderSingleStepAdd);
        // Returning the present index keeps the current row where it is while the view scrolls.
        return currentIndex();
    default:
        return QTableView::moveCursor(action, modifiers);
    }
}

void CCustomListCtrl::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    // An invalid index leaves the old mark standing, which is why deleteAllItems and setItemCount
    // set it back to -1 themselves.
    if (current.isValid())
        m_selectionMark = current.row();
}

// ---- hidden columns and the profile ----

bool CCustomListCtrl::showColumn(int column, bool show)
{
    if (column < 0 || column >= getColumnCount())
        return false;
    const auto hidden = m_hiddenColumns.find(column);
    if (show) {
        if (hidden == m_hiddenColumns.end())
            return false;
        const int width = hidden->second;
        // The entry must be gone before the width is set; otherwise the resize signal would find
        // the column still hidden and fold it back to 0.
        m_hiddenColumns.erase(hidden);
        setColumnWidth(column, width);
        return true;
    }
    if (hidden != m_hiddenColumns.end())
        return false;
    // The width is remembered before the column is folded, as afterwards it could only be read as
    // 0.
    m_hiddenColumns[column] = getColumnWidth(column);
    setColumnWidth(column, 0);
    return true;
}

bool CCustomListCtrl::isColumnHidden(int column) const { return m_hiddenColumns.count(column) != 0; }

void CCustomListCtrl::collapseHiddenColumns()
{
    // Each resize to 0 emits sectionResized and so enters this method again. The nested run skips
    // columns already at 0, which ends the recursion, and it does not change the map being walked.
    for (const auto& [column, width] : m_hiddenColumns) {
        if (column < m_header->count() && m_header->sectionSize(column) > 0)
            m_header->resizeSection(column, 0);
    }
}

bool CCustomListCtrl::getColumnRect(int column, Rect& rect) const
{
    if (column < 0 || column >= m_header->count())
        return false;
    int left = -horizontalOffset();
    for (int preceding = 0; preceding < column; ++preceding)
        left += m_header->sectionSize(preceding);
    rect = {left, 0, left + m_header->sectionSize(column), m_header->height()};
    return true;
}

namespace {

std::string widthEntry(unsigned long listId, int column)
{
    // List 0x1A2 and column 3 give "ColWidth 000001A2-03". Stored widths are found by this exact
    // text, so a changed format loses them.
    char name[32];
    std::snprintf(name, sizeof name, "ColWidth %08lX-%02d", listId, column);
    return name;
}

// The stored width of a column; -1 when there is none or the entry is not a width at all (a
// damaged entry would otherwise read as 0 and make the column vanish).
int storedWidth(const std::string& entry)
{
    const std::string text = Profile::getString(kWidthSection, entry.c_str(), "");
    int width = -1;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), width);
    // The number must take up the whole entry, so "120px" is refused along with an empty one. The
    // upper limit is the largest width setColumnWidth can set without cutting bits off.
    if (error != std::errc() || end != text.data() + text.size() || width < 0 || width > 0xFFFF)
        return -1;
    return width;
}

} // namespace

void CCustomListCtrl::saveColumnWidths(unsigned long listId) const
{
    for (int column = 0; column < m_header->count(); ++column) {
        const auto hidden = m_hiddenColumns.find(column);
        // A hidden column saves the width it will have when shown, not its present 0. That it is
        // hidden is not stored.
        const int width = hidden != m_hiddenColumns.end() ? hidden->second : getColumnWidth(column);
        Profile::writeInt(kWidthSection, widthEntry(listId, column).c_str(), width);
    }
}

void CCustomListCtrl::loadColumnWidths(unsigned long listId)
{
    for (int column = 0; column < m_header->count(); ++column) {
        const int width = storedWidth(widthEntry(listId, column));
        if (width < 0)
            continue;
        const auto hidden = m_hiddenColumns.find(column);
        // A hidden column stays hidden; the loaded width only waits for showColumn.
        if (hidden != m_hiddenColumns.end())
            hidden->second = width;
        else
            setColumnWidth(column, width);
    }
}

// ---- colours ----

void CCustomListCtrl::addColumnColor(int firstColumn, int lastColumn, COLORREF colour)
{
    // A negative lastColumn extends the range through the last column. The colour is only recorded
    // here, and shows with the next repaint.
    m_columnColours.push_back({firstColumn, lastColumn, colour});
}

void CCustomListCtrl::setCellColor(int column, int row, COLORREF colour)
{
    // The colour is bound to a row number, not to an item, so it stays in its place when rows are
    // inserted, deleted or sorted.
    m_cellColours.push_back({column, row, colour});
}

void CCustomListCtrl::setCellTextColor(int column, int row, COLORREF colour)
{
    m_cellTextColours.push_back({column, row, colour});
}

void CCustomListCtrl::clearColumnColors(bool redrawNow)
{
    m_columnColours.clear();
    if (redrawNow)
        redraw();
}

void CCustomListCtrl::clearCellColors(bool redrawNow)
{
    m_cellColours.clear();
    if (redrawNow)
        redraw();
}

void CCustomListCtrl::clearCellTextColors(bool redrawNow)
{
    m_cellTextColours.clear();
    if (redrawNow)
        redraw();
}

void CCustomListCtrl::setAlternateRowColor(bool on, long colour)
{
    m_alternate = on;
    m_alternateColour = colour;
    redraw();
}

void CCustomListCtrl::setTextColor(COLORREF colour)
{
    m_textColour = colour;
    redraw();
}

bool CCustomListCtrl::setGridLines(bool on, bool dotted, bool redrawNow)
{
    // With LVS_EX_GRIDLINES in the extended style the call is refused and the grid settings stay
    // as they were.
    if ((m_extendedStyle & LVS_EX_GRIDLINES) != 0)
        return false;
    m_gridLines = on;
    m_gridDotted = dotted;
    if (redrawNow)
        redraw();
    return true;
}

void CCustomListCtrl::setGridLineColor(long colour, bool redrawNow)
{
    m_gridColour = colour;
    if (redrawNow)
        redraw();
}

void CCustomListCtrl::setBkColor(COLORREF colour)
{
    m_background = colour;
    // Flat scroll bars take the header background, and that falls back to the list's background
    // when it has no colour of its own.
    applyScrollBarColours();
    redraw();
}

COLORREF CCustomListCtrl::getBkColor() const { return m_background; }

COLORREF CCustomListCtrl::alternateColour() const
{
    // The colour is a signed long so that a negative value can mean none was given. The stripe is
    // then derived from the background, 3 percent darker with fractions cut off: a component of
    // 255 becomes 247 and one of 240 becomes 232.
    if (m_alternateColour >= 0)
        return static_cast<COLORREF>(m_alternateColour);
    const auto shade = [](int component) { return static_cast<int>(component * 0.97); };
    return RGB(shade(GetRValue(m_background)), shade(GetGValue(m_background)), shade(GetBValue(m_background)));
}

COLORREF CCustomListCtrl::gridColour() const
{
    return m_gridColour >= 0 ? static_cast<COLORREF>(m_gridColour) : GetSysColor(COLOR_GRAYTEXT);
}

COLORREF CCustomListCtrl::headerBackground() const
{
    return m_headerBackground >= 0 ? static_cast<COLORREF>(m_headerBackground) : m_background;
}

COLORREF CCustomListCtrl::cellBackground(int column, int row) const
{
    // A cell's own colour comes before a column range, a range before the alternate stripe, and
    // the stripe before the plain background.
    for (const CellColour& cell : m_cellColours) {
        if (cell.column == column && cell.row == row)
            return cell.colour;
    }
    // The last matching range wins: after a range for all columns and then one for 2 to 3, column
    // 2 has the second colour. eraseBackground searches the same way, and the two must agree or
    // the area below the rows would differ from the cells.
    const ColumnColour* range = nullptr;
    for (const ColumnColour& candidate : m_columnColours) {
        if (column >= candidate.first && (candidate.last < 0 || column <= candidate.last))
            range = &candidate;
    }
    if (range != nullptr)
        return range->colour;
    if (m_alternate && row % 2 == 1)
        return alternateColour();
    return m_background;
}

COLORREF CCustomListCtrl::cellTextColor(int column, int row) const
{
    for (const CellColour& cell : m_cellTextColours) {
        if (cell.column == column && cell.row == row)
            return cell.colour;
    }
    return m_textColour;
}

void CCustomListCtrl::setImageColumn(int column)
{
    if (std::find(m_imageColumns.begin(), m_imageColumns.end(), column) == m_imageColumns.end())
        m_imageColumns.push_back(column);
}

void CCustomListCtrl::setImageList(std::shared_ptr<const ImageList> normal, std::shared_ptr<const ImageList> small)
{
    m_normalImages = std::move(normal);
    m_smallImages = std::move(small);
    redraw();
}

void CCustomListCtrl::setRedraw(bool on)
{
    // Suspensions nest: two calls with off need two with on before painting resumes. A surplus on
    // is ignored, so the count cannot go negative. The full update at the end shows whatever
    // changed while painting was off.
    if (!on) {
        if (m_redrawSuspended++ == 0)
            viewport()->setUpdatesEnabled(false);
        return;
    }
    if (m_redrawSuspended == 0)
        return;
    if (--m_redrawSuspended == 0) {
        viewport()->setUpdatesEnabled(true);
        viewport()->update();
    }
}

void CCustomListCtrl::redraw()
{
    viewport()->update();
    m_header->viewport()->update();
}

bool CCustomListCtrl::getMissingText(std::string& /*text*/, int /*item*/, int /*flag*/) { return false; }

// ---- sorting ----

bool CCustomListCtrl::sortItems(CompareFunc compare, LPARAM data, int sortColumn, bool ascending)
{
    // The direction goes to the header mark alone; the order comes entirely from compare, which
    // must apply the direction itself. It is given the data values of two items and the caller's
    // data, not the texts.
    setSortIndicator(sortColumn, ascending);
    const auto& items = m_model->items();
    // Indices are sorted, not items: afterwards order holds, for each new position, the old index
    // of the item that goes there. The sort is stable, so items that compare equal keep their
    // order.
    std::vector<int> order(items.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return compare(items[static_cast<size_t>(a)].data, items[static_cast<size_t>(b)].data, data) < 0;
    });
    // Progress bars follow their items into the new order.
    std::vector<int> newIndex(order.size());
    // Inverts the order to find where each old item went. An order of 2, 0, 1 gives 1, 2, 0, so a
    // bar on item 2 moves to row 0.
    for (size_t position = 0; position < order.size(); ++position)
        newIndex[static_cast<size_t>(order[position])] = static_cast<int>(position);
    std::map<int, std::unique_ptr<ProgressEntry>> moved;
    for (auto& [item, entry] : m_progress) {
        entry->item = newIndex[static_cast<size_t>(item)];
        moved.emplace(entry->item, std::move(entry));
    }
    m_progress = std::move(moved);
    // The sort read the model's items through a reference, so they are moved only after it is
    // done.
    m_model->reorder(order);
    placeProgressBars();
    return true;
}

void CCustomListCtrl::setSortIndicator(int column, bool ascending)
{
    m_sortColumn = column;
    m_sortAscending = ascending;
    // The header shows the mark of the sort column only, in the direction given.
    m_header->setSortIndicatorShown(column >= 0);
    m_header->setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    m_header->viewport()->update();
}

// ---- flat look ----

void CCustomListCtrl::setFlatScrollBars(bool on)
{
    if (on == m_flat)
        return;
    m_flat = on;
    applyScrollBarColours();
    redraw();
}

void CCustomListCtrl::setHeaderColors(COLORREF text, COLORREF fill, COLORREF frame, long background, int rounding)
{
    m_headerText = text;
    m_headerFill = fill;
    m_headerFrame = frame;
    m_headerBackground = background;
    m_headerRounding = rounding;
    applyScrollBarColours();
    if (m_flat)
        redraw();
}

void CCustomListCtrl::applyScrollBarColours()
{
    // Flat scroll bars take the header background; regular ones keep the system look.
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        // Starting from the style's own palette each time is what brings the system look back when
        // the flat look is switched off.
        QPalette palette = bar->style()->standardPalette();
        if (m_flat) {
            palette.setColor(QPalette::Window, toQColor(headerBackground()));
            palette.setColor(QPalette::Button, toQColor(headerBackground()));
        }
        bar->setPalette(palette);
    }
}

// ---- progress cells ----

void CCustomListCtrl::setProgress(int item, int subItem, int lower, int upper, int heightPercent)
{
    if (item < 0 || item >= getItemCount())
        return;
    // An item has at most one bar; a new one replaces the old even in a different column.
    m_progress.erase(item);
    auto entry = std::make_unique<ProgressEntry>();
    entry->item = item;
    entry->subItem = subItem;
    entry->heightPercent = heightPercent;
    entry->bar = std::make_unique<QProgressBar>(viewport());
    entry->bar->setTextVisible(false);
    // The limits are cut to signed 16 bits, so they should lie between -32768 and 32767; 40000
    // would turn into -25536.
    entry->bar->setRange(static_cast<int16_t>(lower), static_cast<int16_t>(upper));
    entry->bar->setValue(static_cast<int16_t>(lower));
    placeProgressBar(*entry);
    // An empty range keeps the entry but leaves its bar invisible. The explicit call is also
    // needed because a child made after its parent is on screen starts out hidden.
    entry->bar->setVisible(lower < upper);
    m_progress[item] = std::move(entry);
}

void CCustomListCtrl::setProgressPos(int item, int position)
{
    const auto found = m_progress.find(item);
    if (found != m_progress.end())
        found->second->bar->setValue(position);
}

QProgressBar* CCustomListCtrl::progressBar(int item) const
{
    const auto found = m_progress.find(item);
    return found != m_progress.end() ? found->second->bar.get() : nullptr;
}

void CCustomListCtrl::placeProgressBar(ProgressEntry& entry) const
{
    Rect cell;
    // If the cell does not exist, the bar keeps its previous geometry.
    if (!getSubItemRect(entry.item, entry.subItem, LVIR_BOUNDS, cell))
        return;
    const int height = cell.height();
    // The bar is centred with equal margins. At 60 percent of a 17 pixel row, 10 pixels are
    // wanted, the margin is 3 and the bar ends up 11 high, as the odd pixel goes to the bar.
    const int margin = (height - entry.heightPercent * height / 100) / 2;
    entry.bar->setGeometry(QRect(cell.left, cell.top + margin, cell.width(), height - 2 * margin));
}

void CCustomListCtrl::placeProgressBars()
{
    for (auto& [item, entry] : m_progress)
        placeProgressBar(*entry);
}

void CCustomListCtrl::updateGeometries()
{
    // The base class settles the layout first; the bars are placed from its results.
    QTableView::updateGeometries();
    placeProgressBars();
}

void CCustomListCtrl::scrollContentsBy(int dx, int dy)
{
    // The base call comes first because the cell rectangles depend on the scroll offsets.
    QTableView::scrollContentsBy(dx, dy);
    placeProgressBars();
    // Views line up controls of their own with the columns; a sideways scroll moves those.
    if (dx != 0) {
        // Sent, not posted, so the parent has moved its controls before the scroll returns. The
        // message carries zeros in place of a size.
        if (Wnd* parent = parentWnd())
            sendMessage(parent->handle(), WM_SIZE, 0, 0);
    }
}

// ---- tool tips ----

std::optional<std::string> CCustomListCtrl::itemTipAt(const QPoint& point)
{
    int item = -1;
    int subItem = -1;
    Rect icon;
    // Only the icon area of the row under the pointer has a tip; elsewhere there is none, and
    // viewportEvent hides whatever is showing.
    if (!subItemHitTest(point, item, subItem) || !getItemRect(item, icon, LVIR_ICON) ||
        !icon.contains(point.x(), point.y()))
        return std::nullopt;
    std::string text;
    if (!getMissingText(text, item, 0))
        text = "Unknown";
    return text;
}

bool CCustomListCtrl::viewportEvent(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (const auto tip = itemTipAt(help->pos()))
            QToolTip::showText(help->globalPos(), QString::fromStdString(*tip), viewport());
        else
            QToolTip::hideText();
        // The event ends here even without a tip, so the base class does not look for one of its
        // own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

Wnd* CCustomListCtrl::parentWnd() const
{
    // The search starts at the parent because the list is a Wnd too. Plain widgets in between are
    // skipped, and the nearest Wnd is returned, or null.
    for (QWidget* ancestor = parentWidget(); ancestor != nullptr; ancestor = ancestor->parentWidget()) {
        if (auto* wnd = dynamic_cast<Wnd*>(ancestor))
            return wnd;
    }
    return nullptr;
}

// ---- painting ----

void CCustomListCtrl::paintEvent(QPaintEvent* /*event*/)
{
    Dc dc(viewport());
    // The whole viewport is painted, whatever part the event names. The background comes first
    // since it also fills the space below and beside the rows, which drawRow does not reach.
    eraseBackground(dc);
    const int count = getItemCount();
    const int viewportHeight = viewport()->height();
    for (int row = getTopIndex(); row < count; ++row) {
        Rect bounds;
        // Rows are in ascending positions, so the first one below the viewport ends the loop.
        if (!getSubItemRect(row, 0, LVIR_BOUNDS, bounds) || bounds.top >= viewportHeight)
            break;
        drawRow(dc, row, bounds);
    }
}

void CCustomListCtrl::eraseBackground(Dc& dc) const
{
    const int width = viewport()->width();
    const int height = viewport()->height();
    dc.fillSolidRect({0, 0, width, height}, m_background);

    const int count = getItemCount();
    const int top = count == 0 ? 0 : getTopIndex();
    // Sets the grid of row positions for stripes and lines. An empty list takes one imaginary row
    // of kRowHeight at the top, so the pattern shows without items too.
    Rect first{0, 0, width, kRowHeight};
    if (count > 0)
        getSubItemRect(top, 0, LVIR_BOUNDS, first);
    const int rowHeight = std::max(1, first.height());

    if (m_alternate) {
        // Counting goes on past the last item with the same odd-row rule as cellBackground, so the
        // stripes continue evenly below it.
        for (int row = top, y = first.top; y < height; ++row, y += rowHeight) {
            if (row % 2 == 1)
                dc.fillSolidRect({0, y, width, std::min(height, y + rowHeight)}, alternateColour());
        }
    }
    for (int column = 0; column < getColumnCount(); ++column) {
        const ColumnColour* range = nullptr;
        for (const ColumnColour& candidate : m_columnColours) {
            if (column >= candidate.first && (candidate.last < 0 || column <= candidate.last))
                range = &candidate;
        }
        if (range != nullptr) {
            const int left = columnViewportPosition(column);
            // Drawn after the stripes and over the full height, as a column colour outranks them.
            dc.fillSolidRect({left, 0, left + columnWidth(column), height}, range->colour);
        }
    }
    if (m_gridLines) {
        dc.selectPen(m_gridDotted ? PS_DOT : PS_SOLID, 1, gridColour());
        for (int column = 0; column < getColumnCount(); ++column) {
            const int left = columnViewportPosition(column);
            dc.moveTo(left, 0);
            dc.lineTo(left, height);
        }
        // Lines lie on the last pixel of each row, at 16, 33 and 50 for rows of 17 from the top,
        // which is where drawRow puts them as well.
        for (int y = first.top + rowHeight - 1; y < height; y += rowHeight) {
            dc.moveTo(0, y);
            dc.lineTo(width, y);
        }
    }
}

void CCustomListCtrl::drawRow(Dc& screen, int row, const Rect& bounds) const
{
    // The row is drawn off screen in one piece and copied, so it never flickers half-drawn.
    QImage image(bounds.width() + 1, bounds.height() + 1, QImage::Format_RGB32);
    image.fill(toQColor(m_background));
    {
        // The inner block ends the drawing on the image before the image is copied to the screen.
        Dc dc(&image);
        dc.selectFont(listFont());
        dc.setBkMode(TRANSPARENT);
        // Selected rows are highlighted only while the list has the focus. The current row is
        // marked regardless of focus, so without it a selected current row shows the button face
        // colour.
        const bool selected = isSelected(row) && hasFocus();
        const bool focused = currentIndex().isValid() && currentIndex().row() == row;
        const bool hot = row == m_hotItem && (m_extendedStyle & LVS_EX_TRACKSELECT) != 0;
        const int itemImage = getItemImage(row);

        for (int column = 0; column < getColumnCount(); ++column) {
            Rect cell;
            getSubItemRect(row, column, LVIR_BOUNDS, cell);
            // From viewport to image coordinates: the row's top left corner becomes 0, 0.
            cell = cell.offset(-bounds.left, -bounds.top);
            // The bounds of column 0 are the whole row and have to be cut back to the column, or
            // its fill and grid line would run across all the others.
            if (column == 0)
                cell.right = cell.left + columnWidth(0);
            if (cell.width() <= 0)
                continue;

            COLORREF background = cellBackground(column, row);
            COLORREF text = cellTextColor(column, row);
            // Selection and hot tracking override the colours of cells and columns; the
            // current-row mark replaces just the background and leaves the text colour.
            if (selected || hot) {
                background = GetSysColor(COLOR_HIGHLIGHT);
                text = GetSysColor(COLOR_HIGHLIGHTTEXT);
            } else if (focused) {
                background = GetSysColor(COLOR_BTNFACE);
            }
            dc.fillSolidRect(cell, background);
            if (isColumnHidden(column))
                continue;

            const int justify = getColumnFormat(column) & LVCFMT_JUSTIFYMASK;
            const bool isImageColumn =
                std::find(m_imageColumns.begin(), m_imageColumns.end(), column) != m_imageColumns.end();
            const ImageList* images = isImageColumn ? m_normalImages.get() : m_smallImages.get();
            // Owner data answers for every cell; stored items keep one image for the first and
            // the image columns and their own images for the other cells.
            const int cellImage = m_cellSource == nullptr && (isImageColumn || column == 0)
                                      ? itemImage
                                      : getSubItemImage(row, column);
            const bool drawsImage = images != nullptr && cellImage >= 0;
            Rect label;
            getSubItemRect(row, column, LVIR_LABEL, label);
            label = label.offset(-bounds.left, -bounds.top);
            if (drawsImage) {
                // An image wider than its cell has no free width and starts at the left edge. In a
                // cell 100 wide, a 16 pixel image starts 42 pixels in when centred, 84 when
                // right-aligned and 1 when left-aligned.
                const int freeWidth = std::max(0, cell.width() - images->imageSize().width());
                const int x = cell.left + (justify == LVCFMT_CENTER  ? freeWidth / 2
                                           : justify == LVCFMT_RIGHT ? freeWidth
                                                                     : 1);
                const int y = cell.top + std::max(0, (cell.height() - images->imageSize().height()) / 2);
                dc.fillSolidRect({x, y, x + images->imageSize().width(), y + images->imageSize().height()},
                                 background);
                images->draw(dc, cellImage, x, y);
                // The label rectangle allows for icons in column 0 and the image columns only;
                // other cells with an image of their own need the text moved past it here.
                label.left = std::max(label.left, x + images->imageSize().width());
            }

            const QString cellText =
                fitListText(dc, QString::fromStdString(getItemText(row, column)), label.width(), 4);
            // With TA_BOTTOM this is the lower edge of the text, not its baseline. It centres a
            // text height of 12: in a row of 17 the text ends 2 pixels above the bottom.
            const int baseline = label.bottom - (label.height() - 12) / 2;
            dc.setTextColor(text);
            if (justify == LVCFMT_CENTER) {
                dc.setTextAlign(TA_CENTER | TA_BOTTOM);
                dc.extTextOut((label.left + label.right) / 2, baseline, ETO_CLIPPED, label, cellText);
            } else if (justify == LVCFMT_RIGHT) {
                dc.setTextAlign(TA_RIGHT | TA_BOTTOM);
                dc.extTextOut(label.right - 4, baseline, ETO_CLIPPED, label, cellText);
            } else {
                dc.setTextAlign(TA_LEFT | TA_BOTTOM);
                dc.extTextOut(label.left + 4, baseline, ETO_CLIPPED, label, cellText);
            }

            // The lines come last so that neither the cell's fill nor its text covers them.
            if (m_gridLines) {
                dc.selectPen(m_gridDotted ? PS_DOT : PS_SOLID, 1, gridColour());
                dc.moveTo(cell.left, cell.bottom - 1);
                dc.lineTo(cell.right, cell.bottom - 1);
                dc.moveTo(cell.left, cell.top);
                dc.lineTo(cell.left, cell.bottom);
            }
        }
    }
    // The image is one pixel larger than the row each way, and that extra column and line are not
    // copied.
    screen.bitBlt(bounds.left, bounds.top, image.width() - 1, image.height() - 1, image, 0, 0);
}

} // namespace ui
