/*
 * Loads and saves the Ethernet settings through one shared reader. The constructor reads into the
 * object's members and readStored into locals, so both take the same defaults. settingsOf then
 * turns either result into the server's form.
 */
#include "VorUzu/EthCfg.h"

namespace {

const char* const kSection = "VorUzu\\Ethernet Slot";
const char* const kEnabledNames[CEthCfg::SLOT_COUNT] = {"Enabled 1", "Enabled 2", "Enabled 3", "Enabled 4"};
const char* const kLocalHostNames[CEthCfg::SLOT_COUNT] = {"Local Host 1", "Local Host 2", "Local Host 3",
                                                         "Local Host 4"};
const char* const kNQueriesName = "N Queries";

// With four slots, 4 passes and becomes index 3, while 0 and 5 are refused before an array is
// touched.
bool isSlot(int slot)
{
    return slot >= 1 && slot <= CEthCfg::SLOT_COUNT;
}

}  // namespace

CEthCfg::CEthCfg()
{
    read(*this, m_slots, m_nQueries);
}

void CEthCfg::read(CCfgPersistence& store, CSlot (&slots)[SLOT_COUNT], int& nQueries)
{
    // Must come before the reads; the destructor names no section itself, so its writes rely on
    // this call having been made on the same object.
    store.setSection(kSection, 0);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // Only the first pair is enabled on a fresh installation.
        slots[i].m_bEnabled = store.readBool(kEnabledNames[i], i == 0);
        slots[i].m_bLocalHost = store.readBool(kLocalHostNames[i], false);
    }
    nQueries = store.readInt(kNQueriesName, DEFAULT_N_QUERIES);
}

CEthServer::CEthSettings CEthCfg::readStored()
{
    CCfgPersistence store;
    CSlot slots[SLOT_COUNT] = {};
    int nQueries = DEFAULT_N_QUERIES;
    read(store, slots, nQueries);
    return settingsOf(slots, nQueries);
}

CEthCfg::~CEthCfg()
{
    // Writes even when nothing was changed, so defaults taken at construction are stored too.
    for (int i = 0; i < SLOT_COUNT; ++i) {
        writeBool(kEnabledNames[i], m_slots[i].m_bEnabled);
        writeBool(kLocalHostNames[i], m_slots[i].m_bLocalHost);
    }
    writeInt(kNQueriesName, m_nQueries);
}

bool CEthCfg::isEnabled(int slot) const
{
    return isSlot(slot) && m_slots[slot - 1].m_bEnabled;
}

void CEthCfg::setEnabled(int slot, bool enabled)
{
    if (isSlot(slot))
        m_slots[slot - 1].m_bEnabled = enabled;
}

bool CEthCfg::usesLocalHost(int slot) const
{
    return isSlot(slot) && m_slots[slot - 1].m_bLocalHost;
}

void CEthCfg::setLocalHost(int slot, bool localHost)
{
    if (isSlot(slot))
        m_slots[slot - 1].m_bLocalHost = localHost;
}

CEthServer::CEthSettings CEthCfg::getEthSettings() const
{
    return settingsOf(m_slots, m_nQueries);
}

CEthServer::CEthSettings CEthCfg::settingsOf(const CSlot (&slots)[SLOT_COUNT], int nQueries)
{
    CEthServer::CEthSettings settings;
    // The braces fill by position: enabled first, local host second.
    for (int i = 0; i < SLOT_COUNT; ++i)
        settings.slots[i] = {slots[i].m_bEnabled, slots[i].m_bLocalHost};
    settings.nQueries = nQueries;
    return settings;
}
