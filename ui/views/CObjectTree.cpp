#include "ui/views/CObjectTree.h"

class CObjectTree::Store {
public:
    // The next free place, without item, picture or children; the caller sets the rest.
    CObjectTree* make()
    {
        if (m_used == kBlockNodes) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size())
            m_blocks.push_back(std::make_unique<CObjectTree[]>(kBlockNodes));
        CObjectTree* node = &m_blocks[m_block][m_used++];
        // A place used before keeps its name's and children's storage.
        node->m_children.clear();
        node->m_pItem = nullptr;
        node->m_nImage = 0;
        return node;
    }
    // Every place free again; the blocks stay, their memory in use already.
    void reuse()
    {
        m_block = 0;
        m_used = 0;
    }

private:
    // About 100 KB a block: large enough to be few, small enough that a small show keeps little
    // unused.
    static constexpr size_t kBlockNodes = 1024;

    std::vector<std::unique_ptr<CObjectTree[]>> m_blocks;
    size_t m_block = 0;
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
    // A rebuild of a new shape writes the new nodes over the old ones: memory the process has
    // touched before, where fresh memory would be faulted in a page at a time.
    if (m_store)
        m_store->reuse();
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

CObjectTree* CObjectTree::findTopLevel(int kind)
{
    for (CObjectTree* child : m_children)
        if (child->m_nKind == kind)
            return child;
    return this;
}
