/*
 * Stores and returns text, telling the owner only when a write changes it.
 */
#include "VorUzu/model/UcaString.h"

bool CUcaString::setProperty(int index, const IString& value)
{
    if (!canSet(index))
        return false;
    if (!m_strValue.isEqual(value)) {
        m_strValue = value;
        notifyOwner();
    }
    // Writing equal text also succeeds, just without a notice.
    return true;
}

bool CUcaString::getProperty(int index, IString& value)
{
    if (!answers(index))
        return false;
    value = m_strValue;
    return true;
}
