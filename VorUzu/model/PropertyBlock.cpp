/*
 * Refuses every property access by returning false and leaving the caller's value as it was, so a
 * block that holds a value overrides the overloads it accepts. notifyOwner hands a property index
 * to the owning container.
 */
#include "VorUzu/model/PropertyBlock.h"

#include "VorUzu/model/IUcaContainer.h"

bool CPropertyBlock::setProperty(int, const CPropertyBytes&) { return false; }
bool CPropertyBlock::setProperty(int, const IString&) { return false; }
bool CPropertyBlock::setProperty(int, const float&) { return false; }
bool CPropertyBlock::setProperty(int, const int&) { return false; }
bool CPropertyBlock::setProperty(int, const bool&) { return false; }
bool CPropertyBlock::getProperty(int, CPropertyBytes&) { return false; }
bool CPropertyBlock::getProperty(int, IString&) { return false; }
bool CPropertyBlock::getProperty(int, float&) { return false; }
bool CPropertyBlock::getProperty(int, int&) { return false; }
bool CPropertyBlock::getProperty(int, bool&) { return false; }

void CPropertyBlock::notifyOwner(int index)
{
    // Without an owner the change goes unreported.
    if (m_pOwner)
        m_pOwner->propertyChanged(index);
}
