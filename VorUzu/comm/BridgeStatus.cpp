/*
 * Reads or writes the bridge's status in wire order, compares two statuses by the fields the
 * program acts on, and gives bounds-checked access to the arrays. The element type of each array
 * decides what an outside index reads as: 0 or false.
 */
#include "VorUzu/comm/BridgeStatus.h"

#include "VorUzu/comm/ArchiveTransfer.h"
#include "VorUzu/comm/IndexedField.h"

#include <algorithm>
#include <iterator>

using indexedfield::storeAt;
using indexedfield::valueAt;

bool CBridgeStatus::serialize(IArchive& archive)
{
    // The chain stops at the first failure, so on a failed read the earlier fields may already
    // hold new values.
    return transferVersion(archive, VERSION) && transfer(archive, m_nTopologyId) && transferArray(archive, m_values)
        && transferArray(archive, m_propertyFlags) && transferArray(archive, m_statusFlags)
        && transferArray(archive, m_gpiStates);
}

bool CBridgeStatus::actsAs(const CBridgeStatus& other) const
{
    // Two statuses that differ only in m_values or m_statusFlags count as the same here. A field
    // the program starts to act on has to be added to this comparison.
    return m_nTopologyId == other.m_nTopologyId
        && std::equal(std::begin(m_propertyFlags), std::end(m_propertyFlags), std::begin(other.m_propertyFlags))
        && std::equal(std::begin(m_gpiStates), std::end(m_gpiStates), std::begin(other.m_gpiStates));
}

// Index 2 is the last valid one here; 3 or -1 reads as 0, and the setter returns false.
uint32_t CBridgeStatus::getValue(int32_t index) const { return valueAt(m_values, index); }
bool CBridgeStatus::setValue(int32_t index, uint32_t value) { return storeAt(m_values, index, value); }
bool CBridgeStatus::getPropertyFlag(int32_t index) const { return valueAt(m_propertyFlags, index); }
bool CBridgeStatus::setPropertyFlag(int32_t index, bool value) { return storeAt(m_propertyFlags, index, value); }
bool CBridgeStatus::getStatusFlag(int32_t index) const { return valueAt(m_statusFlags, index); }
bool CBridgeStatus::setStatusFlag(int32_t index, bool value) { return storeAt(m_statusFlags, index, value); }
int32_t CBridgeStatus::getGpiState(int32_t input) const { return valueAt(m_gpiStates, input); }
bool CBridgeStatus::setGpiState(int32_t input, int32_t state) { return storeAt(m_gpiStates, input, state); }
