/*
 * Extends the base list with in-place editing, hit tests that reach past the last row and a
 * selection mark of its own. beginEdit keeps the row, the column and the old text and opens one
 * box; the messages that end or cancel the edit come in through onMessage, and both ways out pass
 * through closeEditBox. endEdit relies on what beginEdit stored. The marking clicks use rowFromY
 * and columnFromX and leave their results in the selection mark and m_hitColumn.
 */
#include "ui/toolkit/CHarvikListCtrl.h"

#include <algorithm>

#include <QMouseEvent>

#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CAdvHeaderCtrl.h"
#include "ui/toolkit/CDynEditBox.h"

namespace ui {

namespace {

constexpr int kEmptyRowHeight = 17;
constexpr int kMinimumVirtualRows = 15;
constexpr size_t kMaxHeadingBytes = 1999;

} // namespace

CHarvikListCtrl::CHarvikListCtrl(QWidget* parent) : CCustomListCtrl(parent) {}

CHarvikListCtrl::~CHarvikListCtrl()
{
    if (m_editBox)
        m_editBox->dismiss();
}

int CHarvikListCtrl::insertColumn(int column, const std::string& heading, int format, int width, int subItem,
                                  bool addTip, const char* tip)
{
    if (column > m_highestColumn) {
        m_highestColumn = column;
        return CCustomListCtrl::insertColumn(column, heading, format, width, subItem, addTip, tip);
    }
    // Views insert their columns again when they are shown again; those already there stay.
    const std::vector<int> order = getColumnOrderArray();
    if (std::find(order.begin(), order.end(), column) != order.end())
        return column;
    return CCustomListCtrl::insertColumn(column, heading, format, width, subItem, addTip, tip);
}

bool CHarvikListCtrl::getMissingText(std::string& text, int /*item*/, int flag)
{
    if (flag != 0)
        return false;
    text = "???";
    return true;
}

void CHarvikListCtrl::setSelectionMark(int row)
{
    // The row is stored even if the control does not take it, as may happen with a row below the
    // last item from rowFromY; getSelectionMark then gives the stored row and returns false.
    m_storedMark = row;
    setControlSelectionMark(row);
}

void CHarvikListCtrl::updateWorkAreas() {}

bool CHarvikListCtrl::getSelectionMark(int& row) const
{
    const int mark = getControlSelectionMark();
    if (mark != -1) {
        row = mark;
        return true;
    }
    row = m_storedMark;
    return false;
}

// ---- in-place editing ----

void CHarvikListCtrl::beginEdit(int row, int column)
{
    if (m_editing || row >= getItemCount() || column < 0 || column >= getColumnCount())
        return;
    if (row != kHeadingRow && row < 0)
        return;
    m_editRow = row;
    m_editColumn = column;

    QRect box;
    QWidget* boxParent = nullptr;
    if (row == kHeadingRow) {
        if (!getColumnText(column, m_editText))
            return;
        // The heading's own span; an empty list has no row 0 to measure it by.
        const int left = columnViewportPosition(column);
        box = QRect(QPoint(left, 1), QPoint(left + columnWidth(column), 18));
        boxParent = advHeader();
        advHeader()->setFocus();
    } else {
        m_editText = getItemText(row, column);
        Rect label;
        Rect icon;
        getSubItemRect(row, column, LVIR_LABEL, label);
        getSubItemRect(row, column, LVIR_ICON, icon);
        // The inset is larger when icon and label start at the same x: with both at 100 the box
        // starts at 106, while with the icon at 84 and the label at 100 it starts at 102.
        label.left += label.left == icon.left ? 6 : 2;
        label.top += 2;
        label.bottom -= 1;
        box = label.toQRect();
        boxParent = viewport();
    }
    m_editBox = std::make_unique<CDynEditBox>(QString::fromStdString(m_editText), handle(), kEditBoxId, boxParent);
    m_editBox->setGeometry(box);
    m_editBox->show();
    m_editBox->setFocus();
    // Set only when the box is up; until then onMessage drops end and cancel messages, and a
    // return above leaves no edit under way.
    m_editing = true;
}

void CHarvikListCtrl::closeEditBox()
{
    if (m_editBox) {
        // Dismissed before hide, which takes the focus away from the box.
        m_editBox->dismiss();
        m_editBox->hide();
        // The box may still be on the call stack of a focus change; it goes when that is over.
        m_editBox.release()->deleteLater();
    }
    m_editing = false;
}

void CHarvikListCtrl::endEdit()
{
    // Read before the box is given up. Without a box the old text is taken, which counts as
    // unchanged and posts nothing.
    const std::string text = m_editBox ? m_editBox->text().toStdString() : m_editText;
    closeEditBox();
    if (text == m_editText || text.empty())
        return;
    m_editText = text;
    Wnd* parent = parentWnd();
    if (m_editRow != kHeadingRow) {
        // The text is set before the message is posted, so the parent finds the new text in the
        // cell. The message carries the row and the column.
        setItemText(m_editRow, m_editColumn, text);
        if (parent != nullptr)
            postMessage(parent->handle(), WM_APP_CELL_EDITED, static_cast<WPARAM>(m_editRow), m_editColumn);
        return;
    }
    std::string heading = text.substr(0, kMaxHeadingBytes);
    // The first column names the rows themselves; renaming it concerns no one else.
    if (parent != nullptr && m_editColumn != 0)
        postMessage(parent->handle(), WM_APP_HEADER_EDITED, 0, m_editColumn);
    setColumnText(m_editColumn, heading);
}

void CHarvikListCtrl::cancelEdit() { closeEditBox(); }

LRESULT CHarvikListCtrl::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_APP_EDIT_END:
        // Once an edit is closed, a further message from it is swallowed here, so an edit ends
        // once.
        if (m_editing)
            endEdit();
        return 0;
    case WM_APP_EDIT_CANCEL:
        if (m_editing)
            cancelEdit();
        return 0;
    default:
        return CCustomListCtrl::onMessage(message, wParam, lParam);
    }
}

// ---- hit tests and clicks ----

bool CHarvikListCtrl::columnFromX(int& column, int x)
{
    // Scrolling moves the first column to the left: with an offset of 20 and widths of 50 and 80,
    // the columns span -20 to 29 and 30 to 109, so x = 30 hits column 1. On a miss m_hitColumn
    // becomes -1 too.
    int left = -horizontalOffset();
    column = -1;
    for (int index = 0; index < getColumnCount(); ++index) {
        const int width = getColumnWidth(index);
        if (x >= left && x < left + width) {
            column = index;
            break;
        }
        left += width;
    }
    m_hitColumn = column;
    return column >= 0;
}

bool CHarvikListCtrl::rowFromY(int& row, int /*x*/, int y) const
{
    const int count = getItemCount();
    int lastBottom = 0;
    int rowHeight = kEmptyRowHeight;
    for (int index = getTopIndex(); index < count; ++index) {
        Rect bounds;
        if (!getSubItemRect(index, 0, LVIR_BOUNDS, bounds))
            return false;
        if (bounds.bottom > y) {
            row = index;
            return true;
        }
        lastBottom = bounds.bottom;
        rowHeight = bounds.height();
    }
    // Below the last row the rows go on as if the list continued, so that a click there still
    // names a place to insert at; far below, nothing.
    const int virtualRow = count + (y - lastBottom) / std::max(1, rowHeight);
    // With 10 rows ending at 170, a height of 17 and y = 200, the row is 10 + 30 / 17 = 11. The
    // limit is then 30; for an empty list it is 15, with rows taken as 17 high. On false the
    // caller's row is left as it was.
    if (virtualRow >= std::max(kMinimumVirtualRows, 3 * count))
        return false;
    row = virtualRow;
    return true;
}

void CHarvikListCtrl::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        onLeftButtonDown(event);
    else if (event->button() == Qt::RightButton)
        onRightButtonDown(event);
    else
        CCustomListCtrl::mousePressEvent(event);
}

void CHarvikListCtrl::onLeftButtonDown(QMouseEvent* event) { CCustomListCtrl::mousePressEvent(event); }

void CHarvikListCtrl::onRightButtonDown(QMouseEvent* event) { CCustomListCtrl::mousePressEvent(event); }

void CHarvikListCtrl::markingLeftClick(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    int row = -1;
    if (rowFromY(row, point.x(), point.y())) {
        setSelectionMark(row);
        int column = -1;
        columnFromX(column, point.x());
    } else {
        setSelectionMark(-1);
    }
    CCustomListCtrl::mousePressEvent(event);
}

void CHarvikListCtrl::markingRightClick(QMouseEvent* event)
{
    const QPoint point = event->position().toPoint();
    int row = -1;
    // Worked out before markingLeftClick hands the event to the base class, which may change the
    // mark. If the control's mark is not at this row afterwards, it is cleared, and the stored one
    // with it.
    if (!rowFromY(row, point.x(), point.y()))
        row = -1;
    markingLeftClick(event);
    if (getControlSelectionMark() != row)
        setSelectionMark(-1);
}

} // namespace ui
