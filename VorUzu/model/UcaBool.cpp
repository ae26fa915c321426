/*
 * Holds one boolean property that can be written and read as bool, int or float, where numeric
 * writes end in the bool version. Writes pass canSet, while setValue skips that check for its
 * direct callers.
 */
#include "VorUzu/model/UcaBool.h"

bool CUcaBool::setProperty(int index, const bool& value)
{
    if (!canSet(index))
        return false;
    setValue(value, true);
    return true;
}

bool CUcaBool::setProperty(int index, const int& value)
{
    // 3 gives true; 0 and -1 give false.
    return setProperty(index, value > 0);
}

bool CUcaBool::setProperty(int index, const float& value)
{
    return setProperty(index, value > 0.0f);
}

bool CUcaBool::getProperty(int index, bool& value)
{
    if (!answers(index))
        return false;
    value = m_bValue;
    return true;
}

bool CUcaBool::getProperty(int index, int& value)
{
    if (!answers(index))
        return false;
    value = m_bValue ? 1 : 0;
    return true;
}

bool CUcaBool::getProperty(int index, float& value)
{
    if (!answers(index))
        return false;
    value = m_bValue ? 1.0f : 0.0f;
    return true;
}

void CUcaBool::setValue(bool value, bool notify)
{
    if (!isChange(value))
        return;
    // Stored before the owner is told, so it reads the new value.
    m_bValue = value;
    if (notify)
        notifyOwner();
}
