#include "platform/MappedBlock.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <new>

namespace platform {

namespace {

std::size_t roundUp(std::size_t bytes, std::size_t unit) { return (bytes + unit - 1) / unit * unit; }

void* mapAnonymous(std::size_t bytes)
{
    void* mapped = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED)
        throw std::bad_alloc();
    return mapped;
}

} // namespace

MappedBlock::MappedBlock(std::size_t bytes, Pages pages)
{
    if (pages == Pages::E_SMALL) {
        m_size = roundUp(bytes, static_cast<std::size_t>(sysconf(_SC_PAGESIZE)));
        m_data = mapAnonymous(m_size);
        return;
    }
    // The kernel aligns a mapping to its small pages only: a huge page more is mapped, and the
    // parts before and after the aligned block are given back.
    m_size = roundUp(bytes, kHugePageBytes);
    auto* const mapped = static_cast<std::byte*>(mapAnonymous(m_size + kHugePageBytes));
    const auto address = reinterpret_cast<std::uintptr_t>(mapped);
    auto* const aligned = mapped + (roundUp(address, kHugePageBytes) - address);
    if (aligned != mapped)
        munmap(mapped, static_cast<std::size_t>(aligned - mapped));
    if (std::byte* const tail = aligned + m_size; tail != mapped + m_size + kHugePageBytes)
        munmap(tail, static_cast<std::size_t>(mapped + m_size + kHugePageBytes - tail));
    m_data = aligned;
    // Only advice: a kernel without huge pages maps small ones.
    madvise(m_data, m_size, MADV_HUGEPAGE);
}

MappedBlock::~MappedBlock() { munmap(m_data, m_size); }

} // namespace platform
