/*
 * Returns freed heap pages to the system through glibc's malloc_trim.
 */
#include "platform/Heap.h"

#include <malloc.h>

namespace platform {

void giveBackFreedHeap()
{
    malloc_trim(0);
}

} // namespace platform
