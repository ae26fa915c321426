#include "VorUzu/DeviceIdleWait.h"

#include "VorUzu/comm/CmdGenModule.h"

namespace {

// Slices of 10 ms. An asynchronous session ends well within the bound (by reply, time-out or a
// lost connection).
constexpr int kIdleWaitSlices = 500;
constexpr int32_t kIdleWaitSlice10ms = 1;

} // namespace

bool waitUntilModulesIdle(std::initializer_list<CCmdGenModule*> modules, const std::function<bool()>& collect)
{
    for (int slice = 0; slice < kIdleWaitSlices; ++slice) {
        CCmdGenModule* busy = nullptr;
        for (CCmdGenModule* module : modules)
            if (module->isBusy())
                busy = module;
        if (!busy)
            return true;
        // The replies of an ended session reach the modules only when it is collected.
        if (!collect())
            busy->getIdleEvent().wait(kIdleWaitSlice10ms);
    }
    return false;
}
