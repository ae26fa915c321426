// Counts the heap allocations of the process it is preloaded into (LD_PRELOAD), by thread, into
// a shared file that another process reads while this one runs: the whole-program benchmark
// divides the allocations of an interval by the datagrams received in it.
//
// The file named by VOLMARA_ALLOC_COUNTS holds kSlots records of {thread id, allocations}, the
// slot chosen by the thread id; a record is taken by the first thread that lands on it (a later
// thread of the same slot counts into it too, which the reader sees as an unknown thread).
// malloc, calloc, realloc and the aligned forms are counted (operator new goes through malloc)
// and handed to the C library's own entry points.
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
}

namespace {

constexpr size_t kSlots = 4096;

struct Slot {
    std::atomic<uint64_t> tid;
    std::atomic<uint64_t> allocations;
};

Slot* g_slots = nullptr;

// Maps the counters' file before main: the loader runs constructors of preloaded libraries first.
__attribute__((constructor)) void mapCounters()
{
    const char* path = std::getenv("VOLMARA_ALLOC_COUNTS");
    if (path == nullptr) return;
    const int fd = ::open(path, O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (fd < 0) return;
    const size_t bytes = kSlots * sizeof(Slot);
    if (::ftruncate(fd, static_cast<off_t>(bytes)) == 0) {
        void* memory = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (memory != MAP_FAILED) g_slots = static_cast<Slot*>(memory);
    }
    ::close(fd);
}

void count()
{
    Slot* slots = g_slots;
    if (slots == nullptr) return;
    // Initial-exec and constant-initialised: reading it neither allocates nor calls back here.
    static thread_local __attribute__((tls_model("initial-exec"))) uint64_t tid = 0;
    if (tid == 0) tid = static_cast<uint64_t>(::gettid());
    Slot& slot = slots[tid % kSlots];
    uint64_t owner = slot.tid.load(std::memory_order_relaxed);
    if (owner == 0) slot.tid.compare_exchange_strong(owner, tid, std::memory_order_relaxed);
    slot.allocations.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

extern "C" {

void* malloc(size_t size) noexcept
{
    count();
    return __libc_malloc(size);
}

void* calloc(size_t items, size_t size) noexcept
{
    count();
    return __libc_calloc(items, size);
}

void* realloc(void* pointer, size_t size) noexcept
{
    count();
    return __libc_realloc(pointer, size);
}

void* memalign(size_t alignment, size_t size) noexcept
{
    count();
    return __libc_memalign(alignment, size);
}

void* aligned_alloc(size_t alignment, size_t size) noexcept
{
    count();
    return __libc_memalign(alignment, size);
}

int posix_memalign(void** out, size_t alignment, size_t size) noexcept
{
    count();
    void* memory = __libc_memalign(alignment, size);
    if (memory == nullptr) return ENOMEM;
    *out = memory;
    return 0;
}

} // extern "C"
