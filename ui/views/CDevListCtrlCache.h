#pragma once
// The rows of the device list: one per configured device shown and one per physical device
// found online that no configured device is bound to, each with the ten cells of the list's
// fixed columns, kept in display order by a chosen sort key.
//
// Read by the user-interface thread when the list paints, written by it (rebuilds, edits) and
// by the poll thread (live status); every operation runs under the cache's own lock, which the
// poll thread only ever tries (tryLock) so that it never waits for the user-interface thread.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"
#include "core/GenericMutex.h"
#include "core/IVector.h"
#include "ui/views/CListCtrlCache.h"

class IDeviceAccess;
class IPropertyAccess;

class CDevListCtrlCache : public CListCtrlCache {
public:
    using PollRecord = IMeterDataService::CMDValue;

    // Cells of a row, one per fixed column of the list.
    enum ECell : int {
        CELL_NAME = 0,
        CELL_ON = 1,
        CELL_MODEL = 2,
        CELL_SERIAL = 3,
        CELL_POSITION = 4,
        CELL_STATUS = 5,
        CELL_MATCH = 6,
        CELL_PHYS_POSITION = 7,
        CELL_PHYS_SERIAL = 8,
        CELL_PHYS_MODEL = 9,
        CELL_COUNT = 10
    };
    // Sort keys, in the order of the sortable columns 0, 2, 3, 4, 7, 8, 9.
    enum ESortKey : uint32_t {
        SORT_NAME = 0,
        SORT_MODEL = 1,
        SORT_SERIAL = 2,
        SORT_POSITION = 3,
        SORT_PHYS_POSITION = 4,
        SORT_PHYS_SERIAL = 5,
        SORT_PHYS_MODEL = 6
    };
    // Images of the cells (indices into the device list's image list).
    enum EImage : int32_t {
        IMG_ON_UNPOWERED = 1,
        IMG_OFF = 2,
        IMG_ON_FAULT = 3,
        IMG_OFF_WARNING = 4,
        IMG_ON = 5,
        IMG_UNKNOWN_TYPE = 6,
        IMG_DEVICE = 9,
        IMG_PHYS_ONLY_STATUS = 11,
        IMG_OUTSIDE = 20,
        IMG_MALFUNCTION = 21,
        IMG_MATCH_FAULT = 23,
        IMG_MATCH_WARNING = 24,
        IMG_MATCH_OK = 25,
        IMG_PHYS_ONLY_MATCH = 402
    };

    // The sort key of a list column, or -1 for a column that does not sort.
    static int sortKeyOfColumn(int column);

    CDevListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties);
    ~CDevListCtrlCache() override;

    void lock() { m_lock.lock(); }
    void unlock() { m_lock.unlock(); }
    // True when entered; never waits.
    bool tryLock() { return m_lock.try_lock(); }

    // One configured row per device, then re-sorted; false, and nothing added, when any of them
    // has a row already.
    bool addRows(const IVector<PA>& devices);
    // Refills the row of the device (or of the device of a channel address, as poll records
    // name channels); false when it has none, else whether any cell changed.
    bool updateRow(const PA& address, const PollRecord* record);
    // Replaces every physical-only row by one per record.
    void updatePhysicalDevices(const std::vector<CPhysDevInfo>& devices);

    using CListCtrlCache::getRow;
    // The row shown at the index; null past the end.
    CListCtrlRow* getRow(int32_t index);
    int32_t getRowCount();
    // Whether the configured device has a row.
    bool hasRow(const PA& device);
    int32_t findRow(const PA& device) override;

    // Re-sorts only when the key or the direction changed.
    void setSortOrder(uint32_t key, bool ascending);
    uint32_t getSortKey() const { return m_sortKey; }
    bool isAscending() const { return m_bAscending; }

    void setPowerGroupMember(const PA& device, const PA& group, bool member);
    bool isPowerGroupMember(const PA& device, const PA& group);
    void clearPowerGroupMemberships();

    // Deletes every row.
    void clear();

private:
    // The four status flags a poll record brings for one device or channel.
    struct SFlags {
        bool powered = false;      // status bit 13
        bool notVerified = false;  // bit 12
        bool dipFault = false;     // bit 10
        bool dipWarning = false;   // bit 11
    };

    bool fillRow(CListCtrlRow& row, const PA& device, const PollRecord* record);
    bool fillPhysicalOnly(CListCtrlRow& row);
    int32_t powerImage(const PA& device, int32_t type, const PollRecord* record);
    int32_t matchImage(const PA& device, int32_t channels, int onlineState, const PollRecord* record);
    void sortRows();
    int compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const;

    CPhysDevInfo m_blankPhysInfo;
    std::vector<CListCtrlRow*> m_display;
    std::vector<std::unique_ptr<CListCtrlRow>> m_physicalOnly;
    std::map<uint32_t, CListCtrlRow*> m_rowOfDevice;
    std::set<CListCtrlRow*> m_configuredRows;
    std::map<uint32_t, int32_t> m_indexOfDevice;
    std::map<CListCtrlRow*, int32_t> m_indexOfConfiguredRow;
    std::map<CListCtrlRow*, int32_t> m_indexOfPhysicalRow;
    std::map<uint32_t, std::set<uint32_t>> m_powerGroups;
    CGenericMutex m_lock;
    std::map<uint32_t, SFlags> m_flags;
    uint32_t m_sortKey = SORT_POSITION;
    bool m_bAscending = true;
    IDeviceAccess* m_pDevices;
    IPropertyAccess* m_pProperties;
};
