#include "ui/views/CObjectTree.h"

CObjectTree* CObjectTree::createChild(const CSTLString& name, int kind, const PA& address)
{
    auto child = std::make_unique<CObjectTree>();
    child->m_strName = name;
    child->m_nKind = kind;
    child->m_address = address;
    child->m_pParent = this;
    m_children.push_back(std::move(child));
    return m_children.back().get();
}

void CObjectTree::clear()
{
    m_children.clear();
    m_strName = "";
    m_nKind = E_ROOT;
    m_address = PA_ROOT;
    m_pItem = nullptr;
}

CObjectTree* CObjectTree::find(const PA& address)
{
    if (m_address == address)
        return this;
    for (const auto& child : m_children)
        if (CObjectTree* found = child->find(address))
            return found;
    return nullptr;
}

const CObjectTree* CObjectTree::find(const CSTLString& name, int kind) const
{
    if (m_nKind == kind && m_strName.isEqual(name))
        return this;
    for (const auto& child : m_children)
        if (const CObjectTree* found = child->find(name, kind))
            return found;
    return nullptr;
}

void CObjectTree::takeOver(CObjectTree& other)
{
    m_children = std::move(other.m_children);
    other.m_children.clear();
    for (const auto& child : m_children)
        child->m_pParent = this;
    m_strName = other.m_strName;
    m_nKind = other.m_nKind;
    m_address = other.m_address;
    m_nImage = other.m_nImage;
    m_pItem = nullptr;
}

CObjectTree* CObjectTree::findTopLevel(int kind)
{
    for (const auto& child : m_children)
        if (child->m_nKind == kind)
            return child.get();
    return this;
}
