/*
 * Supplies the refusing default for each typed read and write, so a property class overrides just
 * the types it supports, and carries a change notice to the owner.
 */
#include "VorUzu/model/UcaProperty.h"

#include "VorUzu/model/IUcaContainer.h"

bool CUcaProperty::setProperty(int, const CPropertyBytes&) { return false; }
bool CUcaProperty::setProperty(int, const IString&) { return false; }
bool CUcaProperty::setProperty(int, const float&) { return false; }
bool CUcaProperty::setProperty(int, const int&) { return false; }
bool CUcaProperty::setProperty(int, const bool&) { return false; }
bool CUcaProperty::getProperty(int, CPropertyBytes&) { return false; }
bool CUcaProperty::getProperty(int, IString&) { return false; }
bool CUcaProperty::getProperty(int, float&) { return false; }
bool CUcaProperty::getProperty(int, int&) { return false; }
bool CUcaProperty::getProperty(int, bool&) { return false; }

void CUcaProperty::notifyOwner()
{
    // A property without an owner is allowed; its changes are stored silently.
    if (m_pOwner)
        m_pOwner->propertyChanged(getIndex());
}
