#pragma once
// The process's heap (the C library's allocator): how many arenas its threads share, and giving
// the pages of freed memory back to the system after a large piece of work.
namespace platform {

// Called once at start, before any thread is made. Each thread that allocates would otherwise
// get an arena of its own (up to eight per core): the network service runs a thread per bridge
// besides its own, and each arena keeps its freed memory and its top to itself, megabytes each
// for the few allocations those threads make after they start.
void limitHeapArenas();

// Gives the whole pages of freed memory in every arena back to the system. Opening a large show
// and synchronising with a large network free tens of megabytes of temporary copies, which the
// allocator otherwise keeps resident for the next peak. Costs a walk of the free lists.
void giveBackFreedHeap();

} // namespace platform
