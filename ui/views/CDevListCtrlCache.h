#pragma once
// The rows of the device list: one per configured device shown and one per physical device
// found online that no configured device is bound to, each with the ten cells of the list's
// fixed columns, kept in display order by a chosen sort key.
//
// Read by the user-interface thread when the list paints, written by it (rebuilds, edits) and
// by the poll thread (live status); every operation runs under the cache's own lock. A row's
// texts come from the configuration and are made again only when it is refilled (a rebuild, a
// change of the device's configuration or connection); a poll cycle only works out the live
// images of the rows whose records changed.
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"
#include "ui/views/CSortedRowCache.h"

class IDeviceAccess;
class IPropertyAccess;

class CDevListCtrlCache : public CSortedRowCache {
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

    // Refills the row of the device (or of the device of a channel address, as poll records
    // name channels); false when it has none, else whether any cell changed.
    bool updateRow(const PA& address, const PollRecord* record);
    // Takes one poll cycle's records, the set in its order. Only a record whose indicator word
    // or presence differs from the last cycle's at its place in the set touches its device's
    // row, and only the row's live images (power and match) are worked out again; a row
    // refilled since the last cycle takes its images again whatever changed. True when any
    // cell changed. With the set's runs, a run whose indicator words no refresh changed since
    // the last cycle is passed by without reading its records.
    bool takePollRecords(const std::vector<PollRecord*>& records,
                         const IMeterDataService::CValueRuns* runs = nullptr);
    // Replaces every physical-only row by one per record.
    void updatePhysicalDevices(const std::vector<CPhysDevInfo>& devices);

    void setPowerGroupMember(const PA& device, const PA& group, bool member);
    bool isPowerGroupMember(const PA& device, const PA& group);
    void clearPowerGroupMemberships();

private:
    // The four status flags a poll record brings for one device or channel.
    struct SFlags {
        bool powered = false;      // status bit 13
        bool notVerified = false;  // bit 12
        bool dipFault = false;     // bit 10
        bool dipWarning = false;   // bit 11
    };

    // What the last cycle brought at one place of the set.
    struct SSeen {
        uint32_t address = 0;
        uint32_t word = 0;
        bool present = false;
        bool known = false;
        uint32_t noted = 0;  // the last non-zero word whose flags were kept, 0 for none
    };
    // What of a configured device its live images depend on besides the records, read at its
    // last refill (a change of any of it refills the row).
    struct SDeviceState {
        int32_t type = 0;
        int32_t channels = 0;
        int onlineState = 0;
        bool powerOn = false;  // the configured power
    };

    bool fillRow(CListCtrlRow& row, const PA& device) override { return fillConfigured(row, device, nullptr); }
    bool fillConfigured(CListCtrlRow& row, const PA& device, const PollRecord* record);
    // The power and match images of a configured row from the record; the texts stay.
    bool fillLiveImages(CListCtrlRow& row, const PA& device, const PollRecord& record);
    void noteFlags(const PollRecord& record);
    // Notes the records that changed since the last cycle and the devices they touch, and the
    // places read (m_read).
    void collectChanges(const std::vector<PollRecord*>& records, const IMeterDataService::CValueRuns* runs);
    void collectChanges(const std::vector<PollRecord*>& records, size_t first, size_t end);
    // Whether the runs are the ones noted last cycle, for these records.
    bool runsHold(const std::vector<PollRecord*>& records, const IMeterDataService::CValueRuns* runs) const;
    bool fillPhysicalOnly(CListCtrlRow& row);
    int32_t powerImage(const SDeviceState& state, const PollRecord* record);
    int32_t matchImage(const PA& device, const SDeviceState& state, const PollRecord* record);
    int compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const override;
    void clearLocked() override;
    void clearUnfiledRows() override { m_physicalOnly.clear(); }

    CPhysDevInfo m_blankPhysInfo;
    std::vector<std::unique_ptr<CListCtrlRow>> m_physicalOnly;
    std::map<uint32_t, std::set<uint32_t>> m_powerGroups;
    std::unordered_map<uint32_t, SFlags> m_flags;
    std::unordered_map<uint32_t, SDeviceState> m_states;
    // The poll thread's view of the last cycle, by place in the set.
    std::vector<SSeen> m_seen;
    // The layout of the runs last read (0: none) and each run's indicator count then.
    uint32_t m_seenLayout = 0;
    std::vector<uint32_t> m_seenRunChanges;
    // The places one cycle read, [first, end) each.
    std::vector<std::pair<size_t, size_t>> m_read;
    // Devices refilled without live data since the last cycle.
    std::set<uint32_t> m_awaitingLive;
    // One cycle's touched devices (sorted) and the record that decides each one's images; kept
    // between cycles so that a cycle allocates nothing.
    std::vector<uint32_t> m_touched;
    std::vector<const PollRecord*> m_deciding;
    IDeviceAccess* m_pDevices;
    IPropertyAccess* m_pProperties;
};
