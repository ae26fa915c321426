#pragma once
// The node of one subnet and its RBX-24E bridge, directly under the root; its children are the
// amplifier devices of the subnet. It creates, numbers, names, moves and removes its devices,
// passes the subnet mute and the power trigger down to them, mirrors the root's solo-active
// value, and stores itself in the configuration file.
//
// Device numbers are the devices' positions on the subnet, 1 to n without gaps; they are
// independent of the devices' addresses, which the root gives and which never change. The
// bridge keeps no list of its devices: the root's lists are the one truth.
//
// What needs the real bridge (connection, polling, binding, commands) belongs to the driver's
// bridge class, which derives from this one.
#include <cstdint>
#include <vector>

#include "VorUzu/model/CfgBridgeInfoBlock.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaInt.h"
#include "VorUzu/model/UcaString.h"
#include "VorUzu/model/UcaTrigger.h"

class IDevice;
class IString;

class CUCBridgeP21 : public IBridge {
public:
    // Bridge properties that only the driver gives a meaning; the model holds them.
    static constexpr int I_BRIDGE_COUNTER = 15;
    static constexpr int I_BRIDGE_POWER = 16;
    static constexpr int I_BRIDGE_STATUS_1 = 17;
    static constexpr int I_BRIDGE_STATUS_2 = 18;
    static constexpr int I_BRIDGE_STATUS_3 = 19;

    CUCBridgeP21(const CBridgeTypeInfo& type, int subnet);
    ~CUCBridgeP21() override;

    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;

    void getCfgBridgeInfo(CCfgBridgeInfo& info) override;
    bool getSupportedDeviceTypes(std::vector<CGenDevTypeInfo>& types) override;
    // Appends a device with the next number.
    bool addDevice(tagPROP_ADDR_BF& address, const int& type) override;
    // A new device takes the number of the device at position; that one and the later ones
    // move up by one.
    bool insertDevice(tagPROP_ADDR_BF& address, const int& type, const tagPROP_ADDR_BF& position) override;
    // A new device of the type takes the old device's number; the old device is removed.
    bool replaceDevice(tagPROP_ADDR_BF& address, const int& type, const tagPROP_ADDR_BF& old) override;
    // The device takes number n (1..count); the devices between close up.
    bool moveDevice(const tagPROP_ADDR_BF& device, int n) override;
    // Removes and deletes the device; the later devices move down by one.
    bool removeDevice(const tagPROP_ADDR_BF& device) override;
    bool removeAllDevices() override;
    // The subnet holds its device limit (or the tree cannot tell).
    bool isFull() override;

    // Creates a device of the type with number n, names it and its channels after the subnet,
    // and starts its channels with the subnet's mute.
    virtual bool addDeviceAt(tagPROP_ADDR_BF& address, const int& type, int n);

    void load(INode& node) override;
    void save(INode& node) override;

    // The letter code of a subnet: 1-26 "A" to "Z", 27-702 "AA" to "ZZ", 0 "@"; false for any
    // other number.
    static bool subnetLetters(int subnet, IString& letters);

protected:
    // The connection state (index 9): read-only in the tree, written only by the driver's
    // bridge class, through setValue.
    CUcaInt& connState() { return m_connState; }
    // The configured record, which the driver's bridge class fills from the physical bridge it
    // connects to.
    CCfgBridgeInfoBlock& infoBlock() { return m_infoBlock; }

private:
    // The devices of this bridge by address, in address order.
    std::vector<tagPROP_ADDR_BF> deviceAddresses();
    // The device at the address when it is one of this bridge's devices, else null.
    IDevice* ownDevice(const tagPROP_ADDR_BF& address);
    static int deviceNumber(IDevice& device);
    // Adds delta to the number of every device numbered from..to, except one.
    void shiftNumbers(int from, int to, int delta, const IDevice* except = nullptr);
    // The device's label: the subnet's letter code and its number.
    bool deviceLabel(int n, IString& label);
    // Registers a created device under this bridge with number n, names it and its channels
    // and starts its channels with the subnet's mute. Deletes the device when it fails.
    bool installDevice(IDevice* device, int n, tagPROP_ADDR_BF& address);
    // Creates, with the factory, a device that insert and replace will install at number n.
    IDevice* createDevice(const int& type, int n);
    // Tells every channel of the bridge's devices of a subnet mute change.
    void forwardSubnetMute(bool mute);
    void forwardPower(bool on);
    // Copies the root's solo-active value into the bridge's own (past its read-only flag).
    void mirrorSoloActive();

    CUcaBool m_status1;
    CUcaBool m_status2;
    CUcaBool m_status3;
    CUcaTrigger m_power;
    CUcaBool m_soloActive;
    CUcaBool m_subnetMute;
    CUcaBool m_subnetAllMute;
    CUcaInt m_connState;
    CUcaInt m_counter;
    CCfgBridgeInfoBlock m_infoBlock;
    CUcaString m_label;
};
