#pragma once
// The driver side of every amplifier node, whatever its platform. On top of the model's device
// node it
//   - owns the command modules that talk to the amplifier through its bridge (power, mute, solo,
//     the DIP-switch window read and the temperature reader's two reads, gathered in one command
//     generator, which is the node's message issuer);
//   - binds to a physical amplifier identity for the binding hub and follows its online state:
//     property 9 is 0 unbound, 1 bound and offline, 2 online, 3 online after a synchronisation
//     with the second flag; falling to 0 or 1 puts every module back to idle;
//   - keeps the two channels of a pair bridged in the configuration (but not in the amplifier)
//     alike: mute set on the first goes to the second, and a channel that becomes bridged drops
//     its solo and takes its partner's mute;
//   - synchronises configuration and amplifier in either direction;
//   - hands the live records of its meter cluster to the platform's decoders.
// The platform classes give the parameter block of their platform and implement the switch and
// decoding operations.
//
// Synchronous commands run in the modules' own message objects: synchronize first waits until no
// module has a message in flight (DeviceIdleWait.h).
//
// Threads: binding, synchronisation, change handling and memory-read completion run under the
// network service's tree lock; the status decoders run on its processing thread. The two switch
// flags are shared between those sides; the tree's side raises the shared count of switch
// changes after writing them. While a synchronisation waits for a reply the service
// may let other threads into the tree (CReplyWaitSender); it keeps the device and its bridge's
// periodic step out of their way meanwhile.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorUzu/AmpStatusDecoder.h"
#include "VorUzu/IDeviceCommonUI.h"
#include "VorUzu/Temperature.h"
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/IMsgIssuer.h"
#include "VorUzu/comm/MDProcSet.h"
#include "VorUzu/comm/MemoryRead.h"
#include "VorUzu/comm/Mute.h"
#include "VorUzu/comm/Power.h"
#include "VorUzu/comm/Solo.h"
#include "VorUzu/model/UCDevice.h"
#include "core/Prefetch.h"
#include "core/STLVector.h"

class CCmdExecuter;
class CIssuerWork;
class ISendSync;

class CDeviceCommon : public CUCDevice,
                      public IMemoryReadCallback,
                      public IDeviceCommonUI,
                      public IMsgIssuer,
                      public CBindingHub::IBind,
                      public CBindingHub::IStatusDecoder {
public:
    // What a platform fixes about its amplifiers.
    struct SPlatform {
        int32_t dialect;               // of the mute and solo frames (CCmdModuleChannels selectors)
        uint16_t switchAddress;        // DIP-switch window
        uint8_t switchBytes;
        uint16_t muteAddress;          // the mute byte
        uint8_t muteBytes;
        uint32_t channelsPerSensor;    // temperature sensors
        uint16_t temperatureAddress;
        uint8_t temperatureBytes;
        uint16_t calibrationAddress;
        uint8_t calibrationBytes;
        uint32_t temperatureValidityMs;
    };
    static constexpr SPlatform PLATFORM_P38{CCmdModuleChannels::SELECTOR_P1, 20, 3, 0, 1, 1, 23, 5, 8, 6, 4000};
    static constexpr SPlatform PLATFORM_P1{CCmdModuleChannels::SELECTOR_P1, 20, 3, 0, 1, 1, 23, 5, 8, 6, 4000};
    static constexpr SPlatform PLATFORM_P34{CCmdModuleChannels::SELECTOR_P34, 16, 6, 0, 1, 2, 22, 5, 4, 6, 4000};

    // Binding states.
    static constexpr int32_t BIND_NONE = 0;
    static constexpr int32_t BIND_OFFLINE = 1;
    static constexpr int32_t BIND_ONLINE = 2;

    // The memory-read tag of the DIP-switch window.
    static constexpr int32_t SWITCH_READ_TAG = 0;

    // type: the model's type record (its channel count sizes the modules and vectors);
    // deviceNumber: the position on the subnet, as the model's device node takes it.
    CDeviceCommon(const SPlatform& platform, const CGenDevTypeInfo& type, int deviceNumber);
    ~CDeviceCommon() override;

    // Binding (CBindingHub::IBind).
    // False for an identity of another type and while bound. An identity whose serial number is
    // not the configured one marks the configuration changed.
    bool bind(const CUniqueID& identity) override;
    void unbind() override;
    void setOnline(bool online) override;
    // False while bound; otherwise forgets the stored identity.
    bool clearIdentity() override;
    bool acceptsIdentity(const CUniqueID& identity) override;
    bool isOnline() override;
    bool isBound() override;

    // The command generator as the device's message issuer.
    uint32_t hasMessage() override;
    IComMsg* peekMessage() override;
    IComMsg* takeMessage() override;
    bool handleReply(bool failed) override;

    // The channel part of the record first (fast meter), then the device part (indicator),
    // each only when the record brought it new.
    void onStatusData(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) override;

    // Runs every module's command through the bridge's synchronous sender (download:
    // configuration to amplifier); property 9 becomes 3 with the flag, else 2. False while not
    // online, without a sender, when a module stays busy or a module fails (property 9 then 2
    // while the device is online, announced even when it was 2 already, so that a synchronisation
    // is asked for again). An upload takes the next switch bytes read into the configuration.
    bool synchronize(bool download, bool flag) override;

    // The platform's part.
    // Stores the DIP-switch bytes read from the amplifier; intoConfiguration after an upload.
    // False, and nothing changes, for bytes that are not the platform's switch data.
    virtual bool takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration) = 0;
    // Whether the channel's pair is bridged in the switches read from the amplifier, or in the
    // configured switches.
    virtual bool isPhysicallyBridged(int channel) = 0;
    virtual bool isConfiguredBridged(int channel) = 0;
    // Device number 0, switch bit unseen. Platform overrides call it first.
    virtual void resetHistories();
    // state: the platform's decoding state that the binding hub keeps (lendStatusState).
    virtual void decodeChannelStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) = 0;
    virtual void decodeDeviceStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) = 0;

    // The end of an asynchronous DIP-switch read.
    void onMemoryRead(int32_t tag, bool failed) override;
    // Keeps bridged pairs alike, resets the modules when the device goes offline, follows the
    // subnet mute of the bridge for the solo module, and asks for a synchronisation again when a
    // mute, solo or power command is given to a module that waits for one.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;

    bool getChannelTemperature(unsigned& value, int channel) override;
    bool readTemperatures() override;

    // The count of changes of what the decoders take from the devices besides their records:
    // the switch state (raised by the platform's switch controllers) and the two switch flags
    // below when written off the processing thread. One for all devices, so that a record's
    // decoding reads one line that stays cached instead of a line of each device object; a
    // change makes every device decode its next records in full once. Starts at 1, which no
    // decoder has seen.
    static std::atomic<uint64_t>& switchChanges();
    // Writes of the switch flags off the processing thread end with this.
    static void raiseSwitchChanges();

    int32_t getBindState() const { return m_nBindState; }
    // The bound amplifier's serial number while online, else 0.
    uint32_t getDeviceNumber() const { return m_nDeviceNumber; }

protected:
    // The order of onStatusData, for a device whose decoders the caller names without dispatch.
    template <class TDevice>
    static void decodeNew(TDevice& device, CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state)
    {
        if (cluster.isNewFast())
            device.decodeChannelStatus(cluster, state);
        if (cluster.isNewIndicator())
            device.decodeDeviceStatus(cluster, state);
    }

    // The synchronous sender of the bridge the device sits on (its command executer); null when
    // there is none.
    virtual ISendSync* getBridgeSender();
    // Collects an ended asynchronous session of that executer, so its issuers get their replies;
    // false when none had ended.
    virtual bool collectBridgeSession();

    // Tells the bridge's periodic step that a module may have a message to send, for what it
    // cannot see in the tree (a memory read asked for, a synchronisation). Any thread; nothing
    // while the device is not online, when its modules send nothing.
    void noteIssuerWork();

    CTemperature& temperature() { return m_temperature; }
    CMemoryRead& switchReader() { return m_switchReader; }
    CCmdGenerator& generator() { return *m_pGenerator; }
    CPower& power() { return m_power; }
    CMute& mute() { return m_mute; }
    CSolo& solo() { return m_solo; }

    // Set by the platform decoder when the amplifier reports new switch settings; cleared when
    // switch bytes were taken.
    std::atomic<bool> m_bSwitchReadDue{false};
    // The last switch bit the amplifier reported.
    std::atomic<bool> m_bSwitchBitSeen{false};

private:
    // The command executer of the parent bridge; null when there is none.
    CCmdExecuter* bridgeExecuter();
    void setConnState(int32_t state);
    // Online state 2, announced even when the device is at 2 already, so that the user interface
    // asks for a synchronisation again.
    void askForSynchronisation();
    // The device is online but the module waits for a synchronisation (after a failed one, or
    // before the first): what it should send is held until then.
    bool isHeld(ICmdGenModule& module);
    // Waits until neither the generator nor a module has a message in flight; false when one
    // stays busy.
    bool waitUntilIdle();
    // The device's channel n (1-based), or null.
    IChannel* channelAt(int n);
    void mirrorMute(int channel);
    void takeBridging(int channel, int index);
    void followSubnetMute();

    int32_t m_nBindState = BIND_NONE;
    uint32_t m_nDeviceNumber = 0;
    CTemperature m_temperature;
    CMemoryRead m_switchReader;
    std::unique_ptr<CCmdGenerator> m_pGenerator;
    CPower m_power;
    CMute m_mute;
    CSolo m_solo;
    bool m_bMirroring = false;      // while a mute is copied within a pair
    bool m_bTakeSwitches = false;   // an upload asked for the next switch bytes
    bool m_bSynchronising = false;  // while synchronize runs the modules
    // The bridge's note of work for its issuers, while online: the decoders ask for switch reads
    // on the processing thread, which must not look up the bridge in the tree.
    std::atomic<CIssuerWork*> m_pIssuerWork{nullptr};
};
