#pragma once
// The memory of an XML document's tree: nodes, attributes and texts in blocks, released together
// with the document's content. The blocks grow from a few kilobytes, so that a small document
// costs little, to a size at which the largest configuration takes a few dozen. Inline, because
// the reader allocates a record for each of hundreds of thousands of attributes.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform {

class XmlArena {
public:
    void* allocate(std::size_t size, std::size_t alignment)
    {
        if (m_next != nullptr && size + alignment <= m_blockBytes / 4) {
            std::byte* at = alignUp(m_next, alignment);
            if (at <= m_end && static_cast<std::size_t>(m_end - at) >= size) {
                m_next = at + size;
                return at;
            }
        }
        return allocateInNewBlock(size, alignment);
    }

    void clear()
    {
        m_blocks.clear();
        m_next = m_end = nullptr;
        m_blockBytes = kFirstBlockBytes;
    }

private:
    static constexpr std::size_t kFirstBlockBytes = 4 * 1024;
    static constexpr std::size_t kLargestBlockBytes = 256 * 1024;

    // Alignments are powers of two.
    static std::byte* alignUp(std::byte* at, std::size_t alignment)
    {
        return at + ((0 - reinterpret_cast<std::uintptr_t>(at)) & (alignment - 1));
    }
    [[gnu::noinline]] void* allocateInNewBlock(std::size_t size, std::size_t alignment)
    {
        // A text longer than a fraction of a block gets a block of its own, so that the rest of
        // the current block is not wasted.
        if (size + alignment > m_blockBytes / 4)
            return alignUp(newBlock(size + alignment), alignment);
        if (m_next != nullptr)
            m_blockBytes = std::min(2 * m_blockBytes, kLargestBlockBytes);
        m_next = newBlock(m_blockBytes);
        m_end = m_next + m_blockBytes;
        std::byte* at = alignUp(m_next, alignment);
        m_next = at + size;
        return at;
    }
    std::byte* newBlock(std::size_t bytes)
    {
        m_blocks.emplace_back(new std::byte[bytes]);
        return m_blocks.back().get();
    }

    std::vector<std::unique_ptr<std::byte[]>> m_blocks;
    std::byte* m_next = nullptr;
    std::byte* m_end = nullptr;
    std::size_t m_blockBytes = kFirstBlockBytes;
};

}  // namespace platform
