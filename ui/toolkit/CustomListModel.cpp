/*
 * Keeps items and columns in two vectors and wraps each structural change in the matching Qt begin
 * and end calls, so attached views learn of it in step. Each stored item holds one text per
 * column: insertItem, insertColumn and removeColumnAt keep that true, and setItemText relies on it
 * when it indexes by column. setOwnerDataCount empties the items and lets rowCount answer from a
 * stored number instead.
 */
#include "ui/toolkit/CustomListModel.h"

#include <algorithm>

namespace ui {

int CustomListModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a flat table have no children, so the count below
    // one is 0.
    if (parent.isValid())
        return 0;
    return m_ownerData ? m_ownerDataCount : static_cast<int>(m_items.size());
}

int CustomListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

QVariant CustomListModel::data(const QModelIndex& index, int role) const
{
    // The list paints itself; the text still serves accessibility and keyboard search.
    if (role != Qt::DisplayRole || !index.isValid())
        return {};
    // In owner-data mode no item is stored, so the lookup gives null and the cell has no text
    // here.
    const Item* entry = item(index.row());
    if (entry == nullptr || index.column() >= static_cast<int>(entry->texts.size()))
        return {};
    return QString::fromStdString(entry->texts[static_cast<size_t>(index.column())]);
}

QVariant CustomListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    const Column* entry = column(section);
    return entry != nullptr ? QVariant(QString::fromStdString(entry->heading)) : QVariant();
}

int CustomListModel::insertItem(int index, Item value)
{
    if (index < 0)
        return -1;
    // An index past the end appends: with 3 items, index 9 becomes 3, and 3 is what the caller
    // gets back.
    index = std::min(index, static_cast<int>(m_items.size()));
    // Pads missing texts with empty ones and drops surplus ones, whatever length the caller
    // passed.
    value.texts.resize(m_columns.size());
    beginInsertRows({}, index, index);
    m_items.insert(m_items.begin() + index, std::move(value));
    endInsertRows();
    return index;
}

int CustomListModel::insertColumn(int index, Column value)
{
    if (index < 0)
        return -1;
    index = std::min(index, static_cast<int>(m_columns.size()));
    beginInsertColumns({}, index, index);
    m_columns.insert(m_columns.begin() + index, std::move(value));
    for (Item& entry : m_items)
        entry.texts.insert(entry.texts.begin() + index, std::string());
    endInsertColumns();
    return index;
}

bool CustomListModel::removeItem(int index)
{
    if (item(index) == nullptr)
        return false;
    beginRemoveRows({}, index, index);
    m_items.erase(m_items.begin() + index);
    endRemoveRows();
    return true;
}

bool CustomListModel::removeColumnAt(int index)
{
    if (column(index) == nullptr)
        return false;
    beginRemoveColumns({}, index, index);
    m_columns.erase(m_columns.begin() + index);
    for (Item& entry : m_items)
        entry.texts.erase(entry.texts.begin() + index);
    endRemoveColumns();
    return true;
}

void CustomListModel::removeAllItems()
{
    beginResetModel();
    m_items.clear();
    m_ownerDataCount = 0;
    endResetModel();
}

void CustomListModel::setOwnerDataCount(int count)
{
    // Mode and count change inside one reset, so views fetch everything again; a negative count is
    // stored as 0.
    beginResetModel();
    m_ownerData = true;
    m_items.clear();
    m_ownerDataCount = std::max(0, count);
    endResetModel();
}

// The order must name each old index exactly once: items are moved out, so one left out is lost
// and one named twice is moved from twice. With items A, B, C the order 2, 0, 1 gives C, A, B.
void CustomListModel::reorder(const std::vector<int>& order)
{
    Q_EMIT layoutAboutToBeChanged();
    std::vector<Item> sorted;
    sorted.reserve(m_items.size());
    for (int old : order)
        sorted.push_back(std::move(m_items[static_cast<size_t>(old)]));
    m_items = std::move(sorted);
    Q_EMIT layoutChanged();
}

// The pointer leads into the vector, so it must not be kept across an insertion, removal or
// reordering of items.
CustomListModel::Item* CustomListModel::item(int index)
{
    return index >= 0 && index < static_cast<int>(m_items.size()) ? &m_items[static_cast<size_t>(index)] : nullptr;
}

const CustomListModel::Item* CustomListModel::item(int index) const
{
    return const_cast<CustomListModel*>(this)->item(index);
}

const CustomListModel::Column* CustomListModel::column(int index) const
{
    return index >= 0 && index < static_cast<int>(m_columns.size()) ? &m_columns[static_cast<size_t>(index)]
                                                                      : nullptr;
}

bool CustomListModel::setItemText(int index, int columnIndex, const std::string& text)
{
    Item* entry = item(index);
    if (entry == nullptr || column(columnIndex) == nullptr)
        return false;
    entry->texts[static_cast<size_t>(columnIndex)] = text;
    const QModelIndex cell = this->index(index, columnIndex);
    Q_EMIT dataChanged(cell, cell);
    return true;
}

bool CustomListModel::setHeading(int columnIndex, const std::string& text)
{
    if (column(columnIndex) == nullptr)
        return false;
    m_columns[static_cast<size_t>(columnIndex)].heading = text;
    Q_EMIT headerDataChanged(Qt::Horizontal, columnIndex, columnIndex);
    return true;
}

} // namespace ui
