/*
 * Routes typed reads and writes by property index and passes change notices up the tree. A set or
 * get looks up the index in a sorted table and hands the call to the property found there. In the
 * other direction, propertyChanged adds the index to the node's own address and gives the result
 * to the parent, whose notifyChange relays it further. Until the node has its address, changes go
 * nowhere.
 */
#include "VorUzu/model/UcaContainer.h"

#include <algorithm>

#include "VorUzu/model/IPropertyBlock.h"
#include "VorUzu/model/IRoot.h"

namespace {
bool indexLess(const std::pair<int, IProperty*>& entry, int index) { return entry.first < index; }
} // namespace

IProperty* CUcaContainer::findProperty(int index) const
{
    // The search stops at the first entry not below the index, so the index must be compared
    // again: with entries 2, 5 and 9, a search for 4 stops at 5 and gives null.
    const auto it = std::lower_bound(m_properties.begin(), m_properties.end(), index, indexLess);
    return it != m_properties.end() && it->first == index ? it->second : nullptr;
}

template <typename T>
bool CUcaContainer::forwardSet(int index, const T& value)
{
    IProperty* property = findProperty(index);
    // The index goes along because one block can stand under several indices and must know which
    // is meant.
    return property && property->setProperty(index, value);
}

template <typename T>
bool CUcaContainer::forwardGet(int index, T& value)
{
    IProperty* property = findProperty(index);
    return property && property->getProperty(index, value);
}

bool CUcaContainer::setProperty(int index, const CPropertyBytes& value) { return forwardSet(index, value); }
bool CUcaContainer::setProperty(int index, const IString& value) { return forwardSet(index, value); }
bool CUcaContainer::setProperty(int index, const float& value) { return forwardSet(index, value); }
bool CUcaContainer::setProperty(int index, const int& value) { return forwardSet(index, value); }
bool CUcaContainer::setProperty(int index, const bool& value) { return forwardSet(index, value); }
bool CUcaContainer::getProperty(int index, CPropertyBytes& value) { return forwardGet(index, value); }
bool CUcaContainer::getProperty(int index, IString& value) { return forwardGet(index, value); }
bool CUcaContainer::getProperty(int index, float& value) { return forwardGet(index, value); }
bool CUcaContainer::getProperty(int index, int& value) { return forwardGet(index, value); }
bool CUcaContainer::getProperty(int index, bool& value) { return forwardGet(index, value); }

void CUcaContainer::notifyChange(const tagPROP_ADDR_BF& address)
{
    // The address passes through unchanged, so the receiver still sees which node and property
    // changed.
    if (IUcaContainer* parent = getParent())
        parent->notifyChange(address);
}

void CUcaContainer::propertyChanged(int index)
{
    if (IUcaContainer* parent = getParent())
        parent->notifyChange(makePA(m_addr, index));
}

void CUcaContainer::onRegistered(const tagPROP_ADDR_BF&) {}
void CUcaContainer::onUnregistering(const tagPROP_ADDR_BF&) {}

bool CUcaContainer::removeFromTree()
{
    IRoot* root = getRoot();
    return root && m_addr != PA_NONE && root->removeNode(m_addr);
}

IUcaContainer* CUcaContainer::getParent()
{
    // PA_NONE's node part is a legal channel address, so an unregistered node must not ask.
    IRoot* root = getRoot();
    if (!root || m_addr == PA_NONE)
        return nullptr;
    return root->getParent(m_addr);
}

bool CUcaContainer::isAddrValid(int index)
{
    return findProperty(index) != nullptr;
}

bool CUcaContainer::addProperty(IProperty* property)
{
    // The table keeps the bare pointer and never deletes it, so the property must outlive its
    // entry.
    return property && insertProperty(property->getIndex(), property);
}

bool CUcaContainer::addPropertyBlock(IPropertyBlock* block)
{
    if (!block)
        return false;
    std::vector<int> indices;
    block->getAddresses(indices);
    bool all = true;
    for (int index : indices)
        all = insertProperty(index, block) && all;
    return all;
}

bool CUcaContainer::insertProperty(int index, IProperty* property)
{
    // Index 0 is the node itself, and an address has room for 10 bits of index.
    if (index <= 0 || index > static_cast<int>(tagPROP_ADDR_BF::INDEX_MASK) || !property)
        return false;
    const auto it = std::lower_bound(m_properties.begin(), m_properties.end(), index, indexLess);
    if (it != m_properties.end() && it->first == index)
        return false;
    // Inserting at the search position keeps the order that findProperty's binary search depends
    // on.
    m_properties.emplace(it, index, property);
    return true;
}

void CUcaContainer::onPropertyChanged(const tagPROP_ADDR_BF&, uint32_t) {}
void CUcaContainer::onNodeAdded(const tagPROP_ADDR_BF&) {}
void CUcaContainer::onNodeRemoved(const tagPROP_ADDR_BF&) {}
