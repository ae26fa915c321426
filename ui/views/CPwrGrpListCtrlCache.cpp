/*
 * Fills and orders the rows of the power-group list, each with a name cell and two button cells
 * that show pictures without text. refreshRow rereads a row through fillRow and setCellPressed
 * swaps a button's picture, both under m_lock; compareRows supplies the order.
 */
#include "ui/views/CPwrGrpListCtrlCache.h"

#include <mutex>

#include "core/STLString.h"
#include "document/IPropertyAccess.h"
#include "document/IPwrGroupAccess.h"
#include "ui/platform/CVLMXUIToolbox.h"

CPwrGrpListCtrlCache::CPwrGrpListCtrlCache(IDeviceAccess* /*devices*/, IPropertyAccess* properties,
                                           IPwrGroupAccess* groups)
    : CSortedRowCache(0), m_pProperties(properties), m_pGroups(groups)
{
}

CPwrGrpListCtrlCache::~CPwrGrpListCtrlCache() { clear(); }

bool CPwrGrpListCtrlCache::refreshRow(const PA& group)
{
    const std::lock_guard guard(m_lock);
    CListCtrlRow* row = filedRow(group);
    // False means either that the group has no row or that no cell changed.
    return row != nullptr && fillRow(*row, group);
}

bool CPwrGrpListCtrlCache::setCellPressed(int32_t index, int column, bool pressed)
{
    const std::lock_guard guard(m_lock);
    CListCtrlRow* row = getRow(index);
    if (row == nullptr || (column != CELL_ON && column != CELL_OFF))
        return false;
    return row->setCell(column, "", pressed ? IMG_PRESSED : IMG_RELEASED);
}

bool CPwrGrpListCtrlCache::fillRow(CListCtrlRow& row, const PA& group)
{
    row.m_cells.resize(CELL_COUNT);
    CSTLString label;
    m_pProperties->getProperty(makePA(group, I_CANVAS_LABEL), label);
    bool changed = row.setCell(CELL_NAME, label.c_str(), IMG_GROUP);
    // Filling also releases both buttons, so a refresh during a press drops the pressed picture.
    changed |= row.setCell(CELL_ON, "", IMG_RELEASED);
    changed |= row.setCell(CELL_OFF, "", IMG_RELEASED);
    row.m_bInConfig = true;
    return changed;
}

int CPwrGrpListCtrlCache::compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const
{
    // The system group leads, the subnet groups follow, then the user's groups, whatever the
    // direction; within each run the names in the chosen direction.
    const auto rank = [this](const CListCtrlRow* row) {
        return m_pGroups->isSystemPwrGroup(row->m_key) ? 0 : m_pGroups->isSubnetPwrGroup(row->m_key) ? 1 : 2;
    };
    // The system group against a user's group gives 0 - 2 = -2 and leads even when descending,
    // because this returns before the direction is applied.
    if (const int byRank = rank(a) - rank(b); byRank != 0)
        return byRank;
    // Under a sort key other than 0, rows of the same rank compare equal.
    if (a == b || getSortKey() != 0)
        return 0;
    const int result = CVLMXUIToolbox::cmpFn(a->m_cells[CELL_NAME].m_strText.c_str(), b->m_cells[CELL_NAME].m_strText.c_str());
    return isAscending() ? result : -result;
}
