/*
 * Reads the label from the node at each request, so the node must outlive its item.
 */
#include "ui/views/CTreeItem.h"

#include "ui/views/CObjectTree.h"

CTreeItem::CTreeItem(CObjectTree& node, const QIcon& icon) : QTreeWidgetItem(kType), m_node(node), m_icon(icon) {}

QVariant CTreeItem::data(int column, int role) const
{
    if (column == 0 && (role == Qt::DisplayRole || role == Qt::EditRole))
        return QString::fromUtf8(m_node.m_strName.c_str());
    if (column == 0 && role == Qt::DecorationRole)
        return m_icon;
    // Other roles and columns keep the base class's storage.
    return QTreeWidgetItem::data(column, role);
}
