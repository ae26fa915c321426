#pragma once
// Reads the list of devices on the bridge's subnet. The topology is read only by the module's
// synchronous upload (it prepares no message of its own); every topology read is handed to the
// bridge's binding hub and raises the bridge's topology counter (its property 15).
#include "VorUzu/comm/CmdGenModule.h"
#include "VorUzu/comm/TopologyData.h"
#include "VorUzu/comm/TopologyMsg.h"

#include <functional>

class IUcaContainer;

class CTopology : public CTopologyData, public CCmdGenModule {
public:
    // Hands a copy of a new topology to the bridge's binding hub.
    using CPublish = std::function<void(const CTopologyData& topology)>;

    CTopology(IUcaContainer& bridge, CPublish publish);

    // A copy of the last topology read.
    CTopologyData getTopologyData() const { return *this; }

    void prepareMessage() override {}
    bool handleReply(bool failed) override;
    // Also forgets the topology.
    void reset() override;
    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;

    // The upload in two steps, for a caller that runs the round trip without the locks that
    // guard what the topology is handed to: fetch only asks the bridge (the module's state
    // falls to idle when it fails), take then parses, publishes and enters the state.
    bool fetch(ISendSync& sender);
    void take(int32_t newState);

private:
    void publish();

    CTopologyMsg m_message;
    IUcaContainer& m_bridge;
    CPublish m_publish;
};
