#include "VorUzu/comm/OrderNumber.h"

#include "core/GenericMutex.h"

#include <mutex>

namespace {

// The counter and its lock live for the whole process: instances come and go on several
// threads, and a lock created and destroyed with them would race with its own users.
struct SSharedCounter {
    CGenericMutex mutex;
    uint32_t next = 1;
};

SSharedCounter& sharedCounter()
{
    static SSharedCounter counter;
    return counter;
}

} // namespace

uint32_t COrderNumber::nextOrderNumber()
{
    SSharedCounter& counter = sharedCounter();
    std::lock_guard<CGenericMutex> guard(counter.mutex);
    if (counter.next == 0)
        counter.next = 1;
    return counter.next++;
}
