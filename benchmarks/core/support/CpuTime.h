#pragma once
// CPU time as the scheduler counts it, for benchmarks whose figure is a share of a core: other
// load on the machine does not inflate it as it does wall time.
#include <pthread.h>
#include <time.h>

#include <thread>

namespace benchsupport {

// The seconds a CPU-time clock reads.
inline double cpuSeconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) + double(now.tv_nsec) * 1e-9;
}

// The calling thread's CPU seconds.
inline double threadSeconds() { return cpuSeconds(CLOCK_THREAD_CPUTIME_ID); }

// Another thread's CPU seconds.
inline double threadSeconds(std::thread& thread)
{
    clockid_t clock{};
    pthread_getcpuclockid(thread.native_handle(), &clock);
    return cpuSeconds(clock);
}

} // namespace benchsupport
