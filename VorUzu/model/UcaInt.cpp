/*
 * Keeps one integer and tells the owner when it changes; outside writes pass the index and
 * read-only check first, then share setValue with the node's own writes.
 */
#include "VorUzu/model/UcaInt.h"

#include "core/IString.h"

bool CUcaInt::setProperty(int index, const int& value)
{
    if (!canSet(index))
        return false;
    setValue(value, true);
    return true;
}

bool CUcaInt::getProperty(int index, int& value)
{
    if (!answers(index))
        return false;
    value = m_nValue;
    return true;
}

bool CUcaInt::getProperty(int index, float& value)
{
    if (!answers(index))
        return false;
    // A float holds integers exactly only up to 16777216, so 16777217 reads back as 16777216.
    value = static_cast<float>(m_nValue);
    return true;
}

bool CUcaInt::getProperty(int index, IString& value)
{
    if (!answers(index))
        return false;
    value.format("%d", m_nValue);
    return true;
}

void CUcaInt::setValue(int value, bool notify)
{
    if (value == m_nValue)
        return;
    // Stored before the notice, so a listener that reads the property back gets the new value.
    m_nValue = value;
    if (notify)
        notifyOwner();
}
