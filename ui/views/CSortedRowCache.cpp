#include "ui/views/CSortedRowCache.h"

#include <algorithm>
#include <mutex>

namespace {

// The place of a node's entry that is being worked out.
constexpr int32_t kNotShown = -1;

} // namespace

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
    const auto count = static_cast<size_t>(nodes.size());
    m_display.reserve(count);
    m_rowOfNode.reserve(count);
    m_indexOfNode.reserve(count);
    // The places are noted again by the sort; until then they mark the nodes already shown.
    // The entries are written over rather than made again (see sortRows()).
    for (auto& entry : m_indexOfNode)
        entry.second = kNotShown;
    for (int32_t i = 0; i < nodes.size(); ++i) {
        const PA node = nodes[i];
        int32_t& place = m_indexOfNode.try_emplace(node.raw, kNotShown).first->second;
        if (place != kNotShown)
            continue;
        place = 0;
        CListCtrlRow*& filed = m_rowOfNode[node.raw];
        if (filed == nullptr)
            filed = CListCtrlCache::getRow(node, true, nullptr);
        fillRow(*filed, node);
        m_display.push_back(filed);
    }
    for (auto filed = m_rowOfNode.begin(); filed != m_rowOfNode.end();) {
        const auto shown = m_indexOfNode.find(filed->first);
        if (shown != m_indexOfNode.end() && shown->second != kNotShown) {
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
    // The places are written over the entries already there (a list of tens of thousands of
    // rows would otherwise let go of an entry and make it again for every row); a node no
    // longer shown loses its entry, and a row shown twice keeps its first place.
    for (auto& entry : m_indexOfNode)
        entry.second = kNotShown;
    for (size_t i = 0; i < m_display.size(); ++i) {
        const CListCtrlRow* row = m_display[i];
        const auto filed = m_rowOfNode.find(row->m_key.raw);
        if (filed == m_rowOfNode.end() || filed->second != row)
            continue;
        const auto [entry, added] = m_indexOfNode.try_emplace(row->m_key.raw, static_cast<int32_t>(i));
        if (!added && entry->second == kNotShown)
            entry->second = static_cast<int32_t>(i);
    }
    std::erase_if(m_indexOfNode, [](const auto& entry) { return entry.second == kNotShown; });
}
