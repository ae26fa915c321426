#include "core/Trace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace {
std::mutex g_sinkMutex;
std::function<void(const char*)> g_sink;
std::atomic<bool> g_hasSink{false};
std::mutex g_faultMutex;
// Made on first use: a test executable installs its hook while static objects are constructed.
std::function<void(const char*)>& faultHook()
{
    static std::function<void(const char*)> hook;
    return hook;
}
} // namespace

void trace(const char* format, ...)
{
    // Formatting is skipped entirely while nobody listens, so trace calls on hot paths cost
    // one atomic load in the product.
    if (!g_hasSink.load(std::memory_order_acquire))
        return;
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    if (g_sink)
        g_sink(line);
}

void setTraceSink(std::function<void(const char*)> sink)
{
    std::lock_guard<std::mutex> lock(g_sinkMutex);
    g_sink = std::move(sink);
    g_hasSink.store(static_cast<bool>(g_sink), std::memory_order_release);
}

void traceFault(const char* format, ...)
{
    char line[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    trace("%s", line);
    std::lock_guard<std::mutex> lock(g_faultMutex);
    if (faultHook())
        faultHook()(line);
}

std::function<void(const char*)> setFaultHook(std::function<void(const char*)> hook)
{
    std::lock_guard<std::mutex> lock(g_faultMutex);
    std::swap(faultHook(), hook);
    return hook;
}
