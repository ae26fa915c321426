#pragma once
// The process's heap (the C library's allocator): giving the pages of freed memory back to the
// system after a large piece of work.
namespace platform {

// Gives the whole pages of freed memory in every arena back to the system. A synchronisation
// with a large network frees tens of megabytes of temporary copies, which the allocator
// otherwise keeps resident for the next peak. Walks the free lists of every arena under its
// lock (a few milliseconds, tens at most at 63 bridges): call it off the user-interface thread.
void giveBackFreedHeap();

} // namespace platform
