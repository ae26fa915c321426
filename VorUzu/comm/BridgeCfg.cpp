/*
 * Moves the bridge's settings through an archive in either direction and guards indexed access to
 * them. One serialize serves reading and writing, and it stops at the first failed field, so a
 * failed read can leave the earlier fields already replaced.
 */
#include "VorUzu/comm/BridgeCfg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/IndexedField.h"

bool CBridgeCfg::serialize(IArchive& archive)
{
    // Setting 0 sits ahead of the two bools on the wire and settings 1 to 4 behind them, so the
    // array cannot go as one block.
    if (!transferVersion(archive, VERSION)
        || !transferAll(archive, m_settings[0], m_bVerifyClosedLoop, m_bSecondFlag, m_settings[1], m_settings[2],
                        m_settings[3], m_settings[4]))
        return false;
    for (auto& input : m_gpiActions)
        if (!transferAll(archive, input[0], input[1]))
            return false;
    return true;
}

uint32_t CBridgeCfg::getSetting(int32_t index) const
{
    return indexedfield::valueAt(m_settings, index);
}

bool CBridgeCfg::setSetting(int32_t index, uint32_t value)
{
    return indexedfield::storeAt(m_settings, index, value);
}

uint32_t CBridgeCfg::getGpiAction(int32_t input, int32_t edge) const
{
    // Input 2 with edge 1 is the last valid pair; input 3 or edge 2 reads as 0.
    if (input < 0 || input >= GPI_COUNT || edge < 0 || edge >= GPI_EDGE_COUNT)
        return 0;
    return m_gpiActions[input][edge];
}

bool CBridgeCfg::setGpiAction(int32_t input, int32_t edge, uint32_t code)
{
    if (input < 0 || input >= GPI_COUNT || edge < 0 || edge >= GPI_EDGE_COUNT)
        return false;
    m_gpiActions[input][edge] = code;
    return true;
}
