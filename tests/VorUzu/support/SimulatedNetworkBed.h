#pragma once
// A network service of its own on the loopback (the program's side on 127.0.0.1) with the
// bridge simulator as its network, for end-to-end tests of the driver through the service's
// public operations. Real time with bounded waits.
//
// The simulator (of the base) is made before the service, so the service disconnects (and joins
// its threads) while the simulator still runs. Tests that use it bind the protocol's fixed ports:
// their folder holds the simulator's CTest lock. The test fixture is SimulatedNetwork.h.
#include "VorUzu/Network.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "tests/VorUzu/support/SimulatorBed.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

using PA = tagPROP_ADDR_BF;

class SimulatedNetworkBed : public SimulatorBed {
protected:
    // The first simulated bridge's address.
    static constexpr const char* kBridgeIp = "127.0.0.2";

    // Whether another process holds the protocol's ports (possible only on the host's loopback).
    static bool portsBusy();
    // Shuts the service down before the simulator stops.
    void shutDown();

    // Starts the simulator with the options and the service (not yet online).
    void start(std::vector<std::string> simulatorOptions);

    // The found bridge on kBridgeIp (a bridge search on the loopback).
    CPhysBridgeInfo findBridge();
    // The bridge of subnet 1 with the device types in order, added to the configuration.
    PA addBridge(const std::vector<int>& deviceTypes = {});
    // Goes online and connects the bridge to the found one with the password.
    int connect(const PA& bridge, const std::string& password = "");
    // Binds the configured device to the physical amplifier of that serial number.
    bool bindBySerial(const PA& device, const PA& bridge, uint32_t serial);
    // Starts the simulator with the options, configures the bridge with the simulator's default
    // amplifiers (into bridge and devices), connects it, binds every device by its serial number
    // and waits until every amplifier is online.
    void bringDefaultAmpsOnline(std::vector<std::string> simulatorOptions);
    // Whether every device of addBridge is in that connection state.
    bool allDevicesIn(int state);

    int intAt(const PA& node, int index);
    bool boolAt(const PA& node, int index);
    void setAt(const PA& node, int index, bool value);
    // Waits (bounded) until the condition holds; the last look decides.
    static bool waitFor(const std::function<bool()>& condition,
                        std::chrono::milliseconds limit = std::chrono::seconds(5));

    std::unique_ptr<CNetwork> net;
    std::vector<PA> devices;  // of addBridge, in order
    PA bridge = PA_NONE;      // of bringDefaultAmpsOnline
};

} // namespace nettest
