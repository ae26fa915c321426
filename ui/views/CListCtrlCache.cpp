/*
 * Keeps the map that owns the rows and the vector that orders them in step: removals clear both,
 * while a new row enters only the map until its address is placed.
 */
#include "ui/views/CListCtrlCache.h"

bool CListCtrlRow::setCell(int column, const char* text, int32_t image)
{
    // The column must not be negative. Setting column 4 of an empty row makes five cells.
    if (column >= m_cells.size())
        m_cells.resize(column + 1);
    return m_cells[column].set(text, image);
}

bool CListCtrlRow::getCell(int column, std::string& text, int& image) const
{
    if (column < 0 || column >= m_cells.size())
        return false;
    text = m_cells[column].m_strText.c_str();
    image = m_cells[column].m_nImage;
    return true;
}

CListCtrlCache::~CListCtrlCache() { clearRows(); }

int32_t CListCtrlCache::findRow(const PA& address)
{
    for (int32_t i = 0; i < size(); ++i)
        if (get(i) == address)
            return i;
    return -1;
}

CListCtrlRow* CListCtrlCache::getRow(const PA& address, bool create, bool* created)
{
    if (created != nullptr)
        *created = false;
    const auto found = m_rows.find(address.raw);
    if (found != m_rows.end())
        return found->second.get();
    if (!create)
        return nullptr;
    // The map owns the row, so the pointer given out is good only until the row is removed.
    CListCtrlRow* row = m_rows.emplace(address.raw, std::make_unique<CListCtrlRow>(address)).first->second.get();
    if (created != nullptr)
        *created = true;
    return row;
}

void CListCtrlCache::removeRow(const PA& address)
{
    m_rows.erase(address.raw);
    // The qualified call keeps to the plain search even where a derived cache overrides findRow.
    const int32_t position = CListCtrlCache::findRow(address);
    if (position >= 0)
        erase(position);
}

void CListCtrlCache::eraseAt(int32_t position)
{
    if (position < 0 || position >= size())
        return;
    // The row goes first, while the position still yields its address.
    m_rows.erase(get(position).raw);
    erase(position);
}

void CListCtrlCache::clearRows()
{
    resize(0);
    m_rows.clear();
}
