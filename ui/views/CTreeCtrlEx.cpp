/*
 * Answers the tree view's drag and drop in widget terms: a point becomes an item, a step becomes a
 * scroll bar value, and the drop target becomes a row painted as selected. That target is a bare
 * pointer which setDropHighlight stores and drawRow compares, so it must be reset before its item
 * is deleted, as CTreeView::clearControl does.
 */
#include "ui/views/CTreeCtrlEx.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>

#include "ui/views/CTreeItem.h"

CTreeCtrlEx::CTreeCtrlEx(QWidget* parent) : QTreeWidget(parent)
{
    setColumnCount(1);
    setHeaderHidden(true);
    setIconSize(QSize(16, 16));
    setUniformRowHeights(true);
    // The scroll bar then counts items, not pixels, which the step of 1 in scrollOneLine relies
    // on.
    setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Labels are edited by the view's own box, on its rules, never by the widget's triggers.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setExpandsOnDoubleClick(true);
    setAutoScroll(false);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
}

CObjectTree* CTreeCtrlEx::nodeOf(const QTreeWidgetItem* item)
{
    // The type check is what makes the cast below valid.
    if (item == nullptr || item->type() != CTreeItem::kType)
        return nullptr;
    return &static_cast<const CTreeItem*>(item)->node();
}

QTreeWidgetItem* CTreeCtrlEx::hitTest(const QPoint& point, bool* onButton) const
{
    QTreeWidgetItem* item = itemAt(point);
    if (onButton != nullptr) {
        *onButton = false;
        const bool branch = item != nullptr && (item->childCount() > 0 ||
                                                item->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator);
        if (branch) {
            // With an indentation of 20 and a row starting at 40, x from 20 to 39 is the button.
            const QRect row = visualItemRect(item);
            // The button lies in the indentation just left of the item's own rectangle.
            *onButton = point.x() < row.left() && point.x() >= row.left() - indentation();
        }
    }
    return item;
}

void CTreeCtrlEx::setDropHighlight(QTreeWidgetItem* item)
{
    if (item == m_dropHighlight)
        return;
    m_dropHighlight = item;
    viewport()->update();
}

QTreeWidgetItem* CTreeCtrlEx::firstVisibleItem() const
{
    return itemAt(QPoint(viewport()->width() / 2, 1));
}

bool CTreeCtrlEx::scrollOneLine(bool up)
{
    QScrollBar* bar = verticalScrollBar();
    const int before = bar->value();
    bar->setValue(before + (up ? -1 : 1));
    // The bar clamps its value to its range, so an unchanged value means the end was reached.
    return bar->value() != before;
}

void CTreeCtrlEx::setBackgroundColour(const QColor& colour)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Base, colour);
    setPalette(colours);
}

void CTreeCtrlEx::drawRow(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    if (m_dropHighlight != nullptr && itemFromIndex(index) == m_dropHighlight) {
        // Only this copy is marked; the widget's real selection stays as it is.
        QStyleOptionViewItem highlighted(option);
        highlighted.state |= QStyle::State_Selected;
        QTreeWidget::drawRow(painter, highlighted, index);
        return;
    }
    QTreeWidget::drawRow(painter, option, index);
}
