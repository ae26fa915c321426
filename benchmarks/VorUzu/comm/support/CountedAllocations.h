#pragma once
// Counts every heap allocation of the process, for benchmarks whose target is none on the hot
// path. It replaces the global operator new and delete, so exactly one source file of a
// benchmark program includes it.
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace allocations {

inline std::atomic<uint64_t> count{0};
// Set on a thread whose allocations are not the measured path's (a load generator's).
inline thread_local bool uncounted = false;

} // namespace allocations

// The replacements stay out of line and pair malloc and free themselves; the compiler, seeing
// free under operator delete once inlined, would take them for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
__attribute__((noinline)) void* operator new(std::size_t size)
{
    if (!allocations::uncounted)
        allocations::count.fetch_add(1, std::memory_order_relaxed);
    if (void* p = std::malloc(size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

__attribute__((noinline)) void operator delete(void* p) noexcept
{
    std::free(p);
}

__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept
{
    std::free(p);
}
#pragma GCC diagnostic pop
