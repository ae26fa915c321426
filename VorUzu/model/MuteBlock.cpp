/*
 * Keeps a channel's mute inputs and derives the total from them. Writes by index end in setMute,
 * addGroupMute or setSubnetMute, which update the state first and then notify the owner, so a
 * listener that reads back sees the new values. The total has no write path from outside.
 */
#include "VorUzu/model/MuteBlock.h"

#include <algorithm>

#include "VorUzu/model/PropAddr.h"

// The group sum is refused as a bool because it is changed by a signed step, which only the int
// overload can carry.
bool CMuteBlock::setProperty(int index, const bool& value)
{
    switch (index) {
    case I_MUTE_IND:
        setMute(value);
        return true;
    case I_MUTE_SUBNET_SUM:
        setSubnetMute(value);
        return true;
    default:
        return false;
    }
}

bool CMuteBlock::setProperty(int index, const int& value)
{
    switch (index) {
    case I_MUTE_IND:
        setMute(value > 0);
        return true;
    case I_MUTE_GRP_SUM:
        // The value is added, not stored: reading a count of 2 and writing 2 back would make it 4.
        addGroupMute(value);
        return true;
    case I_MUTE_SUBNET_SUM:
        setSubnetMute(value != 0);
        return true;
    default:
        return false;
    }
}

bool CMuteBlock::getProperty(int index, bool& value)
{
    switch (index) {
    case I_MUTE_IND: value = m_bMute; return true;
    case I_MUTE_GRP_SUM: value = m_nGroupMute > 0; return true;
    case I_MUTE_SUBNET_SUM: value = m_nSubnetMute > 0; return true;
    case I_MUTE_IND_TOT: value = m_bTotal; return true;
    default: return false;
    }
}

bool CMuteBlock::getProperty(int index, int& value)
{
    switch (index) {
    case I_MUTE_IND: value = m_bMute ? 1 : 0; return true;
    case I_MUTE_GRP_SUM: value = m_nGroupMute; return true;
    case I_MUTE_SUBNET_SUM: value = m_nSubnetMute; return true;
    case I_MUTE_IND_TOT: value = m_bTotal ? 1 : 0; return true;
    default: return false;
    }
}

void CMuteBlock::getAddresses(std::vector<int>& indices)
{
    indices = {I_MUTE_IND, I_MUTE_GRP_SUM, I_MUTE_SUBNET_SUM, I_MUTE_IND_TOT};
}

void CMuteBlock::setMute(bool mute)
{
    if (mute == m_bMute)
        return;
    m_bMute = mute;
    // The total is brought up to date before the first notification, so that both values already
    // agree when the owner hears of either.
    const bool totalChanged = updateTotal();
    notifyOwner(I_MUTE_IND);
    if (totalChanged)
        notifyOwner(I_MUTE_IND_TOT);
}

void CMuteBlock::addGroupMute(int delta)
{
    const int count = std::max(0, m_nGroupMute + delta);
    // Only a step between zero and above zero is reported: going from 1 to 2 stores the new count
    // silently.
    const bool crossesZero = (m_nGroupMute > 0) != (count > 0);
    m_nGroupMute = count;
    if (!crossesZero)
        return;
    const bool totalChanged = updateTotal();
    notifyOwner(I_MUTE_GRP_SUM);
    // If the channel's own mute is on, the total stays true whatever the groups do, and only the
    // group sum is reported.
    if (totalChanged)
        notifyOwner(I_MUTE_IND_TOT);
}

void CMuteBlock::setSubnetMute(bool mute)
{
    if (!mute && m_nSubnetMute <= 0)
        return;
    m_nSubnetMute += mute ? 1 : -1;
    // Unlike the group sum, each counted step is reported, also from 1 to 2.
    notifyOwner(I_MUTE_SUBNET_SUM);
}

bool CMuteBlock::updateTotal()
{
    const bool total = m_bMute || m_nGroupMute > 0;
    const bool changed = total != m_bTotal;
    m_bTotal = total;
    return changed;
}
