#include "ui/views/CPwrGrpListCtrlCache.h"

#include <algorithm>
#include <mutex>

#include "core/STLString.h"
#include "document/IPropertyAccess.h"
#include "document/IPwrGroupAccess.h"
#include "ui/platform/CVLMXUIToolbox.h"

CPwrGrpListCtrlCache::CPwrGrpListCtrlCache(IDeviceAccess* /*devices*/, IPropertyAccess* properties,
                                           IPwrGroupAccess* groups)
    : m_pProperties(properties), m_pGroups(groups)
{
}

CPwrGrpListCtrlCache::~CPwrGrpListCtrlCache() { clear(); }

bool CPwrGrpListCtrlCache::addRows(const IVector<PA>& groups)
{
    const std::lock_guard guard(m_lock);
    for (int32_t i = 0; i < groups.size(); ++i)
        if (m_rowOfGroup.count(groups[i].raw) != 0)
            return false;
    for (int32_t i = 0; i < groups.size(); ++i) {
        CListCtrlRow* row = CListCtrlCache::getRow(groups[i], true, nullptr);
        fillRow(*row);
        m_display.push_back(row);
        m_rowOfGroup[groups[i].raw] = row;
    }
    sortRows();
    return true;
}

bool CPwrGrpListCtrlCache::addRow(const PA& group)
{
    CSTLVector<PA> one;
    one.push_back(group);
    return addRows(one);
}

CListCtrlRow* CPwrGrpListCtrlCache::getRow(int32_t index)
{
    const std::lock_guard guard(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_display.size() ? m_display[static_cast<size_t>(index)]
                                                                          : nullptr;
}

CListCtrlRow* CPwrGrpListCtrlCache::getRowByAddress(const PA& group)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_rowOfGroup.find(group.raw);
    return found != m_rowOfGroup.end() ? found->second : nullptr;
}

bool CPwrGrpListCtrlCache::hasRow(const PA& group) { return getRowByAddress(group) != nullptr; }

int32_t CPwrGrpListCtrlCache::findRow(const PA& group)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_indexOfGroup.find(group.raw);
    return found != m_indexOfGroup.end() ? found->second : -1;
}

int32_t CPwrGrpListCtrlCache::getRowCount()
{
    const std::lock_guard guard(m_lock);
    return static_cast<int32_t>(m_display.size());
}

bool CPwrGrpListCtrlCache::refreshRow(const PA& group)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_rowOfGroup.find(group.raw);
    return found != m_rowOfGroup.end() && fillRow(*found->second);
}

bool CPwrGrpListCtrlCache::setCellPressed(int32_t index, int column, bool pressed)
{
    const std::lock_guard guard(m_lock);
    if (index < 0 || static_cast<size_t>(index) >= m_display.size() || (column != CELL_ON && column != CELL_OFF))
        return false;
    return m_display[static_cast<size_t>(index)]->setCell(column, "", pressed ? IMG_PRESSED : IMG_RELEASED);
}

void CPwrGrpListCtrlCache::setSortOrder(uint32_t key, bool ascending)
{
    const std::lock_guard guard(m_lock);
    if (key == m_sortKey && ascending == m_bAscending)
        return;
    m_sortKey = key;
    m_bAscending = ascending;
    sortRows();
}

void CPwrGrpListCtrlCache::clear()
{
    const std::lock_guard guard(m_lock);
    m_rowOfGroup.clear();
    m_indexOfGroup.clear();
    m_display.clear();
    clearRows();
}

bool CPwrGrpListCtrlCache::fillRow(CListCtrlRow& row)
{
    row.m_cells.resize(CELL_COUNT);
    CSTLString label;
    m_pProperties->getProperty(makePA(row.m_key, I_CANVAS_LABEL), label);
    bool changed = row.setCell(CELL_NAME, label.c_str(), IMG_GROUP);
    changed |= row.setCell(CELL_ON, "", IMG_RELEASED);
    changed |= row.setCell(CELL_OFF, "", IMG_RELEASED);
    row.m_bInConfig = true;
    return changed;
}

void CPwrGrpListCtrlCache::sortRows()
{
    // The system group leads, the subnet groups follow, then the user's groups.
    const auto rank = [this](const CListCtrlRow* row) {
        return m_pGroups->isSystemPwrGroup(row->m_key) ? 0 : m_pGroups->isSubnetPwrGroup(row->m_key) ? 1 : 2;
    };
    std::stable_sort(m_display.begin(), m_display.end(), [&](const CListCtrlRow* a, const CListCtrlRow* b) {
        const int rankA = rank(a);
        const int rankB = rank(b);
        if (rankA != rankB)
            return rankA < rankB;
        return compareRows(a, b) < 0;
    });
    m_indexOfGroup.clear();
    for (size_t i = 0; i < m_display.size(); ++i)
        m_indexOfGroup[m_display[i]->m_key.raw] = static_cast<int32_t>(i);
}

int CPwrGrpListCtrlCache::compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const
{
    if (a == b || m_sortKey != 0)
        return 0;
    const int result = CVLMXUIToolbox::cmpFn(a->m_cells[CELL_NAME].m_strText.c_str(), b->m_cells[CELL_NAME].m_strText.c_str());
    return m_bAscending ? result : -result;
}
