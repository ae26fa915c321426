#include "ui/views/CObjectTree.h"

#include <memory>
#include <new>

#include "platform/MappedBlock.h"

class CObjectTree::Store {
    using Pages = platform::MappedBlock::Pages;

public:
    // The next free place, without item, picture or children; the caller sets the rest.
    CObjectTree* make()
    {
        if (m_block < m_blocks.size() && m_used == m_blocks[m_block]->capacity()) {
            ++m_block;
            m_used = 0;
        }
        if (m_block == m_blocks.size())
            m_blocks.push_back(m_blocks.empty() ? std::make_unique<Block>(kFirstBlockNodes, Pages::E_SMALL)
                                                : std::make_unique<Block>(kHugeBlockNodes, Pages::E_HUGE));
        CObjectTree* node = m_blocks[m_block]->place(m_used++);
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
    size_t mappedBytes() const
    {
        size_t bytes = 0;
        for (const auto& block : m_blocks)
            bytes += block->mappedBytes();
        return bytes;
    }

private:
    // Places mapped at once, each node made when its place is first used.
    class Block {
    public:
        Block(size_t capacity, Pages pages)
            : m_memory(capacity * sizeof(CObjectTree), pages),
              m_nodes(static_cast<CObjectTree*>(m_memory.data())),
              m_capacity(capacity)
        {
        }
        ~Block() { std::destroy_n(m_nodes, m_made); }
        Block(const Block&) = delete;
        Block& operator=(const Block&) = delete;

        size_t capacity() const { return m_capacity; }
        size_t mappedBytes() const { return m_memory.size(); }
        CObjectTree* place(size_t index)
        {
            // Places are handed out in order, so a place not made yet is the next one.
            if (index == m_made) {
                new (m_nodes + index) CObjectTree();
                ++m_made;
            }
            return m_nodes + index;
        }

    private:
        platform::MappedBlock m_memory;
        CObjectTree* m_nodes;
        size_t m_capacity;
        size_t m_made = 0;
    };

    // A small show's nodes fit the first block, about 100 KB. A large show's (a hundred thousand
    // nodes, some 10 MB, written in one turn of the user interface) go on in blocks of a huge
    // page each, whose first touch costs one fault instead of 512.
    static constexpr size_t kFirstBlockNodes = 1024;
    static constexpr size_t kHugeBlockNodes = platform::MappedBlock::kHugePageBytes / sizeof(CObjectTree);

    std::vector<std::unique_ptr<Block>> m_blocks;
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

size_t CObjectTree::storeBytes() const { return m_store ? m_store->mappedBytes() : 0; }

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
