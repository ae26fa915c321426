/*
 * Tells the user's choice of a row from the view's own selecting by two flags, since
 * currentRowChanged fires for both. select and clear hold m_selecting while they change the list,
 * so the handler ignores them; m_passingOn keeps row changes made during the callback from being
 * announced as new choices.
 */
#include "ui/views/ListRowSelection.h"

#include <QItemSelectionModel>

#include "ui/toolkit/CHarvikListCtrl.h"

ListRowSelection::ListRowSelection(ui::CHarvikListCtrl& list, std::function<void(int row)> chosen)
    : m_list(list), m_chosen(std::move(chosen))
{
    // The handler uses this object, so it must live as long as the list can signal.
    QObject::connect(m_list.selectionModel(), &QItemSelectionModel::currentRowChanged, &m_list,
                     [this](const QModelIndex& current) {
                         if (m_selecting || m_passingOn || !current.isValid())
                             return;
                         m_passingOn = true;
                         m_chosen(current.row());
                         m_passingOn = false;
                     });
}

bool ListRowSelection::select(int row)
{
    if (row < 0 || row >= m_list.getItemCount())
        return false;
    m_selecting = true;
    m_list.setHotItem(-1);
    m_list.clearSelection();
    m_list.scrollTo(m_list.model()->index(row, 0));
    m_list.setItemSelected(row, true);
    m_list.setCurrentIndex(m_list.model()->index(row, 0));
    m_list.setSelectionMark(row);
    m_selecting = false;
    return true;
}

void ListRowSelection::clear()
{
    m_selecting = true;
    m_list.setHotItem(-1);
    m_list.clearSelection();
    // No current row either: choosing the row that was current is a choice again.
    m_list.selectionModel()->clearCurrentIndex();
    m_list.setSelectionMark(-1);
    m_selecting = false;
}

bool ListRowSelection::marked(int& row) const
{
    // The mark is checked against the present row count, as rows may have gone since it was set.
    row = -1;
    m_list.getSelectionMark(row);
    return row >= 0 && row < m_list.getItemCount();
}
