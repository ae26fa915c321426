/*
 * Builds meter messages from plain channel words and reads those words back when a processing set
 * is decoded, so a test can follow a value from message to entry. The processor first checks the
 * set's topology, then lays it out again if its list version differs, then decodes the listed
 * clusters and commits. The group turns member records, or an already folded partial, into one
 * summary. Processor and group each compare versions with their own public version field, which a
 * test changes to make a layout or list stale.
 */
#include "MeterFixtures.h"

#include <algorithm>
#include <cstring>

namespace metertest {

namespace {

template <typename TMsg>
TMsg meterMsg(uint32_t sequence, uint32_t topologyKey, const DeviceWords& words)
{
    TMsg message;
    message.setSeqNr(sequence);
    message.setTopologyKey(topologyKey);
    message.getRecords().resize(static_cast<int32_t>(words.size()));
    for (size_t r = 0; r < words.size(); ++r) {
        uint8_t* record = message.getRecords().getRecord(static_cast<int32_t>(r));
        message.getRecords().setHead(static_cast<int32_t>(r), 0xA0000000u + static_cast<uint32_t>(r));
        // Words past the fourth channel are dropped. Channel index 1 with word 0x0123 puts 0x23 in
        // byte 6 and 0x01 in byte 7, the layout wordAt reads back.
        for (size_t c = 0; c < words[r].size() && c < MAX_CHANNELS; ++c) {
            record[4 + 2 * c] = static_cast<uint8_t>(words[r][c]);
            record[5 + 2 * c] = static_cast<uint8_t>(words[r][c] >> 8);
        }
    }
    return message;
}

uint32_t wordAt(const uint8_t* record, size_t channel)
{
    return static_cast<uint32_t>(record[4 + 2 * channel]) | (static_cast<uint32_t>(record[5 + 2 * channel]) << 8);
}

} // namespace

tagPROP_ADDR_BF channelAddr(uint32_t bridge, uint32_t device, uint32_t channel)
{
    return withChannel(withDevice(makeBridgeAddr(bridge), device), channel);
}

AddressList addressList(std::initializer_list<tagPROP_ADDR_BF> addresses)
{
    AddressList list;
    for (tagPROP_ADDR_BF address : addresses)
        list.push_back(address);
    return list;
}

CFastMeterDataMsg fastMeterMsg(uint32_t sequence, uint32_t topologyKey, const DeviceWords& words)
{
    return meterMsg<CFastMeterDataMsg>(sequence, topologyKey, words);
}

CIndicatorDataMsg indicatorMsg(uint32_t sequence, uint32_t topologyKey, const DeviceWords& words)
{
    return meterMsg<CIndicatorDataMsg>(sequence, topologyKey, words);
}

// Channels count from 1, and a count of 0 still takes up a position with an empty list. The
// version stays as it is, so a set already laid out under it is not laid out again for the new
// device.
void TestProcessor::bindDevice(uint32_t bridge, uint32_t device, uint32_t channels)
{
    AddressList addresses;
    for (uint32_t c = 1; c <= channels; ++c)
        addresses.push_back(channelAddr(bridge, device, c));
    devices.push_back(addresses);
}

void TestProcessor::getAddressList(uint32_t& listVersion, AddressList& addresses)
{
    ++listFetches;
    listVersion = version;
    // push_back appends, so whatever the caller's list held must go first.
    addresses.resize(0);
    for (const AddressList& device : devices) {
        for (int32_t i = 0; i < device.size(); ++i)
            addresses.push_back(device[i]);
    }
}

int TestProcessor::process(CMDProcSet& set)
{
    if (set.getTopologyKey() != topologyKey)
        return PROCESS_OTHER_TOPOLOGY;
    // Addresses and positions run in parallel, one pair per channel: devices of 2, 0 and 1
    // channels give positions 0, 0, 2, so an empty position still counts.
    if (set.getVersion() != version) {
        AddressList addresses;
        CSTLVector<uint32_t> positions;
        for (size_t p = 0; p < devices.size(); ++p) {
            for (int32_t i = 0; i < devices[p].size(); ++i) {
                addresses.push_back(devices[p][i]);
                positions.push_back(static_cast<uint32_t>(p));
            }
        }
        set.setup(version, addresses, positions);
        ++layouts;
    }
    for (size_t k = 0; k < set.getClusterListSize(); ++k) {
        CMDProcSet::CMDCluster& cluster = *set.getListedCluster(k);
        const std::span<CMDProcSet::CMDCluster::CEntry> entries = cluster.getEntries();
        for (size_t c = 0; c < entries.size() && c < MAX_CHANNELS; ++c) {
            // A record is read only when its kind is new; otherwise the entry's word is left
            // untouched.
            if (cluster.isNewFast())
                entries[c].fastMeterWord = wordAt(cluster.getFastMeterRecord(), c);
            if (cluster.isNewIndicator())
                entries[c].indicatorWord = wordAt(cluster.getIndicatorRecord(), c);
        }
        ++decoded;
    }
    set.commit();
    return PROCESS_OK;
}

void TestGroup::getMemberAddresses(uint32_t& listVersion, AddressList& addresses)
{
    ++memberFetches;
    listVersion = version;
    addresses = members;
}

int TestGroup::summarize(uint32_t listVersion, IMeterDataService::CMDSummary& summary,
                         const std::vector<IMeterDataService::CMDValue*>& records)
{
    if (listVersion != version)
        return SUMMARY_STALE_LIST;
    uint32_t counts[4] = {0, 0, 0, 0};
    uint32_t unchanged = 0, present = 0, lowest = 31, highest = 0;
    for (const IMeterDataService::CMDValue* record : records) {
        if (!record->present) {
            // An absent member counts under bit 1 and is skipped before its change flag or word is
            // read.
            ++counts[1];
            continue;
        }
        ++present;
        if (*record->fastChanged == 0)
            ++unchanged;
        for (int bit = 0; bit < 4; ++bit)
            counts[bit] += (record->fastMeterWord >> bit) & 1;
        lowest = std::min(lowest, levelOf(record->fastMeterWord));
        highest = std::max(highest, levelOf(record->fastMeterWord));
    }
    // Absent members never add to unchanged, so one of them forces a write. An empty record list
    // compares 0 with 0 and leaves the summary alone.
    if (unchanged == records.size())
        return SUMMARY_UNCHANGED;
    std::copy(counts, counts + 4, summary.counts);
    // Only the low ten bits are replaced: highest level in bits 0 to 4, lowest from bit 5. Levels
    // 3 and 9 give 9 | (3 << 5) = 105; with nobody present they stay zero.
    summary.levels &= ~0x3FFu;
    if (present > 0)
        summary.levels |= highest | (lowest << 5);
    return SUMMARY_WRITTEN;
}

int TestGroup::summarizeFolded(uint32_t listVersion, IMeterDataService::CMDSummary& summary,
                               const IMeterDataService::CMDPartial& members)
{
    if (listVersion != version)
        return SUMMARY_STALE_LIST;
    // Here absent members are part of the total that unchanged must reach, and an empty partial
    // also ends as unchanged.
    if (members.unchanged == members.present + members.absent)
        return SUMMARY_UNCHANGED;
    members.writeTo(summary);
    return SUMMARY_WRITTEN;
}

} // namespace metertest
