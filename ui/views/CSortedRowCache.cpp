#include "ui/views/CSortedRowCache.h"

#include <algorithm>
#include <mutex>

CSortedRowCache::~CSortedRowCache() = default;

bool CSortedRowCache::addRows(const IVector<PA>& nodes)
{
    const std::lock_guard guard(m_lock);
    for (int32_t i = 0; i < nodes.size(); ++i)
        if (m_rowOfNode.count(nodes[i].raw) != 0)
            return false;
    m_display.reserve(m_display.size() + static_cast<size_t>(nodes.size()));
    for (int32_t i = 0; i < nodes.size(); ++i) {
        const PA node = nodes[i];
        CListCtrlRow* row = CListCtrlCache::getRow(node, true, nullptr);
        fillRow(*row, node);
        m_display.push_back(row);
        m_rowOfNode[node.raw] = row;
    }
    sortRows();
    return true;
}

void CSortedRowCache::replaceRows(const IVector<PA>& nodes)
{
    const std::lock_guard guard(m_lock);
    m_display.clear();
    clearUnfiledRows();
    m_display.reserve(static_cast<size_t>(nodes.size()));
    // The places are noted again by the sort; until then they mark the nodes already shown.
    m_indexOfNode.clear();
    for (int32_t i = 0; i < nodes.size(); ++i) {
        const PA node = nodes[i];
        if (!m_indexOfNode.emplace(node.raw, 0).second)
            continue;
        CListCtrlRow*& filed = m_rowOfNode[node.raw];
        if (filed == nullptr)
            filed = CListCtrlCache::getRow(node, true, nullptr);
        fillRow(*filed, node);
        m_display.push_back(filed);
    }
    for (auto filed = m_rowOfNode.begin(); filed != m_rowOfNode.end();) {
        if (m_indexOfNode.count(filed->first) != 0) {
            ++filed;
            continue;
        }
        CListCtrlCache::removeRow(PA(filed->first));
        filed = m_rowOfNode.erase(filed);
    }
    sortRows();
}

CListCtrlRow* CSortedRowCache::getRow(int32_t index)
{
    const std::lock_guard guard(m_lock);
    return index >= 0 && static_cast<size_t>(index) < m_display.size() ? m_display[static_cast<size_t>(index)]
                                                                          : nullptr;
}

int32_t CSortedRowCache::getRowCount()
{
    const std::lock_guard guard(m_lock);
    return static_cast<int32_t>(m_display.size());
}

bool CSortedRowCache::hasRow(const PA& node)
{
    const std::lock_guard guard(m_lock);
    return m_rowOfNode.count(node.raw) != 0;
}

int32_t CSortedRowCache::findRow(const PA& node)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_indexOfNode.find(node.raw);
    return found != m_indexOfNode.end() ? found->second : -1;
}

void CSortedRowCache::setSortOrder(uint32_t key, bool ascending)
{
    const std::lock_guard guard(m_lock);
    if (key == m_sortKey && ascending == m_bAscending)
        return;
    m_sortKey = key;
    m_bAscending = ascending;
    sortRows();
}

void CSortedRowCache::clear()
{
    const std::lock_guard guard(m_lock);
    clearLocked();
}

void CSortedRowCache::clearLocked()
{
    m_rowOfNode.clear();
    m_indexOfNode.clear();
    m_display.clear();
    clearRows();
}

CListCtrlRow* CSortedRowCache::filedRow(const PA& node) const
{
    const auto found = m_rowOfNode.find(node.raw);
    return found != m_rowOfNode.end() ? found->second : nullptr;
}

void CSortedRowCache::sortRows()
{
    // A merge sort: a comparison of mixed rules need not form a strict weak order, and an
    // unguarded quick sort handed such a comparison may run past the rows.
    std::stable_sort(m_display.begin(), m_display.end(),
                     [this](const CListCtrlRow* a, const CListCtrlRow* b) { return compareRows(a, b) < 0; });
    m_indexOfNode.clear();
    for (size_t i = 0; i < m_display.size(); ++i) {
        const CListCtrlRow* row = m_display[i];
        if (m_rowOfNode.count(row->m_key.raw) != 0 && m_rowOfNode.at(row->m_key.raw) == row)
            m_indexOfNode.emplace(row->m_key.raw, static_cast<int32_t>(i));
    }
}
