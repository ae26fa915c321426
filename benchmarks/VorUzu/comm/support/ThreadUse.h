#pragma once
// What the threads of this process have spent so far, by thread name, from the scheduler's own
// count: CPU time (so other load on the machine does not inflate it as it does wall time) and the
// times each went off a CPU, to sleep or because another thread took its place. Benchmarks of threads the program starts itself (a listener, a
// keep-alive thread) take their figures from two readings.
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace benchsupport {

struct ThreadUse {
    double seconds = 0;
    // Each a sleep and a wake: on a virtual machine a wake costs about 0.1 ms of CPU, so a
    // thread's share follows this count.
    double switches = 0;
    // The times another thread took the CPU from it (a busy machine, or a thread it woke).
    double preemptions = 0;
};

// Every thread of the process by name (threads of one name summed); the calling thread is left
// out.
inline std::map<std::string, ThreadUse> threadUse()
{
    std::map<std::string, ThreadUse> use;
    const std::string self = std::to_string(gettid());
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
        if (task.path().filename() == self)
            continue;
        std::ifstream nameFile(task.path() / "comm");
        std::ifstream statFile(task.path() / "schedstat");
        std::ifstream statusFile(task.path() / "status");
        std::string name;
        unsigned long long nanoseconds = 0;
        if (!std::getline(nameFile, name) || !(statFile >> nanoseconds))
            continue;
        name.erase(name.find_last_not_of(' ') + 1);
        ThreadUse& entry = use[name];
        entry.seconds += double(nanoseconds) * 1e-9;
        for (std::string line; std::getline(statusFile, line);) {
            const double count = std::strtod(line.c_str() + line.find(':') + 1, nullptr);
            if (line.starts_with("voluntary_ctxt_switches:"))
                entry.switches += count;
            else if (line.starts_with("nonvoluntary_ctxt_switches:"))
                entry.preemptions += count;
        }
    }
    return use;
}

// What each thread spent between two readings (a thread gone meanwhile is left out).
inline std::map<std::string, ThreadUse> threadUseSince(const std::map<std::string, ThreadUse>& before)
{
    std::map<std::string, ThreadUse> use = threadUse();
    for (auto& [name, entry] : use) {
        const auto earlier = before.find(name);
        if (earlier != before.end()) {
            entry.seconds -= earlier->second.seconds;
            entry.switches -= earlier->second.switches;
            entry.preemptions -= earlier->second.preemptions;
        }
    }
    return use;
}

} // namespace benchsupport
