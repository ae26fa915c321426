#pragma once
// The rows of a list that the user sorts: the rows filed by address, the order in which they
// are shown, and each filed row's place in that order, kept under the cache's own lock. The
// poll thread only ever tries the lock (tryLock), so that it never waits for the
// user-interface thread.
//
// A derived cache fills the cells of a filed row and says which of two rows comes first in the
// chosen order; it may also show rows that no address files, which are found by place only.
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "core/GenericMutex.h"
#include "core/IVector.h"
#include "ui/views/CListCtrlCache.h"

class CSortedRowCache : public CListCtrlCache {
public:
    explicit CSortedRowCache(uint32_t sortKey) : m_sortKey(sortKey) {}
    ~CSortedRowCache() override;

    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    // True when entered; never waits.
    bool tryLock() { return m_lock.try_lock(); }

    // One filled row per address, then re-sorted; false, and nothing added, when any of them
    // has a row already.
    bool addRows(const IVector<PA>& nodes);
    // The rows of these nodes and of no other, re-sorted. A node's row filed already is filled
    // again in place, its cells keeping their storage; rows of nodes not given are deleted, and
    // so are the rows no address files.
    void replaceRows(const IVector<PA>& nodes);
    using CListCtrlCache::getRow;
    // The row shown at the index; null past the end.
    CListCtrlRow* getRow(int32_t index);
    int32_t getRowCount();
    // Whether the address has a row.
    bool hasRow(const PA& node);
    int32_t findRow(const PA& node) override;

    // Re-sorts only when the key or the direction changed.
    void setSortOrder(uint32_t key, bool ascending);
    uint32_t getSortKey() const { return m_sortKey; }
    bool isAscending() const { return m_bAscending; }

    // Deletes every row.
    void clear();

protected:
    // Fills the cells of the node's row; true when any cell changed.
    virtual bool fillRow(CListCtrlRow& row, const PA& node) = 0;
    // Below 0 when a is shown before b, above 0 when after, in the chosen key and direction.
    virtual int compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const = 0;
    // What clear() deletes, with the lock held; a derived cache adds its own rows.
    virtual void clearLocked();
    // Deletes the shown rows that no address files, with the lock held and after they have
    // left the shown order.
    virtual void clearUnfiledRows() {}

    // The rest run with the lock held.
    CListCtrlRow* filedRow(const PA& node) const;
    std::vector<CListCtrlRow*>& shownRows() { return m_display; }
    // Orders the shown rows and notes the places of the filed ones.
    void sortRows();

    CGenericMutex m_lock;

private:
    std::vector<CListCtrlRow*> m_display;
    std::unordered_map<uint32_t, CListCtrlRow*> m_rowOfNode;
    std::unordered_map<uint32_t, int32_t> m_indexOfNode;
    uint32_t m_sortKey;
    bool m_bAscending = true;
};
