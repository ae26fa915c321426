#include "VorUzu/EthCfg.h"

namespace {

const char* const kSection = "VorUzu\\Ethernet Slot";
const char* const kEnabledNames[CEthCfg::SLOT_COUNT] = {"Enabled 1", "Enabled 2", "Enabled 3", "Enabled 4"};
const char* const kLocalHostNames[CEthCfg::SLOT_COUNT] = {"Local Host 1", "Local Host 2", "Local Host 3",
                                                         "Local Host 4"};
const char* const kNQueriesName = "N Queries";

bool isSlot(int slot)
{
    return slot >= 1 && slot <= CEthCfg::SLOT_COUNT;
}

}  // namespace

CEthCfg::CEthCfg()
{
    setSection(kSection, 0);
    for (int i = 0; i < SLOT_COUNT; ++i) {
        // Only the first pair is enabled on a fresh installation.
        m_slots[i].m_bEnabled = readBool(kEnabledNames[i], i == 0);
        m_slots[i].m_bLocalHost = readBool(kLocalHostNames[i], false);
    }
    m_nQueries = readInt(kNQueriesName, DEFAULT_N_QUERIES);
}

CEthCfg::~CEthCfg()
{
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
    CEthServer::CEthSettings settings;
    for (int i = 0; i < SLOT_COUNT; ++i)
        settings.slots[i] = {m_slots[i].m_bEnabled, m_slots[i].m_bLocalHost};
    settings.nQueries = m_nQueries;
    return settings;
}
