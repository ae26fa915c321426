/*
 * Fills, refreshes and orders the rows of the device list. A full refill reads a device's
 * configuration through the two access interfaces, writes its ten cells and keeps in m_states what
 * its images depend on. A poll cycle then compares its records with those noted at the same places
 * before, and works out two images for the devices touched. Physical-only rows are built apart
 * from this, are owned by m_physicalOnly, and share the shown order with the configured ones. The
 * private helpers take no lock themselves and rely on the caller holding m_lock.
 */
#include "ui/views/CDevListCtrlCache.h"

#include <algorithm>
#include <mutex>

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "core/STLString.h"
#include "document/IDeviceAccess.h"
#include "document/IPropertyAccess.h"
#include "res/Strings.h"
#include "ui/platform/CVLMXUIToolbox.h"

namespace {

using PA = tagPROP_ADDR_BF;

// Status bits of a poll record's flag word beyond the four kept per address.
constexpr uint32_t POWER_FAULT = CChannelStatusWord::POWER_FAULT;      // bit 3
constexpr uint32_t POWER_WARNING = CChannelStatusWord::POWER_WARNING;  // bit 5
// The bits of a poll record's flag word kept per address.
constexpr uint32_t KEPT_FLAGS = CChannelStatusWord::POWERED | CChannelStatusWord::NOT_VERIFIED |
                                CChannelStatusWord::DIP_FAULT | CChannelStatusWord::DIP_WARNING;
// The status column's image by online state 0 to 4.
constexpr int32_t STATUS_IMAGES[] = {14, 12, 15, 16, 17};

// Drops the channel and all other lower parts, so every channel address of one device gives the
// same key. m_states, m_touched and the row lookup depend on that.
PA deviceOf(const PA& address)
{
    return PA(address.raw & (tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK));
}

// Subnet 2 and device 5 give "2 : 5". The sort compares these cells as text, so the format also
// takes part in the display order.
std::string position(int subnet, int device)
{
    CSTLString text;
    text.format("%d : %d", subnet, device);
    return text.c_str();
}

// A cell beyond the row's end reads as an empty text, so a row that has not been filled can still
// be compared.
const char* cellText(const CListCtrlRow* row, int cell)
{
    return cell < row->m_cells.size() ? row->m_cells[cell].m_strText.c_str() : "";
}

// Unsigned, so that bytes above 127 order after the ASCII ones. An empty text yields its
// terminator, 0, which comes before every other character.
unsigned char firstChar(const CListCtrlRow* row, int cell)
{
    return static_cast<unsigned char>(cellText(row, cell)[0]);
}

int compareCells(const CListCtrlRow* a, const CListCtrlRow* b, int cell)
{
    return CVLMXUIToolbox::cmpFn(cellText(a, cell), cellText(b, cell));
}

// With the test below this splits filled rows into three kinds: physical only, unmatched, and
// matched with both flags set. A matched row satisfies neither test.
bool isPhysicalOnly(const CListCtrlRow* row) { return row->m_bPresent && !row->m_bInConfig; }
bool isUnmatched(const CListCtrlRow* row) { return row->m_bInConfig && !row->m_bPresent; }

// A row of one kind against a row of the other: placed by the first characters of the two
// positions only, the one of the first kind taking its own position cell.
int mixedRule(const CListCtrlRow* a, const CListCtrlRow* b, bool (*isKind)(const CListCtrlRow*), int kindCell,
              int otherCell)
{
    // A row of the kind at "2 : 1" against another at "3 : 4" compares '2' with '3' and goes
    // first. When the characters are equal the row of the kind goes last, and the mirrored branch
    // below gives the same order with a and b exchanged.
    if (isKind(a) && !isKind(b))
        return firstChar(a, kindCell) < firstChar(b, otherCell) ? -1 : 1;
    if (!isKind(a) && isKind(b))
        return firstChar(b, kindCell) < firstChar(a, otherCell) ? 1 : -1;
    // Both rows are of the kind, or neither is: nothing is decided here and the caller goes on
    // comparing.
    return 0;
}

} // namespace

int CDevListCtrlCache::sortKeyOfColumn(int column)
{
    switch (column) {
    case 0: return SORT_NAME;
    case 2: return SORT_MODEL;
    case 3: return SORT_SERIAL;
    case 4: return SORT_POSITION;
    case 7: return SORT_PHYS_POSITION;
    case 8: return SORT_PHYS_SERIAL;
    case 9: return SORT_PHYS_MODEL;
    // Cells 1, 5 and 6 carry an image and an empty text, so there is nothing to compare by.
    default: return -1;
    }
}

// Rows start out ordered by position. The two access pointers are kept without being owned, and
// each refill calls through them, so both objects must still exist whenever a row is filled.
CDevListCtrlCache::CDevListCtrlCache(IDeviceAccess* devices, IPropertyAccess* properties)
    : CSortedRowCache(SORT_POSITION), m_pDevices(devices), m_pProperties(properties)
{
    // The texts a configured row shows while no physical device is bound to it. fillConfigured
    // copies this record over the old one, so the physical columns do not keep a former device's
    // data.
    m_blankPhysInfo.m_strManufacturer = "";
    m_blankPhysInfo.m_strModel = "";
    m_blankPhysInfo.m_strVersion = "";
    m_blankPhysInfo.m_strSerialNo = "";
}

// Cleared here rather than left to the base class: once this destructor has finished, a virtual
// call no longer reaches this class's clearLocked.
CDevListCtrlCache::~CDevListCtrlCache() { clear(); }

bool CDevListCtrlCache::updateRow(const PA& address, const PollRecord* record)
{
    const std::lock_guard guard(m_lock);
    const PA device = deviceOf(address);
    CListCtrlRow* row = filedRow(device);
    if (row == nullptr)
        return false;
    // The flags go in before the fill, because matchImage reads them back from m_flags, this
    // record's channel among them.
    if (record != nullptr)
        noteFlags(*record);
    return fillConfigured(*row, device, record);
}

void CDevListCtrlCache::noteFlags(const PollRecord& record)
{
    const uint32_t word = record.indicatorWord;
    // Keyed by the full address with its channel part, since matchImage looks up channel by
    // channel. The four values follow the member order of SFlags; all are bool, so a swapped pair
    // would compile unnoticed.
    m_flags[record.address.raw] = {(word & CChannelStatusWord::POWERED) != 0,
                                   (word & CChannelStatusWord::NOT_VERIFIED) != 0,
                                   (word & CChannelStatusWord::DIP_FAULT) != 0,
                                   (word & CChannelStatusWord::DIP_WARNING) != 0};
}

bool CDevListCtrlCache::takePollRecords(const std::vector<PollRecord*>& records,
                                        const IMeterDataService::CValueRuns* runs)
{
    const std::lock_guard guard(m_lock);
    // Leaves the touched devices in m_touched and the places to look through in m_read; the rest
    // of this method works from those two.
    collectChanges(records, runs);
    if (m_touched.empty())
        return false;
    // A row's images come from the last record of its device with a non-zero word: the one
    // that would have refilled it last had every such record refilled it in turn. A device's
    // records share its bridge's runs, so the places read hold all of a touched device's.
    m_deciding.assign(m_touched.size(), nullptr);
    // A device's channels mostly follow one another: its place among the touched devices is
    // looked up once per run.
    uint32_t runDevice = 0;
    // Points into m_deciding, which keeps its size throughout the loop, so the pointer stays valid
    // from record to record.
    const PollRecord** runDeciding = nullptr;
    for (const auto& [first, end] : m_read) {
        for (size_t i = first; i < end; ++i) {
            const PollRecord* record = records[i];
            if (record == nullptr || record->indicatorWord == 0)
                continue;
            const uint32_t device = deviceOf(record->address).raw;
            if (runDevice != device) {
                runDevice = device;
                // The binary search needs m_touched sorted and free of duplicates, as
                // collectChanges leaves it. A device not found there gets a null pointer and its
                // records are passed over.
                const auto found = std::lower_bound(m_touched.begin(), m_touched.end(), device);
                runDeciding = found != m_touched.end() && *found == device
                                  ? &m_deciding[static_cast<size_t>(found - m_touched.begin())]
                                  : nullptr;
            }
            if (runDeciding != nullptr)
                *runDeciding = record;
        }
    }
    bool changed = false;
    for (size_t i = 0; i < m_touched.size(); ++i) {
        // m_deciding runs parallel to m_touched. A null entry means that the device brought no
        // record with a non-zero word, and its row then keeps the images it has.
        CListCtrlRow* row = m_deciding[i] != nullptr ? filedRow(PA(m_touched[i])) : nullptr;
        // The fill stands before the || so that it runs even when an earlier row has already
        // changed.
        if (row != nullptr)
            changed = fillLiveImages(*row, PA(m_touched[i]), *m_deciding[i]) || changed;
    }
    return changed;
}

bool CDevListCtrlCache::runsHold(const std::vector<PollRecord*>& records,
                                 const IMeterDataService::CValueRuns* runs) const
{
    // The equal sizes let m_seenRunChanges and m_seen be indexed by the new runs and records. On
    // any difference the caller reads the whole set and notes layout and counts anew.
    return runs != nullptr && runs->layout == m_seenLayout && m_seenRunChanges.size() == runs->runs.size() &&
           m_seen.size() == records.size();
}

void CDevListCtrlCache::collectChanges(const std::vector<PollRecord*>& records,
                                       const IMeterDataService::CValueRuns* runs)
{
    m_touched.clear();
    m_read.clear();
    // A device refilled without live data takes its images from wherever its records lie.
    if (m_awaitingLive.empty() && runsHold(records, runs)) {
        for (size_t r = 0; r < runs->runs.size(); ++r) {
            const IMeterDataService::CValueRun& run = runs->runs[r];
            // With counts of 4, 7 and 7 noted and 4, 8 and 7 found now, just the second run is
            // read. The others keep their notes in m_seen, which still describe them.
            const uint32_t changes = *run.indicatorChanges;
            if (changes == m_seenRunChanges[r])
                continue;
            m_seenRunChanges[r] = changes;
            // A run reaching past the set is cut at its end: in a set of 10, a run of 4 from place
            // 8 covers places 8 and 9.
            const size_t end = std::min(records.size(), run.first + run.count);
            collectChanges(records, run.first, end);
            m_read.emplace_back(run.first, end);
        }
    } else {
        // Places that remain keep their notes. Each note carries its address, so a place that now
        // holds another channel still counts as changed.
        if (m_seen.size() != records.size())
            m_seen.resize(records.size());
        collectChanges(records, 0, records.size());
        m_read.emplace_back(0, records.size());
        m_seenLayout = runs != nullptr ? runs->layout : 0;
        m_seenRunChanges.clear();
        if (runs != nullptr)
            for (const IMeterDataService::CValueRun& run : runs->runs)
                m_seenRunChanges.push_back(*run.indicatorChanges);
    }
    // Devices refilled without a record join in even if none of their records changed, since their
    // images were drawn without live data.
    m_touched.insert(m_touched.end(), m_awaitingLive.begin(), m_awaitingLive.end());
    m_awaitingLive.clear();
    // Sorting brings equal devices together, which std::unique needs, and provides the order that
    // takePollRecords searches by.
    std::sort(m_touched.begin(), m_touched.end());
    m_touched.erase(std::unique(m_touched.begin(), m_touched.end()), m_touched.end());
}

void CDevListCtrlCache::collectChanges(const std::vector<PollRecord*>& records, size_t first, size_t end)
{
    for (size_t i = first; i < end; ++i) {
        const PollRecord* record = records[i];
        if (record == nullptr)
            continue;
        SSeen& seen = m_seen[i];
        const uint32_t word = record->indicatorWord;
        const bool sameAddress = seen.known && seen.address == record->address.raw;
        // Presence is compared as well as the word because matchImage falls back on it when
        // neither power bit is set.
        if (sameAddress && seen.word == word && seen.present == record->present)
            continue;
        // Another channel at this place must not inherit the old one's noted word: starting from 0
        // makes its first non-zero word store its flags.
        const uint32_t noted = sameAddress ? seen.noted : 0;
        seen = {record->address.raw, word, record->present, true, noted};
        // A word of 0 says nothing of the channel's switches: the flags it had stay. Other bits
        // of the word change more often than the flags kept.
        if (word != 0 && (noted == 0 || (word & KEPT_FLAGS) != (noted & KEPT_FLAGS))) {
            // If a word is followed by 0 and then comes back, the noted word still matches and
            // nothing is stored again.
            noteFlags(*record);
            seen.noted = word;
        }
        // A device's channels mostly follow one another in the set: its runs are noted once.
        const uint32_t device = deviceOf(record->address).raw;
        // This spares neighbouring repeats only. A device that turns up again further on is
        // entered twice, and the caller removes the duplicate.
        if (m_touched.empty() || m_touched.back() != device)
            m_touched.push_back(device);
    }
}

void CDevListCtrlCache::updatePhysicalDevices(const std::vector<CPhysDevInfo>& devices)
{
    const std::lock_guard guard(m_lock);
    // The shown order holds plain pointers to these rows, so they must leave it before
    // m_physicalOnly destroys them.
    std::erase_if(shownRows(), isPhysicalOnly);
    m_physicalOnly.clear();
    for (const CPhysDevInfo& device : devices) {
        auto row = std::make_unique<CListCtrlRow>();
        row->m_bPresent = true;
        row->m_bInConfig = false;
        row->m_physInfo = device;
        fillPhysicalOnly(*row);
        // The pointer stays good after the move below: moving the unique_ptr does not move the row
        // itself.
        shownRows().push_back(row.get());
        m_physicalOnly.push_back(std::move(row));
    }
    // Sorted once, after every new row has its texts, because compareRows reads the cells.
    sortRows();
}

void CDevListCtrlCache::setPowerGroupMember(const PA& device, const PA& group, bool member)
{
    const std::lock_guard guard(m_lock);
    if (member) {
        m_powerGroups[device.raw].insert(group.raw);
        return;
    }
    const auto found = m_powerGroups.find(device.raw);
    if (found == m_powerGroups.end())
        return;
    found->second.erase(group.raw);
    // A device without groups keeps no empty set behind. Removing a membership that does not exist
    // changes nothing.
    if (found->second.empty())
        m_powerGroups.erase(found);
}

bool CDevListCtrlCache::isPowerGroupMember(const PA& device, const PA& group)
{
    const std::lock_guard guard(m_lock);
    const auto found = m_powerGroups.find(device.raw);
    // Looked up with find, as operator[] would add an empty entry for each device asked about.
    return found != m_powerGroups.end() && found->second.count(group.raw) != 0;
}

void CDevListCtrlCache::clearPowerGroupMemberships()
{
    const std::lock_guard guard(m_lock);
    m_powerGroups.clear();
}

void CDevListCtrlCache::clearLocked()
{
    // The shown order points at the physical rows: it goes first.
    CSortedRowCache::clearLocked();
    // m_flags and m_seen both stay. An unchanged word is not noted a second time, so emptying the
    // flags alone would lose them until a kept bit changed.
    m_physicalOnly.clear();
    m_states.clear();
    m_awaitingLive.clear();
}

// ---- filling ----

bool CDevListCtrlCache::fillConfigured(CListCtrlRow& row, const PA& device, const PollRecord* record)
{
    // The cells are written by index below, so all ten must exist first.
    row.m_cells.resize(CELL_COUNT);
    CCfgBridgeInfo bridgeInfo;
    CCfgDevInfo info;
    // A device's address carries its bridge's: no walk up the tree to find it.
    m_pDevices->getBridgeInfo(bridgeInfo, PA(device.raw & tagPROP_ADDR_BF::BRIDGE_MASK));
    m_pDevices->getDevInfo(info, device);
    SDeviceState& state = m_states[device.raw];
    // Online state 0 and power off are the starting values for the two properties read next.
    // fillLiveImages later uses this entry without asking the document again.
    state = {info.m_devType, info.m_nChannels, 0, false};
    m_pProperties->getProperty(makePA(device, I_CONN_STATE), state.onlineState);
    if (!m_pProperties->getProperty(makePA(device, I_DESIRED_PWR_ON), state.powerOn))
        state.powerOn = false;
    const int onlineState = state.onlineState;
    // Without a record the images below are drawn as if no flag were set; the next cycle takes
    // this device in whatever its records say.
    if (record == nullptr)
        m_awaitingLive.insert(device.raw);

    bool changed = row.setCell(CELL_NAME, info.m_strName.c_str(), IMG_DEVICE);
    // The |= calls setCell each time, where a short-circuiting || would leave the later cells
    // unwritten after the first change.
    changed |= row.setCell(CELL_ON, "", powerImage(state, record));
    changed |= row.setCell(CELL_MODEL, info.m_strModel.c_str(), -1);
    changed |= row.setCell(CELL_SERIAL, info.m_strSerialNo.c_str(), -1);
    changed |= row.setCell(CELL_POSITION, position(bridgeInfo.m_nSubnet, info.m_nDeviceNumber).c_str(), -1);
    // A state outside the table, such as 5 or -1, gets no image instead of reading past the array.
    const bool knownState = onlineState >= 0 && onlineState < static_cast<int>(std::size(STATUS_IMAGES));
    changed |= row.setCell(CELL_STATUS, "", knownState ? STATUS_IMAGES[onlineState] : -1);
    changed |= row.setCell(CELL_MATCH, "", matchImage(device, state, record));

    // The physical record is asked for only in states 2 to 4. If it cannot be had, the row counts
    // as unmatched in the sort.
    row.m_bPresent = onlineState >= 2 && onlineState <= 4 && m_pDevices->getPhysDevInfo(row.m_physInfo, device);
    if (!row.m_bPresent)
        row.m_physInfo = m_blankPhysInfo;
    row.m_bInConfig = true;
    // Left empty for an absent device, so that no made-up device number is shown.
    const std::string physPosition =
        row.m_bPresent ? position(bridgeInfo.m_nSubnet, row.m_physInfo.m_nDeviceNumber) : std::string();
    changed |= row.setCell(CELL_PHYS_POSITION, physPosition.c_str(), -1);
    changed |= row.setCell(CELL_PHYS_SERIAL, row.m_physInfo.m_strSerialNo.c_str(), -1);
    changed |= row.setCell(CELL_PHYS_MODEL, row.m_physInfo.m_strModel.c_str(), -1);
    return changed;
}

bool CDevListCtrlCache::fillLiveImages(CListCtrlRow& row, const PA& device, const PollRecord& record)
{
    // A device without a stored state gets a full refill, which creates one and draws the same two
    // images.
    const auto state = m_states.find(device.raw);
    if (state == m_states.end())
        return fillConfigured(row, device, &record);
    bool changed = row.setCell(CELL_ON, "", powerImage(state->second, &record));
    changed |= row.setCell(CELL_MATCH, "", matchImage(device, state->second, &record));
    return changed;
}

bool CDevListCtrlCache::fillPhysicalOnly(CListCtrlRow& row)
{
    row.m_cells.resize(CELL_COUNT);
    const CPhysDevInfo& physical = row.m_physInfo;
    CCfgBridgeInfo bridgeInfo;
    // The bridge is read just for its subnet number, the first half of the position text.
    m_pDevices->getBridgeInfo(bridgeInfo, PA(static_cast<uint32_t>(physical.m_nBridgeAddr)));
    const std::string name = physical.m_bMalfunction ? std::string(res::stringOf<res::IDS_MALFUNCTIONAL>())
                                                     : std::string(res::stringOf<res::IDS_OUTSIDE_CONFIGURATION>());
    bool changed = row.setCell(CELL_NAME, name.c_str(), physical.m_bMalfunction ? IMG_MALFUNCTION : IMG_OUTSIDE);
    changed |= row.setCell(CELL_ON, "", 0);
    changed |= row.setCell(CELL_MODEL, "", -1);
    changed |= row.setCell(CELL_SERIAL, "", -1);
    // The configured position stays empty, which is why the sort places such a row by its physical
    // position cell.
    changed |= row.setCell(CELL_POSITION, "", -1);
    changed |= row.setCell(CELL_STATUS, "", IMG_PHYS_ONLY_STATUS);
    changed |= row.setCell(CELL_MATCH, "", IMG_PHYS_ONLY_MATCH);
    changed |= row.setCell(CELL_PHYS_POSITION, position(bridgeInfo.m_nSubnet, physical.m_nDeviceNumber).c_str(), -1);
    changed |= row.setCell(CELL_PHYS_SERIAL, physical.m_strSerialNo.c_str(), -1);
    changed |= row.setCell(CELL_PHYS_MODEL, physical.m_strModel.c_str(), -1);
    return changed;
}

int32_t CDevListCtrlCache::powerImage(const SDeviceState& state, const PollRecord* record)
{
    if (state.type == 0)
        return IMG_UNKNOWN_TYPE;
    const uint32_t flags = record != nullptr ? record->indicatorWord : 0;
    int32_t image = IMG_OFF;
    // Each configured state looks at one bit of its own: fault when on, warning when off. A device
    // configured off with the fault bit set therefore still shows IMG_OFF.
    if (state.powerOn)
        image = (flags & POWER_FAULT) != 0 ? IMG_ON_FAULT : IMG_ON_UNPOWERED;
    else
        image = (flags & POWER_WARNING) != 0 ? IMG_OFF_WARNING : IMG_OFF;
    if (image == IMG_ON_UNPOWERED && (record == nullptr || (flags & CChannelStatusWord::POWERED) == 0))
        image = IMG_ON;
    return image;
}

int32_t CDevListCtrlCache::matchImage(const PA& device, const SDeviceState& state, const PollRecord* record)
{
    if (record == nullptr)
        return 0;
    const uint32_t flags = record->indicatorWord;
    bool powered = false;
    // The fault bit outranks the warning bit. With neither set, the record's presence and the
    // configured power decide together.
    if ((flags & POWER_FAULT) != 0)
        powered = false;
    else if ((flags & POWER_WARNING) != 0)
        powered = true;
    else
        powered = record->present && state.powerOn;
    if (!powered || state.onlineState == 0)
        return 0;

    bool allPowered = true;
    bool anyNotVerified = false;
    bool anyFault = false;
    bool anyWarning = false;
    // Channels count from 1. A device with 0 channels skips the loop and ends at IMG_MATCH_OK.
    for (int32_t channel = 1; channel <= state.channels; ++channel) {
        const auto found = m_flags.find(withChannel(device, static_cast<uint32_t>(channel)).raw);
        // A channel whose flags were never noted counts as not powered, so one silent channel out
        // of four is enough for image 0.
        const SFlags flagsOf = found != m_flags.end() ? found->second : SFlags{};
        allPowered = allPowered && flagsOf.powered;
        anyNotVerified = anyNotVerified || flagsOf.notVerified;
        anyFault = anyFault || flagsOf.dipFault;
        anyWarning = anyWarning || flagsOf.dipWarning;
    }
    if (!allPowered)
        return 0;
    // Tested before the faults: one channel not verified and another with a fault give
    // IMG_MATCH_WARNING.
    if (anyNotVerified)
        return IMG_MATCH_WARNING;
    if (anyFault)
        return IMG_MATCH_FAULT;
    return anyWarning ? IMG_MATCH_WARNING : IMG_MATCH_OK;
}

// ---- sorting ----

int CDevListCtrlCache::compareRows(const CListCtrlRow* a, const CListCtrlRow* b) const
{
    if (a == b)
        return 0;
    int result = 0;
    const auto byConfiguredText = [&](int cell) {
        if (int mixed = mixedRule(a, b, isPhysicalOnly, CELL_PHYS_POSITION, CELL_POSITION))
            return mixed;
        // Physical-only rows have empty configured cells, so their physical position is what tells
        // two of them apart.
        if (isPhysicalOnly(a) && isPhysicalOnly(b))
            if (int r = compareCells(a, b, CELL_PHYS_POSITION))
                return r;
        if (int r = compareCells(a, b, cell))
            return r;
        return compareCells(a, b, CELL_POSITION);
    };
    // The counterpart for the physical columns, where the unmatched rows are the ones with empty
    // cells. A negative second cell means that equal texts stay equal.
    const auto byPhysicalText = [&](int cell, int then) {
        if (int mixed = mixedRule(a, b, isUnmatched, CELL_POSITION, CELL_PHYS_POSITION))
            return mixed;
        if (isUnmatched(a) && isUnmatched(b))
            if (int r = compareCells(a, b, CELL_POSITION))
                return r;
        if (int r = compareCells(a, b, cell))
            return r;
        return then >= 0 ? compareCells(a, b, then) : 0;
    };
    switch (getSortKey()) {
    case SORT_NAME: result = byConfiguredText(CELL_NAME); break;
    case SORT_MODEL: result = byConfiguredText(CELL_MODEL); break;
    case SORT_SERIAL: result = byConfiguredText(CELL_SERIAL); break;
    case SORT_POSITION:
        if ((result = mixedRule(a, b, isPhysicalOnly, CELL_PHYS_POSITION, CELL_POSITION)) != 0)
            break;
        if (isPhysicalOnly(a) && isPhysicalOnly(b) && (result = compareCells(a, b, CELL_PHYS_POSITION)) != 0)
            break;
        result = compareCells(a, b, CELL_POSITION);
        break;
    case SORT_PHYS_POSITION:
        if ((result = mixedRule(a, b, isUnmatched, CELL_POSITION, CELL_PHYS_POSITION)) != 0)
            break;
        if (isUnmatched(a) && isUnmatched(b) && (result = compareCells(a, b, CELL_POSITION)) != 0)
            break;
        result = compareCells(a, b, CELL_PHYS_POSITION);
        break;
    case SORT_PHYS_SERIAL: result = byPhysicalText(CELL_PHYS_SERIAL, -1); break;
    case SORT_PHYS_MODEL: result = byPhysicalText(CELL_PHYS_MODEL, CELL_PHYS_POSITION); break;
    default: result = 0; break;
    }
    // Reversing the final result also reverses the tie-breaks and the placing of mixed kinds, so
    // descending order is the exact mirror of ascending.
    return isAscending() ? result : -result;
}
