#include "tests/ui/support/allocations/ThreadAllocations.h"

#include <cstddef>
#include <cstdlib>
#include <new>

namespace {
// Constant-initialised: reading it neither allocates nor calls back into the counter.
thread_local long t_allocations = 0;
} // namespace

namespace uitest {
long threadAllocations() { return t_allocations; }
} // namespace uitest

#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)

// Qt's libraries call these too, and hand what they allocate to their own threads out of the
// thread checker's sight: an allocation is published to whichever thread frees it, as the
// library's own allocator calls are when the checker leaves them unwatched.
#if defined(__SANITIZE_THREAD__)
#include <sanitizer/tsan_interface.h>
static void publishAllocation(void* memory) { __tsan_release(memory); }
static void takeUpAllocation(void* memory) { __tsan_acquire(memory); }
#else
static void publishAllocation(void*) {}
static void takeUpAllocation(void*) {}
#endif

namespace uitest {
bool countsMalloc() { return false; }
} // namespace uitest

void* operator new(std::size_t size)
{
    ++t_allocations;
    if (void* memory = std::malloc(size == 0 ? 1 : size)) {
        publishAllocation(memory);
        return memory;
    }
    throw std::bad_alloc();
}

void operator delete(void* memory) noexcept
{
    takeUpAllocation(memory);
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    takeUpAllocation(memory);
    std::free(memory);
}

#else

// operator new goes through malloc, so counting here counts both; the C library's own entry
// points do the work.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* memory, std::size_t size);

void* malloc(std::size_t size) noexcept
{
    ++t_allocations;
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size) noexcept
{
    ++t_allocations;
    return __libc_calloc(count, size);
}

void* realloc(void* memory, std::size_t size) noexcept
{
    ++t_allocations;
    return __libc_realloc(memory, size);
}
}

namespace uitest {
bool countsMalloc() { return true; }
} // namespace uitest

#endif
