/*
 * Transfers the bridge's network settings in wire order, with the name as a fixed-width field that
 * needs separate code for each direction. A failed read returns false but can leave the fields
 * before the failure already replaced.
 */
#include "VorUzu/comm/BridgeNetCfg.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/IndexedField.h"

#include <algorithm>
#include <cstring>

bool CBridgeNetCfg::serialize(IArchive& archive)
{
    if (!transferVersion(archive, VERSION) || !transfer(archive, m_bDhcp) || !transferArray(archive, m_settings)
        || !transfer(archive, m_bSecureConnection))
        return false;

    // Zeroed so that a short name is padded with NULs.
    char field[NAME_FIELD] = {};
    if (archive.isStoring()) {
        // A name of 14 characters sends its first 10, and the eleventh byte stays NUL.
        std::memcpy(field, m_name.c_str(), std::min<size_t>(static_cast<size_t>(m_name.size()), MAX_NAME_LENGTH));
        if (archive.write(field, 1, NAME_FIELD) != IArchive::AR_OK)
            return false;
    } else {
        if (archive.read(field, 1, NAME_FIELD) != IArchive::AR_OK)
            return false;
        // The last byte is cut off, so the text ends within the field even when the bridge
        // sent no NUL.
        field[MAX_NAME_LENGTH] = '\0';
        m_name.assign(field);
    }
    return transfer(archive, m_nFinalSetting);
}

uint32_t CBridgeNetCfg::getSetting(int32_t index) const
{
    return indexedfield::valueAt(m_settings, index);
}

bool CBridgeNetCfg::setSetting(int32_t index, uint32_t value)
{
    return indexedfield::storeAt(m_settings, index, value);
}
