#pragma once
// A listener of the tree that records what it hears, in order, and can act inside a call.
#include <cstdint>
#include <functional>
#include <ostream>
#include <vector>

#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/IUcaChangeNotify.h"

namespace modeltest {

struct SEvent {
    char kind;  // 'C' changed, 'A' added, 'R' removed
    uint32_t address;
    friend bool operator==(const SEvent&, const SEvent&) = default;
    friend std::ostream& operator<<(std::ostream& out, const SEvent& e)
    {
        return out << e.kind << ":" << std::hex << e.address << std::dec;
    }
};
using Events = std::vector<SEvent>;

inline SEvent changed(tagPROP_ADDR_BF node, int index) { return {'C', makePA(node, index).raw}; }
inline SEvent added(tagPROP_ADDR_BF node) { return {'A', node.raw}; }
inline SEvent removed(tagPROP_ADDR_BF node) { return {'R', node.raw}; }

class CRecorder : public IUcaChangeNotify {
public:
    CRecorder() = default;
    // A listener must not outlive its subscriptions.
    ~CRecorder() override
    {
        if (IRoot* root = getRoot())
            root->unsubscribeAll(this);
    }
    CRecorder(const CRecorder&) = delete;
    CRecorder& operator=(const CRecorder&) = delete;

    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t) override { record({'C', address.raw}); }
    void onNodeAdded(const tagPROP_ADDR_BF& address) override { record({'A', address.raw}); }
    void onNodeRemoved(const tagPROP_ADDR_BF& address) override { record({'R', address.raw}); }

    Events take()
    {
        Events taken;
        taken.swap(events);
        return taken;
    }

    Events events;
    // Runs inside the call, after the event was recorded.
    std::function<void(const SEvent&)> hook;

private:
    void record(const SEvent& event)
    {
        events.push_back(event);
        if (hook)
            hook(event);
    }
};

} // namespace modeltest
