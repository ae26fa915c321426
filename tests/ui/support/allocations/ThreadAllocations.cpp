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

// gcc tells a sanitizer build by a macro, clang by a feature.
#if defined(__SANITIZE_THREAD__) || defined(__SANITIZE_ADDRESS__)
#define ALLOCATIONS_WATCHED_BY_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define ALLOCATIONS_WATCHED_BY_SANITIZER 1
#endif
#endif

#if defined(ALLOCATIONS_WATCHED_BY_SANITIZER)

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

// Every form is replaced: the address checker would see memory of one of its own forms freed
// through these as a mismatch.
namespace {
void* allocate(std::size_t size, std::size_t alignment)
{
    ++t_allocations;
    size = size == 0 ? 1 : size;
    void* memory = alignment <= alignof(std::max_align_t)
                       ? std::malloc(size)
                       : std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    if (memory)
        publishAllocation(memory);
    return memory;
}

void release(void* memory) noexcept
{
    takeUpAllocation(memory);
    std::free(memory);
}

void* allocateOrThrow(std::size_t size, std::size_t alignment)
{
    if (void* memory = allocate(size, alignment))
        return memory;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new[](std::size_t size) { return allocateOrThrow(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, std::size_t(alignment)); }
void* operator new[](std::size_t size, std::align_val_t alignment) { return allocateOrThrow(size, std::size_t(alignment)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size, 0); }
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    return allocate(size, std::size_t(alignment));
}

void operator delete(void* memory) noexcept { release(memory); }
void operator delete[](void* memory) noexcept { release(memory); }
void operator delete(void* memory, std::size_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete[](void* memory, std::size_t, std::align_val_t) noexcept { release(memory); }
void operator delete(void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, const std::nothrow_t&) noexcept { release(memory); }
void operator delete(void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release(memory); }
void operator delete[](void* memory, std::align_val_t, const std::nothrow_t&) noexcept { release(memory); }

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
