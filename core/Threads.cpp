#include "core/Threads.h"

#include "core/Trace.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <iterator>
#include <mutex>
#include <new>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>

// ---- Threads -------------------------------------------------------------------------------

namespace {

struct ThreadRecord {
    ThreadRoutine routine = nullptr;
    void* argument = nullptr;
    char name[16] = {};  // the system keeps at most 15 characters
    pthread_t thread{};

    // The thread publishes its kernel id, then waits until its starter has set its priority.
    std::mutex mutex;
    std::condition_variable changed;
    pid_t tid = 0;
    bool resumed = false;
    bool running = true;  // cleared under the mutex when the routine has ended
};

ThreadRecord* recordOf(ThreadHandle thread)
{
    if (thread == 0 || thread == INVALID_THREAD_HANDLE)
        return nullptr;
    return reinterpret_cast<ThreadRecord*>(thread);
}

void* threadEntry(void* argument)
{
    auto* record = static_cast<ThreadRecord*>(argument);
    if (record->name[0] != '\0')
        pthread_setname_np(pthread_self(), record->name);
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->tid = gettid();
        record->changed.notify_all();
        record->changed.wait(lock, [record] { return record->resumed; });
    }
    // Runs on return and on endThread's unwinding alike; afterwards the kernel id may be reused,
    // so priority changes must no longer reach it.
    struct EndMark {
        ThreadRecord* record;
        ~EndMark()
        {
            std::lock_guard<std::mutex> lock(record->mutex);
            record->running = false;
        }
    } endMark{record};
    const unsigned exitCode = record->routine(record->argument);
    return reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode));
}

// Levels become nice values relative to the process's own. Without privileges the system only
// lets a thread's priority go down, so levels above normal are refused there and the thread
// keeps the priority it inherited from its starter.
constexpr int kNiceOffsetOfLevel[] = {-20, -10, -5, 0, 5, 10, 19};

int processNice()
{
    errno = 0;
    const int nice = getpriority(PRIO_PROCESS, static_cast<id_t>(getpid()));
    return (nice == -1 && errno != 0) ? 0 : nice;
}

} // namespace

ThreadHandle startThread(ThreadRoutine routine, uint32_t stackSize, void* argument,
                         uint32_t level, const char* name)
{
    if (routine == nullptr)
        return INVALID_THREAD_HANDLE;
    auto* record = new (std::nothrow) ThreadRecord;
    if (record == nullptr)
        return INVALID_THREAD_HANDLE;
    record->routine = routine;
    record->argument = argument;
    if (name != nullptr)
        std::strncpy(record->name, name, sizeof record->name - 1);

    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) {
        delete record;
        return INVALID_THREAD_HANDLE;
    }
    // A caller's size is what its thread needs at least; a stack below the system's default
    // saves nothing worth the risk (sanitizer builds need far more).
    size_t size = 0;
    pthread_attr_getstacksize(&attributes, &size);
    int result = 0;
    if (stackSize > size) {
        const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
        result = pthread_attr_setstacksize(&attributes, (stackSize + page - 1) / page * page);
    }
    if (result == 0)
        result = pthread_create(&record->thread, &attributes, threadEntry, record);
    pthread_attr_destroy(&attributes);
    if (result != 0) {
        delete record;
        return INVALID_THREAD_HANDLE;
    }

    const auto handle = reinterpret_cast<ThreadHandle>(record);
    {
        std::unique_lock<std::mutex> lock(record->mutex);
        record->changed.wait(lock, [record] { return record->tid != 0; });
    }
    setThreadPriorityLevel(handle, level);
    {
        std::lock_guard<std::mutex> lock(record->mutex);
        record->resumed = true;
    }
    record->changed.notify_all();
    return handle;
}

void endThread(unsigned exitCode)
{
    pthread_exit(reinterpret_cast<void*>(static_cast<uintptr_t>(exitCode)));
}

bool setThreadPriorityLevel(ThreadHandle thread, uint32_t level)
{
    ThreadRecord* record = recordOf(thread);
    if (record == nullptr || level >= std::size(kNiceOffsetOfLevel))
        return false;
    const int nice = std::clamp(processNice() + kNiceOffsetOfLevel[level], -20, 19);
    std::lock_guard<std::mutex> lock(record->mutex);
    if (!record->running)
        return false;
    return setpriority(PRIO_PROCESS, static_cast<id_t>(record->tid), nice) == 0;
}

bool joinThread(ThreadHandle thread, unsigned* exitCode)
{
    ThreadRecord* record = recordOf(thread);
    if (record == nullptr)
        return false;
    void* result = nullptr;
    if (pthread_join(record->thread, &result) != 0)
        return false;
    if (exitCode != nullptr)
        *exitCode = static_cast<unsigned>(reinterpret_cast<uintptr_t>(result));
    delete record;
    return true;
}

// ---- Semaphores ----------------------------------------------------------------------------

struct CountingSemaphore {
    std::mutex mutex;
    std::condition_variable released;  // waits measure time on the monotonic clock
    int32_t count = 0;
    int id = 0;  // names the semaphore in trace lines
};

namespace {

std::atomic<int> g_nextSemaphoreId{1};

} // namespace

uint32_t createSemaphore(SemaphoreHandle* holder, int32_t initialCount, const char* /*name*/)
{
    if (holder == nullptr || *holder != nullptr || initialCount < 0 ||
        initialCount > SEMAPHORE_MAX_COUNT)
        return SEM_ERR_CREATE;
    auto* semaphore = new (std::nothrow) CountingSemaphore;
    if (semaphore == nullptr)
        return SEM_ERR_CREATE;
    semaphore->count = initialCount;
    semaphore->id = g_nextSemaphoreId.fetch_add(1, std::memory_order_relaxed);
    *holder = semaphore;
    return SEM_OK;
}

uint32_t closeSemaphore(SemaphoreHandle* holder)
{
    if (holder == nullptr || *holder == nullptr)
        return SEM_ERR_WAIT;
    // Emptied, so that the owner's destructor does not close it a second time.
    delete *holder;
    *holder = nullptr;
    return SEM_OK;
}

uint32_t drainSemaphore(SemaphoreHandle* holder)
{
    if (holder == nullptr || *holder == nullptr)
        return SEM_ERR_WAIT;
    CountingSemaphore& semaphore = **holder;
    std::lock_guard<std::mutex> lock(semaphore.mutex);
    semaphore.count = 0;
    return SEM_TIMEOUT;
}

uint32_t signalSempaphore(SemaphoreHandle* holder)
{
    CountingSemaphore* semaphore = holder != nullptr ? *holder : nullptr;
    int error = EINVAL;
    if (semaphore != nullptr) {
        std::unique_lock<std::mutex> lock(semaphore->mutex);
        if (semaphore->count < SEMAPHORE_MAX_COUNT) {
            ++semaphore->count;
            lock.unlock();
            semaphore->released.notify_one();
            // Lets a waiting thread of equal priority run at once.
            sched_yield();
            return SEM_OK;
        }
        error = EOVERFLOW;
    }
    trace("\nsignalSempaphore()->Error(%d), could not release semaphore %d ", error,
          semaphore != nullptr ? semaphore->id : 0);
    return SEM_ERR_RELEASE;
}

uint32_t waitSemaphore(SemaphoreHandle* holder)
{
    return waitSemaphoreTimed(holder, SEM_WAIT_FOREVER);
}

uint32_t waitSemaphoreTimed(SemaphoreHandle* holder, int32_t timeout10ms)
{
    if (holder == nullptr || *holder == nullptr)
        return SEM_ERR_WAIT;
    CountingSemaphore& semaphore = **holder;
    std::unique_lock<std::mutex> lock(semaphore.mutex);
    const auto available = [&semaphore] { return semaphore.count > 0; };
    if (timeout10ms < 0)
        semaphore.released.wait(lock, available);
    else if (!semaphore.released.wait_for(
                 lock, std::chrono::milliseconds(int64_t{timeout10ms} * 10), available))
        return SEM_TIMEOUT;
    --semaphore.count;
    return SEM_OK;
}

// ---- Critical sections ---------------------------------------------------------------------

void initCritSection(CritSection* section)
{
    std::memset(section, 0, sizeof *section);
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

void enterCritSection(CritSection* section)
{
    pthread_mutex_lock(&section->mutex);
}

bool tryEnterCritSection(CritSection* section)
{
    return pthread_mutex_trylock(&section->mutex) == 0;
}

uint32_t leaveCritSection(CritSection* section)
{
    pthread_mutex_unlock(&section->mutex);
    return 0;
}

void deleteCritSection(CritSection* section)
{
    pthread_mutex_destroy(&section->mutex);
}
