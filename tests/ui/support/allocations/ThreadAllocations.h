#pragma once
// Counts the heap allocations of each thread, for the tests whose path must make none (a poll
// thread's repaint requests, a paint of strips that did not change). Linking the object library
// replaces the process's allocation functions: the test binary counts every allocation, Qt's
// included. Without a sanitizer malloc itself is counted (Qt's containers and strings allocate
// through it); a sanitizer owns malloc, so there only operator new is.
namespace uitest {

// The allocations the calling thread made so far.
long threadAllocations();
// Whether allocations through malloc are counted, not only those through operator new.
bool countsMalloc();

} // namespace uitest
