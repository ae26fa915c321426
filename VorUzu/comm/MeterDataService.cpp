#include "VorUzu/comm/MeterDataService.h"

#include "VorUzu/comm/IMeterDataSupplier.h"
#include "VorUzu/model/IMeterDataConcentrator.h"
#include "core/Prefetch.h"
#include "core/Trace.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>

using AddressList = CSTLVector<tagPROP_ADDR_BF>;

// Named rather than anonymous: CMeterDataService::CMDSet, a class with linkage, holds one.
namespace meterdata {

// A set's records, made one after the other into blocks. A provider's records are made together
// in the order of its list (or as orphans in the order a client named them, before the provider
// came), so they lie end to end: a refresh's copy and the folds walk memory in order instead of
// waiting on each record's own place on the heap. A record never moves (a client holds its
// pointer); a block goes with its last record.
class CRecordBlocks {
public:
    using CMDValue = IMeterDataService::CMDValue;

    CRecordBlocks() = default;
    CRecordBlocks(const CRecordBlocks&) = delete;
    CRecordBlocks& operator=(const CRecordBlocks&) = delete;

    // count fresh records, one after the other.
    std::span<CMDValue> make(size_t count)
    {
        if (m_open == m_blocks.end() || count > m_open->second.size - m_open->second.made)
            open(std::max(count, LEAST));
        CBlock& block = m_open->second;
        const std::span<CMDValue> made(block.records.get() + block.made, count);
        block.made += count;
        block.live += count;
        return made;
    }
    void free(const CMDValue* record)
    {
        auto block = std::prev(m_blocks.upper_bound(record));
        if (--block->second.live == 0 && block != m_open)
            m_blocks.erase(block);
    }

private:
    // Orphans are made one at a time: a block has room for some hundreds, so that those a
    // client named together still lie together.
    static constexpr size_t LEAST = 256;

    struct CBlock {
        std::unique_ptr<CMDValue[]> records;
        size_t size = 0;
        size_t made = 0;
        size_t live = 0;
    };

    void open(size_t size)
    {
        if (m_open != m_blocks.end() && m_open->second.live == 0)
            m_blocks.erase(m_open);
        auto records = std::make_unique<CMDValue[]>(size);
        const CMDValue* first = records.get();
        m_open = m_blocks.emplace(first, CBlock{std::move(records), size}).first;
    }

    // By the block's first record.
    std::map<const CMDValue*, CBlock> m_blocks;
    // The block the next records are made in.
    std::map<const CMDValue*, CBlock>::iterator m_open = m_blocks.end();
};

} // namespace meterdata

// ---- The set ------------------------------------------------------------------------------

// A client's subscription. It holds its records: those of each provider it uses (one per
// position of the provider's list, whether a list of the set names it or not, so that a refresh
// copies straight into them) and its orphans (records of addresses no provider supplies, kept
// while a list refers to them). Every record has exactly one of these two holders; their memory
// is the set's record blocks'.
class CMeterDataService::CMDSet {
public:
    CMDSet(CProviderReg* providers, CSourceReg* sources);
    virtual ~CMDSet();
    CMDSet(const CMDSet&) = delete;
    CMDSet& operator=(const CMDSet&) = delete;

    // Makes the runs again first when they are stale.
    void fillHandle(CSetHandle& handle);
    void refresh();
    void setWordsRead(uint32_t words) { m_wordsRead = words; }
    void reset();

    bool appendAddresses(const AddressList& addresses);
    bool appendGroups(const AddressList& groupAddresses);
    bool removeAddresses(const AddressList& addresses);
    bool removeGroups(const AddressList& groupAddresses);
    void replaceAddresses(const AddressList& addresses);
    void editAddresses(const AddressList& addresses);

    // What the registries tell every set.
    void onProviderAdded(uint32_t slot);
    void onProviderRemoved(uint32_t slot);
    void onProviderUpdated(uint32_t slot);
    void onSourceAdded(tagPROP_ADDR_BF groupAddress, const AddressList& members);
    void onSourceRemoved(tagPROP_ADDR_BF groupAddress);
    void onSourceUpdated(tagPROP_ADDR_BF groupAddress, const AddressList& members);

private:
    // The record that a list position naming the address refers to, its reference counted.
    CMDValue* resolve(tagPROP_ADDR_BF address);
    void resolveMembers(size_t summary, const AddressList& members);
    void releaseMembers(size_t summary);
    // Starts to hold records of the provider: one per position of its list, adopting the
    // orphans of the addresses it supplies.
    void useSlot(uint32_t slot);
    // Gives the positions of the slot's records still null fresh records of the slot, made
    // together in list order.
    void makeMissingRecords(uint32_t slot);
    // The orphan of the address, taken out of the orphans and made the slot's; or null.
    CMDValue* adoptOrphan(tagPROP_ADDR_BF address, uint32_t slot);
    // Makes a record no provider supplies any more an orphan while a list refers to it, or
    // frees it.
    void dropRecord(CMDValue* record);
    void freeUnreferencedOrphans();
    // The address list's runs are made again before a client reads them, the summaries'
    // member folds before the next summaries.
    void noteLayoutChange();
    void makeRuns();
    // Splits every summary's members into the provider slots it holds all records of and the
    // rest.
    void makeMemberFolds();
    // The slot's records folded, made again only when the slot's fast data moved since; only
    // the levels when its flags did not.
    const CMDPartial& foldSlot(uint32_t slot);
    void summarizeGroups();
    // The provider slot whose records' flags the record points to, or the slot count for an
    // orphan.
    uint32_t slotOf(const CMDValue& record) const;
    // Whether the provider registry maps the address to this slot and position.
    bool isTarget(tagPROP_ADDR_BF address, uint32_t slot, uint32_t position) const;
    // Whether a given address is already in the list.
    template <typename TItem, typename TAddressOf>
    static bool anyListed(const std::vector<TItem*>& list, TAddressOf addressOf, const AddressList& given);
    // The positions of the list to remove, or false when an address is not in it or is given
    // twice. A list holding an address twice loses its last position.
    template <typename TItem, typename TAddressOf>
    static bool findRemoved(const std::vector<TItem*>& list, TAddressOf addressOf, const AddressList& given,
                            std::vector<bool>& removed);

    CProviderReg* m_pProviders;
    CSourceReg* m_pSources;
    meterdata::CRecordBlocks m_records;
    // Per provider slot.
    std::vector<std::vector<CMDValue*>> m_providerRecords;
    std::vector<uint32_t> m_fastSequence;
    std::vector<uint32_t> m_indicatorSequence;
    // The stamps of the words last copied into the slot's records; zeroed whenever the slot's
    // records are made or moved again, as those hold other words then.
    std::vector<IMeterDataSupplier::CCopiedStamps> m_copiedStamps;
    std::vector<uint32_t> m_fastChanged;       // records point here: never resized
    std::vector<uint32_t> m_indicatorChanged;  // the same
    std::vector<uint32_t> m_used;
    std::vector<uint32_t> m_indicatorChanges;  // runs point here: never resized
    std::vector<uint32_t> m_flagChanges;       // the same
    std::vector<uint32_t> m_fastTakes;         // counts the refreshes that took fast data
    // Per summary, the member records in the order of the concentrator's member list.
    std::vector<std::vector<CMDValue*>> m_groupMembers;
    // Per summary, its members as they are folded: the groups of all channels or of a bridge's
    // channels hold every record of a provider, which is then folded once for all of them
    // instead of once per group holding it.
    struct CMemberFold {
        std::vector<uint32_t> wholeSlots;
        std::vector<CMDValue*> rest;  // members of slots held in part, and orphans
    };
    std::vector<CMemberFold> m_memberFolds;
    bool m_bFoldsStale = true;
    // Per provider slot, whether a summary holds all its records: they are folded right after
    // their copy, while they are still in the cache.
    std::vector<uint8_t> m_wholeHeld;
    // Per provider slot, its records folded and the counters they were folded at.
    struct CSlotFold {
        CMDPartial records;
        bool valid = false;
        uint32_t fastTakes = 0;
        uint32_t flagChanges = 0;
    };
    std::vector<CSlotFold> m_slotFolds;
    // An address may have more than one orphan when two providers once listed it.
    std::multimap<tagPROP_ADDR_BF, CMDValue*> m_orphans;
    // The changed flags of orphans: always 0.
    const uint32_t m_nNoFastChange = 0;
    const uint32_t m_nNoIndicatorChange = 0;
    // The change counters of orphans' runs: always 0.
    const uint32_t m_nNoWordChanges = 0;
    std::vector<CMDValue*> m_values;
    CValueRuns m_runs;
    bool m_bRunsStale = true;
    std::vector<CMDSummary*> m_summaries;
    // The words the set's readers read (READS_*); its summaries read the fast meter words anyway.
    uint32_t m_wordsRead = READS_ALL_WORDS;
};

CMeterDataService::CMDSet::CMDSet(CProviderReg* providers, CSourceReg* sources)
    : m_pProviders(providers),
      m_pSources(sources),
      m_providerRecords(MAX_PROVIDERS),
      m_fastSequence(MAX_PROVIDERS, 0),
      m_indicatorSequence(MAX_PROVIDERS, 0),
      m_copiedStamps(MAX_PROVIDERS),
      m_fastChanged(MAX_PROVIDERS, 0),
      m_indicatorChanged(MAX_PROVIDERS, 0),
      m_used(MAX_PROVIDERS, 0),
      m_indicatorChanges(MAX_PROVIDERS, 0),
      m_flagChanges(MAX_PROVIDERS, 0),
      m_fastTakes(MAX_PROVIDERS, 0),
      m_wholeHeld(MAX_PROVIDERS, 0),
      m_slotFolds(MAX_PROVIDERS)
{
    m_pProviders->enterSet(this);
    m_pSources->enterSet(this);
}

CMeterDataService::CMDSet::~CMDSet()
{
    m_pProviders->leaveSet(this);
    m_pSources->leaveSet(this);
    for (CMDSummary* summary : m_summaries)
        delete summary;
}

void CMeterDataService::CMDSet::fillHandle(CSetHandle& handle)
{
    if (m_bRunsStale)
        makeRuns();
    handle.values = &m_values;
    handle.summaries = &m_summaries;
    handle.runs = &m_runs;
}

uint32_t CMeterDataService::CMDSet::slotOf(const CMDValue& record) const
{
    const uint32_t* first = m_indicatorChanged.data();
    const std::less<const uint32_t*> before;
    if (before(record.indicatorChanged, first) || !before(record.indicatorChanged, first + MAX_PROVIDERS))
        return MAX_PROVIDERS;
    return static_cast<uint32_t>(record.indicatorChanged - first);
}

void CMeterDataService::CMDSet::noteLayoutChange()
{
    m_bRunsStale = true;
    m_bFoldsStale = true;
    for (CSlotFold& fold : m_slotFolds)
        fold.valid = false;
}

void CMeterDataService::CMDSet::makeMemberFolds()
{
    m_memberFolds.assign(m_summaries.size(), CMemberFold());
    std::fill(m_wholeHeld.begin(), m_wholeHeld.end(), 0);
    std::vector<std::vector<CMDValue*>> bySlot(MAX_PROVIDERS + 1);
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        for (std::vector<CMDValue*>& records : bySlot)
            records.clear();
        for (CMDValue* record : m_groupMembers[i])
            bySlot[slotOf(*record)].push_back(record);
        CMemberFold& fold = m_memberFolds[i];
        for (uint32_t slot = 0; slot <= MAX_PROVIDERS; ++slot) {
            std::vector<CMDValue*>& members = bySlot[slot];
            if (members.empty())
                continue;
            if (slot < MAX_PROVIDERS && members.size() == m_providerRecords[slot].size()) {
                // Each of the slot's records once, in any order.
                std::vector<CMDValue*> records = m_providerRecords[slot];
                std::sort(members.begin(), members.end());
                std::sort(records.begin(), records.end());
                if (members == records) {
                    fold.wholeSlots.push_back(slot);
                    m_wholeHeld[slot] = 1;
                    continue;
                }
            }
            fold.rest.insert(fold.rest.end(), members.begin(), members.end());
        }
    }
    m_bFoldsStale = false;
}

const IMeterDataService::CMDPartial& CMeterDataService::CMDSet::foldSlot(uint32_t slot)
{
    CSlotFold& fold = m_slotFolds[slot];
    if (!fold.valid || fold.fastTakes != m_fastTakes[slot]) {
        // A provider's records are all present. Levels move with nearly every message, the
        // flags seldom: their counts are kept while the flags did not change.
        const bool keepFlags = fold.valid && fold.flagChanges == m_flagChanges[slot];
        CMDPartial folded;
        const std::vector<CMDValue*>& records = m_providerRecords[slot];
        folded.present = static_cast<uint32_t>(records.size());
        if (keepFlags) {
            std::copy(std::begin(fold.records.counts), std::end(fold.records.counts), std::begin(folded.counts));
            folded.addLevels(records);
        } else {
            for (const CMDValue* record : records) {
                folded.addFlags(record->fastMeterWord);
                folded.addLevel(record->fastMeterWord);
            }
        }
        fold.records = folded;
        fold.valid = true;
        fold.fastTakes = m_fastTakes[slot];
        fold.flagChanges = m_flagChanges[slot];
    }
    fold.records.unchanged = m_fastChanged[slot] != 0 ? 0 : fold.records.present;
    return fold.records;
}

void CMeterDataService::CMDSet::summarizeGroups()
{
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        CMDSummary& summary = *m_summaries[i];
        const CSourceReg::CSource* source = summary.hasSource ? m_pSources->find(summary.groupAddress) : nullptr;
        if (source == nullptr) {
            summary.updated = false;
            continue;
        }
        // A stale member list met before may have changed the members of any summary of the
        // same group.
        if (m_bFoldsStale)
            makeMemberFolds();
        const CMemberFold& members = m_memberFolds[i];
        CMDPartial folded;
        for (uint32_t slot : members.wholeSlots)
            folded.add(foldSlot(slot));
        folded.add(members.rest);
        const int result = source->concentrator->summarizeFolded(source->version, summary, folded);
        if (result == IMeterDataConcentrator::SUMMARY_STALE_LIST)
            m_pSources->updateSource(summary.groupAddress);
        summary.updated = result == IMeterDataConcentrator::SUMMARY_WRITTEN;
    }
}

void CMeterDataService::CMDSet::makeRuns()
{
    m_runs.runs.clear();
    uint32_t runSlot = 0;
    for (size_t k = 0; k < m_values.size(); ++k) {
        const uint32_t slot = slotOf(*m_values[k]);
        if (!m_runs.runs.empty() && slot == runSlot) {
            ++m_runs.runs.back().count;
            continue;
        }
        runSlot = slot;
        const bool orphan = slot == MAX_PROVIDERS;
        m_runs.runs.push_back({k, 1, orphan ? &m_nNoWordChanges : &m_indicatorChanges[slot],
                               orphan ? &m_nNoWordChanges : &m_flagChanges[slot]});
    }
    ++m_runs.layout;
    m_bRunsStale = false;
}

void CMeterDataService::CMDSet::makeMissingRecords(uint32_t slot)
{
    std::vector<CMDValue*>& records = m_providerRecords[slot];
    const size_t missing = static_cast<size_t>(std::count(records.begin(), records.end(), nullptr));
    const std::span<CMDValue> made = m_records.make(missing);
    const AddressList& list = m_pProviders->getSlot(slot).addresses;
    auto next = made.begin();
    for (size_t k = 0; k < records.size(); ++k) {
        if (records[k] != nullptr)
            continue;
        CMDValue& record = *next++;
        record.address = list[static_cast<int32_t>(k)];
        record.present = true;
        record.fastChanged = &m_fastChanged[slot];
        record.indicatorChanged = &m_indicatorChanged[slot];
        records[k] = &record;
    }
}

CMeterDataService::CMDValue* CMeterDataService::CMDSet::adoptOrphan(tagPROP_ADDR_BF address, uint32_t slot)
{
    auto it = m_orphans.find(address);
    if (it == m_orphans.end())
        return nullptr;
    CMDValue* record = it->second;
    m_orphans.erase(it);
    record->present = true;
    record->fastChanged = &m_fastChanged[slot];
    record->indicatorChanged = &m_indicatorChanged[slot];
    return record;
}

void CMeterDataService::CMDSet::dropRecord(CMDValue* record)
{
    if (record->references == 0) {
        m_records.free(record);
        return;
    }
    record->present = false;
    record->fastChanged = &m_nNoFastChange;
    record->indicatorChanged = &m_nNoIndicatorChange;
    m_orphans.emplace(record->address, record);
}

void CMeterDataService::CMDSet::freeUnreferencedOrphans()
{
    for (auto it = m_orphans.begin(); it != m_orphans.end();) {
        if (it->second->references == 0) {
            m_records.free(it->second);
            it = m_orphans.erase(it);
        } else {
            ++it;
        }
    }
}

bool CMeterDataService::CMDSet::isTarget(tagPROP_ADDR_BF address, uint32_t slot, uint32_t position) const
{
    CAddrPos where;
    return m_pProviders->find(address, where) && where == CAddrPos{slot, position};
}

void CMeterDataService::CMDSet::useSlot(uint32_t slot)
{
    const AddressList& list = m_pProviders->getSlot(slot).addresses;
    m_fastSequence[slot] = 0;
    m_indicatorSequence[slot] = 0;
    m_copiedStamps[slot] = {};
    m_fastChanged[slot] = 0;
    m_indicatorChanged[slot] = 0;
    m_used[slot] = 1;
    noteLayoutChange();
    std::vector<CMDValue*>& records = m_providerRecords[slot];
    records.clear();
    records.reserve(static_cast<size_t>(list.size()));
    for (int32_t k = 0; k < list.size(); ++k) {
        CMDValue* record = nullptr;
        if (isTarget(list[k], slot, static_cast<uint32_t>(k)))
            record = adoptOrphan(list[k], slot);
        records.push_back(record);
    }
    makeMissingRecords(slot);
}

CMeterDataService::CMDValue* CMeterDataService::CMDSet::resolve(tagPROP_ADDR_BF address)
{
    CMDValue* record = nullptr;
    CAddrPos where;
    if (m_pProviders->find(address, where)) {
        if (!m_used[where.slot])
            useSlot(where.slot);
        record = m_providerRecords[where.slot][where.position];
    } else {
        auto it = m_orphans.find(address);
        if (it != m_orphans.end()) {
            record = it->second;
        } else {
            record = m_records.make(1).data();
            record->address = address;
            record->fastChanged = &m_nNoFastChange;
            record->indicatorChanged = &m_nNoIndicatorChange;
            m_orphans.emplace(address, record);
        }
    }
    ++record->references;
    return record;
}

void CMeterDataService::CMDSet::resolveMembers(size_t summary, const AddressList& members)
{
    m_bFoldsStale = true;
    std::vector<CMDValue*>& records = m_groupMembers[summary];
    records.clear();
    records.reserve(static_cast<size_t>(members.size()));
    for (int32_t i = 0; i < members.size(); ++i)
        records.push_back(resolve(members[i]));
}

void CMeterDataService::CMDSet::releaseMembers(size_t summary)
{
    m_bFoldsStale = true;
    for (CMDValue* record : m_groupMembers[summary])
        --record->references;
    m_groupMembers[summary].clear();
}

void CMeterDataService::CMDSet::refresh()
{
    // Only the set's own providers report a stale list, so an address the set holds as an
    // orphan could never become present when it enters the list of a provider the set does not
    // use: one whose list was empty, or out of date, when the set named the address. While
    // the set holds orphans, those providers' lists are fetched again (an unchanged version
    // costs nothing more); one that now lists an orphan's address is adopted and read below.
    if (!m_orphans.empty()) {
        for (uint32_t slot = 0; slot < m_pProviders->getSlotCount(); ++slot) {
            if (!m_used[slot])
                m_pProviders->updateProvider(slot);
        }
    }
    // Each bridge's data was written on the processing thread's core and is fetched from there:
    // the next used slot's supplier is asked for while this one is read.
    if (m_bFoldsStale)
        makeMemberFolds();
    const uint32_t slots = m_pProviders->getSlotCount();
    const auto nextUsed = [this, slots](uint32_t from) {
        while (from < slots && !m_used[from])
            ++from;
        return from;
    };
    // Words nobody reads are left where they are, the copy being nearly all of a refresh; the
    // sequence kept is the one last copied, so the first copying refresh after brings the newest
    // words the bridge offers even though they were taken meanwhile.
    const bool copyFast = (m_wordsRead & READS_FAST_METER_WORDS) != 0 || !m_summaries.empty();
    const bool copyIndicator = (m_wordsRead & READS_INDICATOR_WORDS) != 0;
    for (uint32_t slot = nextUsed(0), next = 0; slot < slots; slot = next) {
        next = nextUsed(slot + 1);
        if (next < slots)
            prefetchBytes(m_pProviders->getSlot(next).ownBytes);
        uint32_t fastSequence = m_fastSequence[slot];
        uint32_t indicatorSequence = m_indicatorSequence[slot];
        uint32_t changedWords = 0;
        const int result = m_pProviders->getChangeState(slot, fastSequence, indicatorSequence,
                                                        m_providerRecords[slot], changedWords, copyFast, copyIndicator,
                                                        m_copiedStamps[slot]);
        if (changedWords & IMeterDataSupplier::WORDS_INDICATOR)
            ++m_indicatorChanges[slot];
        if (changedWords & IMeterDataSupplier::WORDS_FAST_FLAGS)
            ++m_flagChanges[slot];
        const bool fast = copyFast && (result == IMeterDataSupplier::CHANGE_FAST || result == IMeterDataSupplier::CHANGE_BOTH);
        const bool indicator =
            copyIndicator && (result == IMeterDataSupplier::CHANGE_INDICATOR || result == IMeterDataSupplier::CHANGE_BOTH);
        m_fastChanged[slot] = fast ? 1 : 0;
        m_indicatorChanged[slot] = indicator ? 1 : 0;
        if (fast) {
            m_fastSequence[slot] = fastSequence;
            ++m_fastTakes[slot];
        }
        if (indicator)
            m_indicatorSequence[slot] = indicatorSequence;
        if (m_wholeHeld[slot] && !m_bFoldsStale)
            foldSlot(slot);
    }

    summarizeGroups();
    // A stale list met above may have moved records to other providers.
    if (m_bRunsStale)
        makeRuns();
}

void CMeterDataService::CMDSet::reset()
{
    const auto clear = [](CMDValue* record) {
        record->fastMeterWord = 0;
        record->indicatorWord = 0;
    };
    for (uint32_t slot = 0; slot < MAX_PROVIDERS; ++slot) {
        for (CMDValue* record : m_providerRecords[slot])
            clear(record);
        // As a slot newly used: the next refresh copies whatever the supplier holds.
        m_fastSequence[slot] = 0;
        m_indicatorSequence[slot] = 0;
        m_copiedStamps[slot] = {};
        m_fastChanged[slot] = 0;
        m_indicatorChanged[slot] = 0;
    }
    for (const auto& orphan : m_orphans)
        clear(orphan.second);
    for (CMDSummary* summary : m_summaries) {
        std::fill(std::begin(summary->counts), std::end(summary->counts), 0u);
        summary->levels = 0;
        summary->updated = false;
    }
    // Readers read every record again, the folds are made again from the cleared words.
    noteLayoutChange();
}

bool CMeterDataService::CMDSet::appendAddresses(const AddressList& addresses)
{
    if (anyListed(m_values, [](const CMDValue* v) { return v->address; }, addresses))
        return false;
    m_values.reserve(m_values.size() + static_cast<size_t>(addresses.size()));
    for (int32_t i = 0; i < addresses.size(); ++i)
        m_values.push_back(resolve(addresses[i]));
    noteLayoutChange();
    return true;
}

bool CMeterDataService::CMDSet::appendGroups(const AddressList& groupAddresses)
{
    if (anyListed(m_summaries, [](const CMDSummary* s) { return s->groupAddress; }, groupAddresses))
        return false;
    for (int32_t i = 0; i < groupAddresses.size(); ++i) {
        auto* summary = new CMDSummary;
        summary->groupAddress = groupAddresses[i];
        m_summaries.push_back(summary);
        m_groupMembers.emplace_back();
        m_bFoldsStale = true;
        if (const CSourceReg::CSource* source = m_pSources->find(summary->groupAddress)) {
            summary->hasSource = true;
            resolveMembers(m_summaries.size() - 1, source->members);
        }
    }
    return true;
}

template <typename TItem, typename TAddressOf>
bool CMeterDataService::CMDSet::anyListed(const std::vector<TItem*>& list, TAddressOf addressOf,
                                          const AddressList& given)
{
    std::set<tagPROP_ADDR_BF> listed;
    for (const TItem* item : list)
        listed.insert(addressOf(item));
    for (int32_t i = 0; i < given.size(); ++i) {
        if (listed.count(given[i]) != 0)
            return true;
    }
    return false;
}

template <typename TItem, typename TAddressOf>
bool CMeterDataService::CMDSet::findRemoved(const std::vector<TItem*>& list, TAddressOf addressOf,
                                            const AddressList& given, std::vector<bool>& removed)
{
    // The last position of each address.
    std::map<tagPROP_ADDR_BF, size_t> last;
    for (size_t k = 0; k < list.size(); ++k)
        last[addressOf(list[k])] = k;
    removed.assign(list.size(), false);
    std::set<tagPROP_ADDR_BF> seen;
    for (int32_t i = 0; i < given.size(); ++i) {
        auto it = last.find(given[i]);
        if (it == last.end() || !seen.insert(given[i]).second)
            return false;
        removed[it->second] = true;
    }
    return true;
}

bool CMeterDataService::CMDSet::removeAddresses(const AddressList& addresses)
{
    std::vector<bool> removed;
    if (!findRemoved(m_values, [](const CMDValue* v) { return v->address; }, addresses, removed)) {
        trace("\nExisting MD PA List\n");
        for (const CMDValue* value : m_values)
            trace("[%d], ", static_cast<int>(value->address.raw));
        trace("\nRemoving MD PA List\n");
        for (int32_t i = 0; i < addresses.size(); ++i)
            trace("[%d], ", static_cast<int>(addresses[i].raw));
        trace("\nCut set PA List\n");
        for (int32_t i = 0; i < addresses.size(); ++i) {
            for (size_t k = 0; k < m_values.size(); ++k) {
                if (m_values[k]->address == addresses[i])
                    trace("[%d]->[%d],  ", static_cast<int>(i), static_cast<int>(k));
            }
        }
        return false;
    }
    std::vector<CMDValue*> kept;
    kept.reserve(m_values.size());
    for (size_t k = 0; k < m_values.size(); ++k) {
        if (removed[k])
            --m_values[k]->references;
        else
            kept.push_back(m_values[k]);
    }
    m_values.swap(kept);
    noteLayoutChange();
    freeUnreferencedOrphans();
    return true;
}

bool CMeterDataService::CMDSet::removeGroups(const AddressList& groupAddresses)
{
    std::vector<bool> removed;
    if (!findRemoved(m_summaries, [](const CMDSummary* s) { return s->groupAddress; }, groupAddresses, removed))
        return false;
    size_t out = 0;
    for (size_t k = 0; k < m_summaries.size(); ++k) {
        if (removed[k]) {
            releaseMembers(k);
            delete m_summaries[k];
            continue;
        }
        m_summaries[out] = m_summaries[k];
        m_groupMembers[out].swap(m_groupMembers[k]);
        ++out;
    }
    m_summaries.resize(out);
    m_groupMembers.resize(out);
    m_bFoldsStale = true;
    freeUnreferencedOrphans();
    return true;
}

void CMeterDataService::CMDSet::replaceAddresses(const AddressList& addresses)
{
    // The new list takes its references before the old one lets go, so that a record of an
    // address in both is never freed in between.
    std::vector<CMDValue*> values;
    values.reserve(static_cast<size_t>(addresses.size()));
    for (int32_t i = 0; i < addresses.size(); ++i)
        values.push_back(resolve(addresses[i]));
    for (CMDValue* value : m_values)
        --value->references;
    m_values.swap(values);
    noteLayoutChange();
    freeUnreferencedOrphans();
}

void CMeterDataService::CMDSet::editAddresses(const AddressList& addresses)
{
    const std::set<tagPROP_ADDR_BF> given(addresses.begin(), addresses.end());
    std::set<tagPROP_ADDR_BF> listed;
    std::vector<CMDValue*> values;
    values.reserve(m_values.size() + static_cast<size_t>(addresses.size()));
    for (CMDValue* value : m_values) {
        if (given.count(value->address) != 0) {
            values.push_back(value);
            listed.insert(value->address);
        } else {
            --value->references;
        }
    }
    for (int32_t i = 0; i < addresses.size(); ++i) {
        if (listed.insert(addresses[i]).second)
            values.push_back(resolve(addresses[i]));
    }
    m_values.swap(values);
    noteLayoutChange();
    freeUnreferencedOrphans();
}

void CMeterDataService::CMDSet::onProviderAdded(uint32_t slot)
{
    // Only a set holding orphans that the provider supplies starts to use it now; the others
    // do when one of their lists first names one of its addresses.
    for (const auto& [address, record] : m_orphans) {
        CAddrPos where;
        if (m_pProviders->find(address, where) && where.slot == slot) {
            useSlot(slot);
            return;
        }
    }
}

void CMeterDataService::CMDSet::onProviderRemoved(uint32_t slot)
{
    if (!m_used[slot])
        return;
    for (CMDValue* record : m_providerRecords[slot])
        dropRecord(record);
    m_providerRecords[slot].clear();
    m_used[slot] = 0;
    noteLayoutChange();
}

void CMeterDataService::CMDSet::onProviderUpdated(uint32_t slot)
{
    if (!m_used[slot]) {
        onProviderAdded(slot);
        return;
    }
    // Each address keeps its record across the move (its last position in the old list is the
    // one lists referred to); the records of addresses that left become orphans.
    noteLayoutChange();
    m_copiedStamps[slot] = {};
    std::vector<CMDValue*> old;
    old.swap(m_providerRecords[slot]);
    std::map<tagPROP_ADDR_BF, size_t> byAddress;
    for (size_t k = 0; k < old.size(); ++k)
        byAddress[old[k]->address] = k;
    std::vector<bool> moved(old.size(), false);

    const AddressList& list = m_pProviders->getSlot(slot).addresses;
    std::vector<CMDValue*>& records = m_providerRecords[slot];
    records.reserve(static_cast<size_t>(list.size()));
    for (int32_t k = 0; k < list.size(); ++k) {
        const tagPROP_ADDR_BF address = list[k];
        CMDValue* record = nullptr;
        if (isTarget(address, slot, static_cast<uint32_t>(k))) {
            auto it = byAddress.find(address);
            if (it != byAddress.end() && !moved[it->second]) {
                record = old[it->second];
                moved[it->second] = true;
            } else {
                record = adoptOrphan(address, slot);
            }
        }
        records.push_back(record);
    }
    makeMissingRecords(slot);
    for (size_t k = 0; k < old.size(); ++k) {
        if (!moved[k])
            dropRecord(old[k]);
    }
}

void CMeterDataService::CMDSet::onSourceAdded(tagPROP_ADDR_BF groupAddress, const AddressList& members)
{
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries[i]->groupAddress != groupAddress)
            continue;
        m_summaries[i]->hasSource = true;
        resolveMembers(i, members);
    }
}

void CMeterDataService::CMDSet::onSourceRemoved(tagPROP_ADDR_BF groupAddress)
{
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries[i]->groupAddress != groupAddress)
            continue;
        m_summaries[i]->hasSource = false;
        releaseMembers(i);
    }
    freeUnreferencedOrphans();
}

void CMeterDataService::CMDSet::onSourceUpdated(tagPROP_ADDR_BF groupAddress, const AddressList& members)
{
    for (size_t i = 0; i < m_summaries.size(); ++i) {
        if (m_summaries[i]->groupAddress != groupAddress)
            continue;
        releaseMembers(i);
        resolveMembers(i, members);
    }
    freeUnreferencedOrphans();
}

// ---- Provider registry --------------------------------------------------------------------

bool CMeterDataService::CProviderReg::find(tagPROP_ADDR_BF address, CAddrPos& where) const
{
    auto it = m_addressMap.find(address);
    if (it == m_addressMap.end())
        return false;
    where = it->second;
    return true;
}

void CMeterDataService::CProviderReg::leaveSet(CMDSet* set)
{
    m_sets.erase(std::remove(m_sets.begin(), m_sets.end(), set), m_sets.end());
}

void CMeterDataService::CProviderReg::enterAddresses(uint32_t slot)
{
    const AddressList& list = m_slots[slot].addresses;
    for (int32_t k = 0; k < list.size(); ++k)
        m_addressMap[list[k]] = CAddrPos{slot, static_cast<uint32_t>(k)};
}

void CMeterDataService::CProviderReg::removeAddresses(uint32_t slot)
{
    // Only the entries still naming this slot: an address that a later provider entered is
    // that provider's.
    const AddressList& list = m_slots[slot].addresses;
    for (int32_t k = 0; k < list.size(); ++k) {
        auto it = m_addressMap.find(list[k]);
        if (it != m_addressMap.end() && it->second.slot == slot)
            m_addressMap.erase(it);
    }
}

bool CMeterDataService::CProviderReg::add(IMeterDataSupplier* supplier)
{
    if (supplier == nullptr)
        return false;
    uint32_t slot = static_cast<uint32_t>(m_slots.size());
    for (uint32_t s = 0; s < m_slots.size(); ++s) {
        if (m_slots[s].supplier == supplier)
            return false;
        if (m_slots[s].supplier == nullptr && slot == m_slots.size())
            slot = s;
    }
    if (slot == m_slots.size()) {
        if (slot >= MAX_PROVIDERS)
            return false;
        m_slots.emplace_back();
    }
    CSlot& entry = m_slots[slot];
    entry.supplier = supplier;
    entry.ownBytes = supplier->getOwnBytes();
    supplier->getAddressList(entry.version, entry.addresses);
    enterAddresses(slot);
    for (CMDSet* set : m_sets)
        set->onProviderAdded(slot);
    return true;
}

bool CMeterDataService::CProviderReg::remove(IMeterDataSupplier* supplier)
{
    for (uint32_t slot = 0; slot < m_slots.size(); ++slot) {
        if (supplier == nullptr || m_slots[slot].supplier != supplier)
            continue;
        removeAddresses(slot);
        m_slots[slot] = CSlot();
        for (CMDSet* set : m_sets)
            set->onProviderRemoved(slot);
        return true;
    }
    return false;
}

int CMeterDataService::CProviderReg::getChangeState(uint32_t slot, uint32_t& fastSequence,
                                                    uint32_t& indicatorSequence,
                                                    const std::vector<CMDValue*>& records, uint32_t& changedWords,
                                                    bool copyFast, bool copyIndicator,
                                                    IMeterDataSupplier::CCopiedStamps& copied)
{
    changedWords = 0;
    CSlot& entry = m_slots[slot];
    if (entry.supplier == nullptr)
        return IMeterDataSupplier::CHANGE_NONE;
    const int result = entry.supplier->takeChangesStamped(entry.version, fastSequence, indicatorSequence, records,
                                                          changedWords, copyFast, copyIndicator, copied);
    if (result == IMeterDataSupplier::CHANGE_STALE_LIST)
        updateProvider(slot);
    return result;
}

void CMeterDataService::CProviderReg::updateProvider(uint32_t slot)
{
    CSlot& entry = m_slots[slot];
    if (entry.supplier == nullptr)
        return;
    uint32_t version = 0;
    AddressList list;
    entry.supplier->getAddressList(version, list);
    if (version == entry.version)
        return;
    removeAddresses(slot);
    entry.addresses = std::move(list);
    entry.version = version;
    enterAddresses(slot);
    for (CMDSet* set : m_sets)
        set->onProviderUpdated(slot);
}

void CMeterDataService::CProviderReg::updateAll()
{
    for (uint32_t slot = 0; slot < m_slots.size(); ++slot)
        updateProvider(slot);
}

// ---- Source registry ----------------------------------------------------------------------

const CMeterDataService::CSourceReg::CSource* CMeterDataService::CSourceReg::find(tagPROP_ADDR_BF groupAddress) const
{
    auto it = m_sources.find(groupAddress);
    return it != m_sources.end() ? &it->second : nullptr;
}

void CMeterDataService::CSourceReg::leaveSet(CMDSet* set)
{
    m_sets.erase(std::remove(m_sets.begin(), m_sets.end(), set), m_sets.end());
}

bool CMeterDataService::CSourceReg::add(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress)
{
    if (concentrator == nullptr || m_sources.count(groupAddress) != 0)
        return false;
    CSource& source = m_sources[groupAddress];
    source.concentrator = concentrator;
    concentrator->getMemberAddresses(source.version, source.members);
    for (CMDSet* set : m_sets)
        set->onSourceAdded(groupAddress, source.members);
    return true;
}

bool CMeterDataService::CSourceReg::remove(IMeterDataConcentrator* concentrator)
{
    auto it = std::find_if(m_sources.begin(), m_sources.end(),
                           [&](const auto& entry) { return entry.second.concentrator == concentrator; });
    if (concentrator == nullptr || it == m_sources.end())
        return false;
    const tagPROP_ADDR_BF groupAddress = it->first;
    m_sources.erase(it);
    for (CMDSet* set : m_sets)
        set->onSourceRemoved(groupAddress);
    return true;
}

void CMeterDataService::CSourceReg::updateSource(tagPROP_ADDR_BF groupAddress)
{
    auto it = m_sources.find(groupAddress);
    if (it == m_sources.end())
        return;
    CSource& source = it->second;
    uint32_t version = 0;
    AddressList members;
    source.concentrator->getMemberAddresses(version, members);
    if (version == source.version)
        return;
    source.version = version;
    source.members = std::move(members);
    for (CMDSet* set : m_sets)
        set->onSourceUpdated(groupAddress, source.members);
}

void CMeterDataService::CSourceReg::updateAll()
{
    std::vector<tagPROP_ADDR_BF> groups;
    for (const auto& entry : m_sources)
        groups.push_back(entry.first);
    for (tagPROP_ADDR_BF group : groups)
        updateSource(group);
}

// ---- The service --------------------------------------------------------------------------

CMeterDataService::CMeterDataService() = default;

CMeterDataService::~CMeterDataService() = default;

CMeterDataService::CMDSet* CMeterDataService::findSet(uint32_t setNumber)
{
    auto it = m_sets.find(setNumber);
    return it != m_sets.end() ? it->second.get() : nullptr;
}

void CMeterDataService::createSet(CSetHandle& handle, const AddressList& addresses, const AddressList& groupAddresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    handle.setNumber = m_nNextSet++;
    auto set = std::make_unique<CMDSet>(&m_providers, &m_sources);
    CMDSet* made = set.get();
    m_sets[handle.setNumber] = std::move(set);
    // Appending to an empty set refuses nothing: an address named twice refers twice to one
    // record, a group named twice gets two summaries.
    made->appendAddresses(addresses);
    made->appendGroups(groupAddresses);
    made->fillHandle(handle);
}

bool CMeterDataService::refreshSet(uint32_t setNumber)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(setNumber);
    if (set == nullptr)
        return false;
    set->refresh();
    return true;
}

bool CMeterDataService::deleteSet(uint32_t setNumber)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_sets.erase(setNumber) != 0;
}

bool CMeterDataService::appendSetGroups(CSetHandle& handle, const AddressList& groupAddresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    const bool done = set->appendGroups(groupAddresses);
    set->fillHandle(handle);
    return done;
}

bool CMeterDataService::appendSetAddresses(CSetHandle& handle, const AddressList& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    const bool done = set->appendAddresses(addresses);
    set->fillHandle(handle);
    return done;
}

bool CMeterDataService::removeSetGroups(CSetHandle& handle, const AddressList& groupAddresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    const bool done = set->removeGroups(groupAddresses);
    set->fillHandle(handle);
    return done;
}

bool CMeterDataService::removeSetAddresses(CSetHandle& handle, const AddressList& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    const bool done = set->removeAddresses(addresses);
    set->fillHandle(handle);
    return done;
}

bool CMeterDataService::replaceSetAddresses(CSetHandle& handle, const AddressList& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    set->replaceAddresses(addresses);
    set->fillHandle(handle);
    return true;
}

bool CMeterDataService::editSetAddresses(CSetHandle& handle, const AddressList& addresses)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(handle.setNumber);
    if (set == nullptr)
        return false;
    set->editAddresses(addresses);
    set->fillHandle(handle);
    return true;
}

bool CMeterDataService::setWordsRead(uint32_t setNumber, uint32_t words)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(setNumber);
    if (set == nullptr)
        return false;
    set->setWordsRead(words);
    return true;
}

bool CMeterDataService::resetSet(uint32_t setNumber)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    CMDSet* set = findSet(setNumber);
    if (set == nullptr)
        return false;
    set->reset();
    return true;
}

void CMeterDataService::updateLists()
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    m_providers.updateAll();
    m_sources.updateAll();
}

bool CMeterDataService::addProvider(IMeterDataSupplier* supplier)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_providers.add(supplier);
}

bool CMeterDataService::removeProvider(IMeterDataSupplier* supplier)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_providers.remove(supplier);
}

bool CMeterDataService::addSource(IMeterDataConcentrator* concentrator, tagPROP_ADDR_BF groupAddress)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_sources.add(concentrator, groupAddress);
}

bool CMeterDataService::removeSource(IMeterDataConcentrator* concentrator)
{
    std::lock_guard<CGenericMutex> guard(m_lock);
    return m_sources.remove(concentrator);
}
