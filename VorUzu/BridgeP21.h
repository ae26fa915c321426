#pragma once
// The driver node of one subnet's bridge: the model's bridge node with the one connection to the
// physical bridge. Its periodic service step (the network service's bridge thread, at most every
// 100 ms, and only after the executer's service work was noted: see ServiceWork.h) takes one
// notification of the connection and starts at most one command session, oldest pending command
// first, whether a device's or the bridge's own (the devices are asked only when the executer's
// issuer work was noted since the last pass: see IssuerWork.h); its processing
// step (the service's processing thread) hands the queued meter data to the bridge's meter-data
// buffer.
//
// It owns, in construction order: the binding hub, the meter-data buffer (with the hub as its
// processor), the command executer (the hub notes the issuer work there) and the command
// generator with the topology module (which hands every topology it reads to the hub) and the
// subnet control module.
//
// The connection's own threads only queue into the executer; everything here runs on the
// service's threads or under its locks, so no handler of a connection event ever creates or
// destroys a node. Attaching is the exception: its round trips run on the caller's thread
// without the locks, while the service (see CNetwork::connectBridge) leaves the bridge alone.
#include "VorUzu/IBridgeP21UI.h"
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/comm/BridgeCfgMsg.h"
#include "VorUzu/comm/BridgeCtrl.h"
#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/BridgeNetCfgMsg.h"
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/Topology.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "core/GenericMutex.h"

#include <atomic>
#include <cstdint>
#include <memory>

class CBridgeUIDValue;
class CDeviceFactory;
class CEthServer;

class CBridgeP21 : public CUCBridgeP21, public IBridgeP21UI {
public:
    // The states of the three general-purpose inputs as the bridge's status last reported them;
    // readable while a status is being stored.
    class CGPIStateContainer {
    public:
        static constexpr int INPUT_COUNT = 3;
        // 0 for an input outside 0..2.
        int32_t getState(int input);
        void setState(int input, int32_t value);

    private:
        CGenericMutex m_lock;
        int32_t m_states[INPUT_COUNT] = {};
    };

    // The bridge type's code in the device factory.
    static constexpr int BRIDGE_TYPE = 6;

    CBridgeP21(const CBridgeTypeInfo& type, int subnet, CEthServer* server);
    // Runs over an executer built elsewhere (tests give one on a scripted connection).
    CBridgeP21(const CBridgeTypeInfo& type, int subnet, std::unique_ptr<CCmdExecuter> executer);
    ~CBridgeP21() override;
    CBridgeP21(const CBridgeP21&) = delete;
    CBridgeP21& operator=(const CBridgeP21&) = delete;

    // Makes the factory create this class for every bridge.
    static void registerWith(CDeviceFactory& factory);

    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    void propertyChanged(int index) override;

    bool isConnected() override;
    bool connect() override;
    bool disconnect() override;
    void service() override;
    void process() override;
    bool hasPendingWork() override;
    bool getPhysDevices(std::vector<CPhysDevInfo>& devices) override;
    bool getPhysDevInfo(CPhysDevInfo& device, const CUniqueID& identity) override;
    int attachPhysBridge(const CPhysBridgeInfo& bridge, const CSTLString& password) override;
    bool bindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity) override;
    bool canBindDevice(const tagPROP_ADDR_BF& address, const CUniqueID& identity) override;
    bool unbindDevice(const tagPROP_ADDR_BF& address) override;
    bool populateFromTopology() override;
    bool getDeviceBinding(const tagPROP_ADDR_BF& address, CUniqueID& identity) override;
    bool synchronize(bool download, bool flag) override;
    void announceDisconnect() override;
    bool setMeterDataMode(int mode) override;
    bool getMeterDataMode(int& mode) override;
    CCmdExecuter* getCmdExecuter() override { return m_pExecuter.get(); }

    void getDevOnOutCount(int& count) override;
    void getDevOnInCount(int& count) override;
    void getVerifyClosedLoop(bool& verify) override;
    void getGPI1State(bool& level, int& action1, int& action2) override;
    void getGPI2State(bool& level, int& action1, int& action2) override;
    void getGPI3State(bool& level, int& action1, int& action2) override;
    void isDHCPEnabled(bool& enabled) override;
    void isSecureConnection(bool& secure) override;

    // The topology the bridge reported last (empty while none was read).
    CTopologyData getTopologyData() const { return m_topology.getTopologyData(); }
    CBindingHub& getBindingHub() { return m_hub; }
    // The subnet control as the bridge last confirmed it and as the node wants it.
    const CBridgeCtrl& getBridgeCtrl() const { return m_ctrl; }

private:
    // Takes one notification of the connection.
    void processExecuterEvent();
    // Collects an ended session and starts the next one for the oldest pending command.
    void issueCommands();
    // Reads the topology (handing it to the hub); under all the service's locks.
    bool readTopology();
    // The end of an attach, under all the service's locks: what the round trips read becomes
    // the bridge's (ATTACH_OK), or the connection goes again when they failed or the bridge was
    // taken offline meanwhile (the attach's code for that).
    int publishAttach(const CPhysBridgeInfo& bridge, const CBridgeUIDValue& identity, bool read,
                       const CBridgeCfgMsg& cfg, const CBridgeNetCfgMsg& netCfg);
    // The physical device of topology entry i.
    void describeEntry(const CTopologyData& topology, int32_t i, CPhysDevInfo& device);
    // Level (the input's state equals activeState) and edge actions of the input.
    void getGPIState(int input, int32_t activeState, bool& level, int& action1, int& action2);
    void setConnState(int32_t state);

    CBindingHub m_hub;
    CBridgeMDS m_mds;
    std::unique_ptr<CCmdExecuter> m_pExecuter;
    CTopology m_topology;
    CBridgeCtrl m_ctrl;
    CCmdGenerator m_generator;
    CMsgIssuerVec m_issuers;  // the devices asked on the last pass, kept for its room

    std::atomic<bool> m_bConnected{false};
    // announceDisconnect told the bridge, and disconnect has not followed yet; under the
    // service's locks.
    bool m_bDisconnectAnnounced = false;
    std::atomic<int> m_nMeterDataMode{0};
    CBridgeCfgMsg m_cfg;        // the bridge's settings as last read, under the service's locks
    CBridgeNetCfgMsg m_netCfg;
    CGPIStateContainer m_gpiStates;
};
