#pragma once
// Asks the processor to bring memory into the cache ahead of its use. A walk over thousands of
// heap objects (saving the largest network, refreshing every bridge's meter data) otherwise waits
// for each one's cache lines in turn; asked for one step ahead, their fetch overlaps the work on
// the previous one. A prefetch reads nothing the program sees, so it may name memory that another
// thread is writing.
#include <cstddef>
#include <span>

constexpr std::size_t CACHE_LINE_BYTES = 64;

// Memory about to be written is asked for as such: its lines then come in owned, and the stores
// do not wait for another core to give them up.
enum class PrefetchFor { reading, writing };

template <PrefetchFor intent = PrefetchFor::reading>
inline void prefetchBytes(std::span<const std::byte> bytes)
{
    for (std::size_t offset = 0; offset < bytes.size(); offset += CACHE_LINE_BYTES)
        __builtin_prefetch(bytes.data() + offset, intent == PrefetchFor::writing ? 1 : 0);
}

// The cache line that holds an address: a piece of prefetchBytes for one member of a large object.
inline std::span<const std::byte> lineAt(const void* address)
{
    return {static_cast<const std::byte*>(address), 1};
}

template <class T>
inline void prefetchObject(const T* object)
{
    prefetchBytes(std::as_bytes(std::span<const T, 1>(object, 1)));
}
