#pragma once
// The items and columns of a CCustomListCtrl: per item the texts of its columns, an image and
// the item data that sorting compares; per column a heading and a justification. The view
// shows the counts; the list paints the rows itself.
#include <map>
#include <string>
#include <vector>

#include <QAbstractTableModel>

#include "ui/platform/messages.h"

namespace ui {

class CustomListModel : public QAbstractTableModel {
public:
    struct Item {
        std::vector<std::string> texts;  // one per column
        int image = -1;
        std::map<int, int> subItemImages;  // column (from 1) -> small image
        LPARAM data = 0;
    };
    struct Column {
        std::string heading;
        int format = 0;
    };

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Each returns the new index, or -1 when the index lies beyond the end (an index past the
    // end appends, as the list control does).
    int insertItem(int item, Item value);
    int insertColumn(int column, Column value);
    bool removeItem(int item);
    bool removeColumnAt(int column);
    void removeAllItems();
    // Puts the items in the given order (order[i] is the old index of new item i).
    void reorder(const std::vector<int>& order);

    // Owner data: the model keeps no items, only their number; the list's owner answers for the
    // cells. Setting a count enters that mode for good.
    void setOwnerDataCount(int count);
    bool isOwnerData() const { return m_ownerData; }

    const std::vector<Item>& items() const { return m_items; }
    Item* item(int index);
    const Item* item(int index) const;
    const Column* column(int index) const;
    bool setItemText(int index, int column, const std::string& text);
    bool setHeading(int column, const std::string& text);

private:
    std::vector<Item> m_items;
    std::vector<Column> m_columns;
    bool m_ownerData = false;
    int m_ownerDataCount = 0;
};

} // namespace ui
