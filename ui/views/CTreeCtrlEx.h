#pragma once
// The configuration tree's control: a one-column tree of items with 16 x 16 pictures, each item
// standing for its CObjectTree node (CTreeItem). Beyond the tree widget it hit-tests the expand buttons, marks
// a drop target, scrolls one line at a time and tells its first visible item, which the drag
// and drop of the tree view needs. (Qt paints widgets double-buffered already, so the control
// never flickers while it is refilled.)
#include <QTreeWidget>

class CObjectTree;

class CTreeCtrlEx : public QTreeWidget {
public:
    explicit CTreeCtrlEx(QWidget* parent = nullptr);

    // The node an item stands for; null for none.
    static CObjectTree* nodeOf(const QTreeWidgetItem* item);

    // The item at a point of the item area; onButton tells whether the point lies on its
    // expand button (left of the picture), which a branch shows also before its items are made.
    QTreeWidgetItem* hitTest(const QPoint& point, bool* onButton = nullptr) const;

    void setDropHighlight(QTreeWidgetItem* item);
    QTreeWidgetItem* dropHighlight() const { return m_dropHighlight; }

    QTreeWidgetItem* firstVisibleItem() const;
    // Scrolls by one item; false when it was at the end already.
    bool scrollOneLine(bool up);

    void setBackgroundColour(const QColor& colour);

protected:
    void drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    QTreeWidgetItem* m_dropHighlight = nullptr;
};
