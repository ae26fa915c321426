#include "platform/Heap.h"

#include <malloc.h>

namespace platform {

namespace {

// The user-interface thread's main arena and a few for every other thread: the service threads
// allocate nothing per meter datagram, so they seldom meet at an arena's lock.
constexpr int kArenas = 4;

} // namespace

void limitHeapArenas()
{
    mallopt(M_ARENA_MAX, kArenas);
}

void giveBackFreedHeap()
{
    malloc_trim(0);
}

} // namespace platform
