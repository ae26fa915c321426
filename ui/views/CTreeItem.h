#pragma once
// An item of the configuration tree's control. It keeps nothing of its own to show: its text is
// the name of the node it stands for and its picture one of the view's shared icons, so that a
// large tree keeps every name once and its items stay small.
#include <QIcon>
#include <QTreeWidgetItem>

class CObjectTree;

class CTreeItem : public QTreeWidgetItem {
public:
    static constexpr int kType = QTreeWidgetItem::UserType + 1;

    CTreeItem(CObjectTree& node, const QIcon& icon);

    CObjectTree& node() const { return m_node; }
    QVariant data(int column, int role) const override;
    // Tells the control that the node's name or picture changed, so that it shows the new ones.
    void shownChanged(const QIcon& icon)
    {
        m_icon = icon;
        emitDataChanged();
    }

private:
    CObjectTree& m_node;
    QIcon m_icon;
};
