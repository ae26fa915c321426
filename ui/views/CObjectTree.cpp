#include "ui/views/CObjectTree.h"

#include <utility>

class CObjectTree::Store {
public:
    CObjectTree* make()
    {
        if (m_used == kBlockNodes || m_blocks.empty()) {
            m_blocks.push_back(std::make_unique<CObjectTree[]>(kBlockNodes));
            m_used = 0;
        }
        return &m_blocks.back()[m_used++];
    }

private:
    // About 100 KB a block: large enough to be few, small enough that a small show keeps little
    // unused.
    static constexpr size_t kBlockNodes = 1024;

    std::vector<std::unique_ptr<CObjectTree[]>> m_blocks;
    size_t m_used = 0;
};

CObjectTree::CObjectTree() = default;

CObjectTree::~CObjectTree() = default;

CObjectTree& CObjectTree::root()
{
    CObjectTree* node = this;
    while (node->m_pParent != nullptr)
        node = node->m_pParent;
    return *node;
}

CObjectTree* CObjectTree::createChild(const char* name, int kind, const PA& address)
{
    CObjectTree& top = root();
    if (!top.m_store)
        top.m_store = std::make_unique<Store>();
    CObjectTree* child = top.m_store->make();
    child->m_strName.assign(name);
    child->m_nKind = kind;
    child->m_address = address;
    child->m_pParent = this;
    m_children.push_back(child);
    return child;
}

void CObjectTree::clear()
{
    m_children.clear();
    m_store.reset();
    m_strName = "";
    m_nKind = E_ROOT;
    m_address = PA_ROOT;
    m_pItem = nullptr;
}

CObjectTree* CObjectTree::find(const PA& address)
{
    if (m_address == address)
        return this;
    for (CObjectTree* child : m_children)
        if (CObjectTree* found = child->find(address))
            return found;
    return nullptr;
}

const CObjectTree* CObjectTree::find(const CSTLString& name, int kind) const
{
    if (m_nKind == kind && m_strName.isEqual(name))
        return this;
    for (const CObjectTree* child : m_children)
        if (const CObjectTree* found = child->find(name, kind))
            return found;
    return nullptr;
}

void CObjectTree::takeOver(CObjectTree& other)
{
    m_children = std::exchange(other.m_children, {});
    m_store = std::move(other.m_store);
    for (CObjectTree* child : m_children)
        child->m_pParent = this;
    m_strName = other.m_strName;
    m_nKind = other.m_nKind;
    m_address = other.m_address;
    m_nImage = other.m_nImage;
    m_pItem = nullptr;
}

CObjectTree* CObjectTree::findTopLevel(int kind)
{
    for (CObjectTree* child : m_children)
        if (child->m_nKind == kind)
            return child;
    return this;
}
