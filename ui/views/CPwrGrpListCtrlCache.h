#pragma once
// The rows of the power-group list: one per power group with three cells (name, "On", "Off"),
// the system power group first, then the subnet power groups, then the user's groups, each run
// in the chosen order. Every operation runs under the cache's own lock; the list's rebuild only
// tries it (tryLock) and comes back later when it is busy.
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "core/GenericMutex.h"
#include "core/IVector.h"
#include "ui/views/CListCtrlCache.h"

class IDeviceAccess;
class IPropertyAccess;
class IPwrGroupAccess;

class CPwrGrpListCtrlCache : public CListCtrlCache {
public:
    enum ECell : int { CELL_NAME = 0, CELL_ON = 1, CELL_OFF = 2, CELL_COUNT = 3 };
    enum EImage : int32_t { IMG_PRESSED = 1, IMG_RELEASED = 2, IMG_GROUP = 7 };

    CPwrGrpListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties, IPwrGroupAccess* groups);
    ~CPwrGrpListCtrlCache() override;

    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    // True when entered; never waits.
    bool tryLock() { return m_lock.try_lock(); }

    // One row per group, then sorted; false, and nothing added, when any group has a row.
    bool addRows(const IVector<PA>& groups);
    bool addRow(const PA& group);
    using CListCtrlCache::getRow;
    // The row shown at the index; null past the end.
    CListCtrlRow* getRow(int32_t index);
    CListCtrlRow* getRowByAddress(const PA& group);
    bool hasRow(const PA& group);
    int32_t findRow(const PA& group) override;
    int32_t getRowCount();
    // Refills the group's row; false without one, else whether a cell changed.
    bool refreshRow(const PA& group);
    // The pressed or released look of an On or Off cell; true when it changed.
    bool setCellPressed(int32_t index, int column, bool pressed);
    // Re-sorts only when the key or the direction changed.
    void setSortOrder(uint32_t key, bool ascending);
    void clear();

private:
    bool fillRow(CListCtrlRow& row);
    void sortRows();
    int compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const;

    uint32_t m_sortKey = 0;
    bool m_bAscending = true;
    IPropertyAccess* m_pProperties;
    IPwrGroupAccess* m_pGroups;
    std::vector<CListCtrlRow*> m_display;
    std::map<uint32_t, CListCtrlRow*> m_rowOfGroup;
    std::map<uint32_t, int32_t> m_indexOfGroup;
    CGenericMutex m_lock;
};
