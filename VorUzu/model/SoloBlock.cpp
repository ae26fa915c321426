/*
 * Derives a total from two solo inputs and tells the owner only of values that really changed.
 */
#include "VorUzu/model/SoloBlock.h"

#include "VorUzu/model/PropAddr.h"

bool CSoloBlock::setProperty(int index, const bool& value)
{
    switch (index) {
    case I_SOLO_IND:
        setSolo(value);
        return true;
    case I_SOLO_GRP:
        setGroupSolo(value);
        return true;
    default:
        // The total ends here too: it can be read but not written, as it follows from the inputs.
        return false;
    }
}

bool CSoloBlock::setProperty(int index, const int& value)
{
    // Zero and negative numbers mean off, so a written 5 reads back as 1.
    return setProperty(index, value > 0);
}

bool CSoloBlock::getProperty(int index, bool& value)
{
    switch (index) {
    case I_SOLO_IND: value = m_bSolo; return true;
    case I_SOLO_GRP: value = m_bGroupSolo; return true;
    case I_SOLO_TOT: value = m_bTotal; return true;
    default: return false;
    }
}

bool CSoloBlock::getProperty(int index, int& value)
{
    bool flag = false;
    if (!getProperty(index, flag))
        return false;
    value = flag ? 1 : 0;
    return true;
}

void CSoloBlock::getAddresses(std::vector<int>& indices)
{
    indices = {I_SOLO_IND, I_SOLO_GRP, I_SOLO_TOT};
}

void CSoloBlock::setSolo(bool solo) { setInput(m_bSolo, solo, I_SOLO_IND); }
void CSoloBlock::setGroupSolo(bool solo) { setInput(m_bGroupSolo, solo, I_SOLO_GRP); }

void CSoloBlock::setInput(bool& input, bool value, int index)
{
    if (input == value)
        return;
    input = value;
    // Updated before the first notice, so that code reading the total while it handles the input's
    // change finds the new value. With group solo on, switching own solo off keeps the total on
    // and announces only the input.
    const bool totalChanged = updateTotal();
    notifyOwner(index);
    if (totalChanged)
        notifyOwner(I_SOLO_TOT);
}

bool CSoloBlock::updateTotal()
{
    const bool total = m_bSolo || m_bGroupSolo;
    const bool changed = total != m_bTotal;
    m_bTotal = total;
    return changed;
}
