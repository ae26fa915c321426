#pragma once
// A bridge node for the end-to-end tests that stands in for the driver's bridge class, wired as
// that class is: the binding hub first, the meter-data buffer with the hub as its processor,
// the command executer on the Ethernet server, and the command generator with the topology
// module (which hands every topology it reads to the hub) and the subnet control module.
//
// The network service's two threads are the test's: it calls service (the periodic step: one
// executer notification, then at most one asynchronous session start) and process (the
// processing step: one meter message or pair into the meter-data buffer) itself.
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/comm/BridgeCtrl.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/Topology.h"
#include "VorUzu/model/BridgeTypeInfo.h"
#include "VorUzu/model/UCBridgeP21.h"

class CBridgeInfo;
class CEthServer;
class CSTLString;

namespace e2etest {

class CTestBridge : public CUCBridgeP21 {
public:
    // Result codes of attach beyond the executer's connect results.
    static constexpr int ATTACH_READ_FAILED = 13;

    CTestBridge(const CBridgeTypeInfo& type, int subnet, CEthServer* server);
    ~CTestBridge() override;

    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    // Property 9 falling to 0 or 1 resets the generator and hands the hub the (now empty)
    // topology again, so the devices go offline.
    void propertyChanged(int index) override;

    // Connects the executer and reads the topology: the executer's connect result, or
    // ATTACH_READ_FAILED (disconnected again) when the topology cannot be read.
    int attach(const CBridgeInfo& bridge, const CSTLString& password);
    // Whether the service threads run this bridge's steps: from attach to disconnect.
    bool isConnected() override { return m_bConnected; }
    bool disconnect() override;
    // The topology and subnet control modules through the executer; property 9 becomes 3 with
    // the flag, else 2.
    bool synchronize(bool download, bool flag) override;

    bool bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity) override;
    bool unbindDevice(const tagPROP_ADDR_BF& address) override;
    bool getBoundUID(CUniqueID& identity, const tagPROP_ADDR_BF& address);

    void service() override;
    void process() override;
    bool hasPendingWork() override;

    CCmdExecuter& executer() { return m_executer; }
    CBindingHub& hub() { return m_hub; }
    CBridgeCtrl& bridgeCtrl() { return m_ctrl; }
    CTopologyData topology() const { return m_topology.getTopologyData(); }
    int state();
    // Bridge statuses handled, and topology reads that a status started.
    int statusCount() const { return m_nStatuses; }
    int topologyRereads() const { return m_nRereads; }

private:
    void processExecuterEvent();
    void issueCommands();

    CBindingHub m_hub;
    CBridgeMDS m_mds;
    CCmdExecuter m_executer;
    CTopology m_topology;
    CBridgeCtrl m_ctrl;
    CCmdGenerator m_generator;
    bool m_bConnected = false;
    int m_nStatuses = 0;
    int m_nRereads = 0;
};

} // namespace e2etest
