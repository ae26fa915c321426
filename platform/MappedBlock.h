#pragma once
// Memory mapped on its own for a large structure that is filled at once. Asked for huge pages,
// the block is a whole number of them, aligned to their size and advised to the kernel as such:
// its first touch then costs a fault per 2 MB instead of one per 4 KB page. On a virtual machine
// a page's first touch is dear (about 50 ms for 12 MB page by page on the development machine,
// about 1 ms in huge pages); where the kernel gives no huge pages the block is faulted in page by
// page as any other memory.
#include <cstddef>

namespace platform {

class MappedBlock {
public:
    enum class Pages { E_SMALL, E_HUGE };

    // The size of a huge page where the program runs (x86-64 and 64-bit ARM with 4 KB pages).
    static constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

    // At least the bytes asked, zeroed; throws std::bad_alloc when the system has no room.
    MappedBlock(std::size_t bytes, Pages pages);
    ~MappedBlock();
    MappedBlock(const MappedBlock&) = delete;
    MappedBlock& operator=(const MappedBlock&) = delete;

    void* data() const { return m_data; }
    // The bytes mapped: the size asked, rounded up to whole pages of the kind asked.
    std::size_t size() const { return m_size; }

private:
    void* m_data = nullptr;
    std::size_t m_size = 0;
};

} // namespace platform
