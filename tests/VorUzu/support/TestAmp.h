#pragma once
// An amplifier node for the end-to-end tests of the bridge driver that stands in for the
// driver's amplifier classes, so that what reaches a device is seen as the bridge delivers it:
// it binds to a physical identity as they do (property 9: 0 unbound, 1 offline, 2 online, 3
// online after a synchronisation with the second flag), owns their command modules (power,
// mute, solo and the switch-window read, in that order, in one command generator addressed by
// the bound amplifier's serial number), issues their messages, synchronises through its
// bridge's executer, and decodes the live records of its platform.
//
// Decoding covers the four-channel record layout of P1 and P38 amplifiers:
//   fast meter word  bit 0 a fault, bit 1 a warning or the limiter, bit 4 the current peak
//                    limiter active, bits 5-9 the level
//   indicator word   bit 0 VHF, 1 DC, 2 temperature, 3 power, 4 short-circuit fault; bit 5 power
//                    warning, 6 average limiter active, 7-8 temperature warning, 9 high impedance,
//                    13 powered
// Bits 0 and 1 of the fast meter word come from the indicator word decoded last, as in the
// amplifier classes. The switch comparison bits (2 and 3; 10 to 12) are not decoded here, and
// P34 records are not decoded at all: their words stay 0.
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/IMsgIssuer.h"
#include "VorUzu/comm/MemoryRead.h"
#include "VorUzu/comm/Mute.h"
#include "VorUzu/comm/Power.h"
#include "VorUzu/comm/Solo.h"
#include "VorUzu/model/DeviceTypeInfo.h"
#include "VorUzu/model/UCDevice.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace e2etest {

class CTestAmp : public CUCDevice,
                 public IMsgIssuer,
                 public CBindingHub::IBind,
                 public CBindingHub::IStatusDecoder,
                 public IMemoryReadCallback {
public:
    // The outcome of one switch-window read that the device asked for.
    struct SSwitchRead {
        bool failed = true;
        std::vector<uint8_t> bytes;
    };

    CTestAmp(const CDeviceTypeInfo& type, int number);
    ~CTestAmp() override;

    void propertyChanged(int index) override;
    // Runs the generator through the bridge's executer (download: configuration to amplifier);
    // property 9 becomes 3 with the flag, else 2. False while not online or when a module fails.
    bool synchronize(bool download, bool flag) override;

    bool bind(const CUniqueID& identity) override;
    void unbind() override;
    void setOnline(bool online) override;
    bool clearIdentity() override;
    bool acceptsIdentity(const CUniqueID& identity) override;
    bool isOnline() override;
    bool isBound() override;

    uint32_t hasMessage() override
    {
        m_nAsked.fetch_add(1, std::memory_order_relaxed);
        return m_generator.hasMessage();
    }
    IComMsg* peekMessage() override { return m_generator.peekMessage(); }
    IComMsg* takeMessage() override { return m_generator.takeMessage(); }
    bool handleReply(bool failed) override { return m_generator.handleReply(failed); }

    void onStatusData(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) override;
    void onMemoryRead(int32_t context, bool failed) override;

    // Property 9.
    int state() const { return m_nLastConnState; }
    // How often an issuer's step or session asked the amplifier for a message.
    int asked() const { return m_nAsked.load(std::memory_order_relaxed); }
    // The serial number the modules address; 0 while not online.
    uint32_t getDeviceNumber() const { return m_nNumber; }
    CPower& power() { return m_power; }
    CMute& mute() { return m_mute; }
    CSolo& solo() { return m_solo; }
    CMemoryRead& switchReader() { return m_switches; }
    // Asks for one switch-window read and tells the bridge's step, as the amplifier classes do.
    bool requestSwitchRead();
    CCmdGenerator& generator() { return m_generator; }
    const std::vector<SSwitchRead>& switchReads() const { return m_switchReads; }

private:
    void resetHistories();
    void decodeLevels(CMDProcSet::CMDCluster& cluster);
    void decodeDeviceStatus(CMDProcSet::CMDCluster& cluster);

    int32_t m_nType;
    int32_t m_nSelector;
    uint32_t m_nNumber = 0;
    CPower m_power;
    CMute m_mute;
    CSolo m_solo;
    CMemoryRead m_switches;
    CCmdGenerator m_generator;
    std::vector<SSwitchRead> m_switchReads;
    std::atomic<int> m_nAsked{0};
    // Per channel, from the last indicator record: any fault bit, any warning bit.
    std::vector<bool> m_fault;
    std::vector<bool> m_warning;
    // Per channel, the last eight fast meter samples (bit 0 newest) of an active limiter at a
    // level below 2; all eight with the amplifier's short-circuit bit make a short circuit.
    std::vector<uint8_t> m_history;
};

} // namespace e2etest
