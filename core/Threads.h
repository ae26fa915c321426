#pragma once
// The thin layer over the system's threads, counting semaphores and critical sections. It speaks
// in small result codes instead of exceptions, so that threads can use it without any handler
// around them.
#include <cstdint>
#include <pthread.h>

// ---- Threads -------------------------------------------------------------------------------

// Portable thread priority levels, highest first. Any other level leaves the priority unchanged.
constexpr uint32_t THREAD_LEVEL_TIME_CRITICAL = 0;
constexpr uint32_t THREAD_LEVEL_HIGHEST = 1;
constexpr uint32_t THREAD_LEVEL_ABOVE_NORMAL = 2;
constexpr uint32_t THREAD_LEVEL_NORMAL = 3;
constexpr uint32_t THREAD_LEVEL_BELOW_NORMAL = 4;
constexpr uint32_t THREAD_LEVEL_LOWEST = 5;
constexpr uint32_t THREAD_LEVEL_IDLE = 6;

using ThreadRoutine = unsigned (*)(void* argument);

// A started thread. It belongs to the caller of startThread, who must join it exactly once.
using ThreadHandle = uintptr_t;
constexpr ThreadHandle INVALID_THREAD_HANDLE = static_cast<ThreadHandle>(-1);

// Starts routine(argument) on a new thread of at least stackSize bytes of stack (0 = the
// system's default) at the given priority level. The thread waits until its priority is set,
// then runs. The name (at most 15 characters are kept) is for diagnostics only. Returns
// INVALID_THREAD_HANDLE when the thread cannot be created. A level the system refuses (above
// normal needs privileges here) leaves the thread at its inherited priority; it still runs.
ThreadHandle startThread(ThreadRoutine routine, uint32_t stackSize, void* argument,
                         uint32_t level, const char* name);

// Ends the calling thread with the exit code. The thread's stack unwinds, so its destructors run;
// a catch-all handler on the way must rethrow.
[[noreturn]] void endThread(unsigned exitCode);

// Sets the thread's priority from a portable level; false for a level above 6, a thread that has
// ended, or a refusal of the system.
bool setThreadPriorityLevel(ThreadHandle thread, uint32_t level);

// Waits until the thread has ended, hands back its exit code and releases the handle. False
// (handle kept) when the handle is invalid or the thread cannot be joined (joining itself).
bool joinThread(ThreadHandle thread, unsigned* exitCode = nullptr);

// ---- Semaphores ----------------------------------------------------------------------------

// Result codes of the semaphore functions.
constexpr uint32_t SEM_OK = 0;              // created, closed, released, or a count taken
constexpr uint32_t SEM_ERR_RELEASE = 1;     // release failed (maximum reached, no handle)
constexpr uint32_t SEM_ERR_CREATE = 2;      // creation failed
constexpr uint32_t SEM_ERR_CLOSE = 3;       // closing the handle failed
constexpr uint32_t SEM_ERR_WAIT = 4;        // no handle, or the wait failed
constexpr uint32_t SEM_TIMEOUT = 5;         // no count became available in time

constexpr int32_t SEMAPHORE_MAX_COUNT = 1000;

// Waits are counted in units of 10 ms; any negative count waits without limit, 0 only polls.
constexpr int32_t SEM_WAIT_FOREVER = -1;

struct CountingSemaphore;
using SemaphoreHandle = CountingSemaphore*;  // nullptr = no semaphore

// Creates a semaphore with the initial count (0 to 1000) and the maximum count 1000 into an empty
// holder: SEM_OK, or SEM_ERR_CREATE (also for a bad count or a holder that already holds one).
// The name is for diagnostics only.
uint32_t createSemaphore(SemaphoreHandle* holder, int32_t initialCount, const char* name);
// Closes the semaphore and empties the holder: SEM_OK, or SEM_ERR_WAIT when it is empty.
uint32_t closeSemaphore(SemaphoreHandle* holder);
// Takes every count: SEM_TIMEOUT (the normal end), or SEM_ERR_WAIT without a semaphore.
uint32_t drainSemaphore(SemaphoreHandle* holder);
// Releases one count and yields the processor: SEM_OK, or SEM_ERR_RELEASE (count unchanged).
uint32_t signalSempaphore(SemaphoreHandle* holder);
// Takes one count, waiting without limit: SEM_OK, or SEM_ERR_WAIT without a semaphore.
uint32_t waitSemaphore(SemaphoreHandle* holder);
// Takes one count, waiting at most timeout10ms x 10 ms: SEM_OK, SEM_TIMEOUT or SEM_ERR_WAIT.
uint32_t waitSemaphoreTimed(SemaphoreHandle* holder, int32_t timeout10ms);

// ---- Critical sections ---------------------------------------------------------------------

// A lock that the owning thread may enter again (and must leave as often).
struct CritSection {
    pthread_mutex_t mutex;
};

void initCritSection(CritSection* section);
void enterCritSection(CritSection* section);
// True when the calling thread now owns the section; false at once when another thread does.
bool tryEnterCritSection(CritSection* section);
// Releases one level of ownership; returns 0.
uint32_t leaveCritSection(CritSection* section);
void deleteCritSection(CritSection* section);
