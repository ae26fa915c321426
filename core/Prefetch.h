#pragma once
// Asks the processor to bring an object's memory into the cache ahead of its use. A walk over
// tens of thousands of heap objects (saving the largest network) otherwise waits for each one's
// cache lines in turn; asked for one step ahead, their fetch overlaps the work on the previous one.
#include <cstddef>

constexpr std::size_t CACHE_LINE_BYTES = 64;

template <class T>
inline void prefetchObject(const T* object)
{
    const char* bytes = reinterpret_cast<const char*>(object);
    for (std::size_t offset = 0; offset < sizeof(T); offset += CACHE_LINE_BYTES)
        __builtin_prefetch(bytes + offset);
}
