#pragma once
// What the amplifier nodes of the three platforms add to the device base, written once: the two
// DIP-switch controllers (the configured switches and the switches read from the amplifier),
// the decoding of the live records into the channel words, the comparison of the two switch
// sets, the DIP-switch face for the detail pages, and the "dips" element of the configuration
// file. The platforms differ only in what their description (TPlatform) gives:
//
//   Switches, Match, UI   the switch set, its match class and the detail pages' face;
//   PARAMETERS            the device base's parameter block;
//   layout()              where the records carry the status (AmpStatusLayout.h);
//   adoptPhysical(set)    how a set read from the amplifier becomes the configured one;
//   PHYSICAL_FIRST        the physical controller is built before the configured one;
//   SOURCE_FILE           the source named by the error of a device element without "dips".
//
// Both switch controllers raise the devices' shared count of switch changes with every change;
// the decoder asks for the comparison of the two sets only after that count moved. The comparison is kept with the
// generations of the two sets it was made from and made again only when either set changed.
//
// The decoding state (the decoder with its status bytes and samples, the channel flags its two
// parts pass each other) is kept by the bridge's binding hub while the device is laid out there,
// and handed back to the device when it leaves: the device lends it, with its histories reset
// and its samples kept, each time it is laid out again.
//
// Threads: the decoders run on the network service's processing thread, everything else under
// its tree lock. The decoding state, the state handed back and the kept comparison are touched
// only by the binding hub's calls (decoding, lending, return), which its lock keeps one at a
// time; each switch controller guards its set, and the hub's lock is taken before a
// controller's, never the reverse.
#include "VorUzu/AmpStatusDecoder.h"
#include "VorUzu/DIPSwitchControllerConfigured.h"
#include "VorUzu/DIPSwitchControllerPhysical.h"
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/IAmpSwitchWindow.h"
#include "core/Prefetch.h"

#include <optional>
#include <type_traits>

template <class TPlatform>
class CDevicePlatform : public CDeviceCommon, public TPlatform::UI, private IAmpSwitchWindow {
public:
    using Switches = typename TPlatform::Switches;
    using Match = typename TPlatform::Match;

    // type: the model's type record; deviceNumber: the position on the subnet.
    CDevicePlatform(const CGenDevTypeInfo& type, int deviceNumber);
    ~CDevicePlatform() override;

    void prefetch() const override;

    bool hasPhysicalDIPSwitches() override;
    Switches getPhysicalDIPSwitches() override;
    Switches getConfiguredDIPSwitches() override;
    void setConfiguredDIPSwitches(const Switches& switches) override;
    Match getDIPSwitchMatch() override;

    // Bytes of another count than the platform's are refused and change nothing. The first
    // bytes taken after an upload become the configured switches as well.
    bool takeSwitchBytes(const CSTLVector<unsigned char>& bytes, bool intoConfiguration) override;
    bool isPhysicallyBridged(int channel) override;
    bool isConfiguredBridged(int channel) override;
    // The base's reset and the switches read no longer current.
    void resetHistories() override;
    // The state handed back last, with its histories reset (the samples kept), decoded by a
    // plain function that reaches the device only when the switch state changed.
    void lendStatusState(CBindingHub::SStatusState& state) override;
    void returnStatusState(const CBindingHub::SStatusState& state) override;


    // The configured controller listens to the channels' bridged flags while the device is in
    // the tree (it needs the device's address), ahead of the device's own listening.
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;

    // The device element: the configured switches in its child "dips" (written before the
    // channels), then the device's own part. A device element without "dips" is a damaged
    // file: HARVEX::CUnexpectedException.
    void load(INode& node) override;
    void save(INode& node) override;

private:
    // What the device lends the binding hub.
    struct SDecoding {
        CDevicePlatform* device;
        CAmpStatusDecoder decoder;
        // Fault, dip fault, warning and dip warning of each channel, as the device part leaves
        // them for the channel part.
        CAmpStatusDecoder::ChannelFlags flags[4];

        CAmpStatusDecoder::SChannelFlags channelFlags() { return {flags[0], flags[1], flags[2], flags[3]}; }
    };
    static_assert(std::is_trivially_copyable_v<SDecoding> && sizeof(SDecoding) <= CBindingHub::SStatusState::BYTES,
                  "the binding hub keeps the decoding state in its bytes");
    static SDecoding& decodingIn(CBindingHub::SStatusState& state);
    static void decodeLent(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state);

    friend class CDeviceCommon;  // its decodeNew calls the two parts without dispatch
    void decodeChannelStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) final;
    void decodeDeviceStatus(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) final;

    // The switch state as the decoders see it.
    bool isKnown() override;
    void clearChanged() override;
    bool isChanged() override;
    bool requestRead() override;
    ChannelBits getPhysicalBridged() override;
    SDifferences compare() override;

    // What the decoders use of the two switch sets, and the generations it was made from.
    struct SSwitchComparison {
        uint64_t configuredGeneration = 0;  // 0: not made yet (the sets start at 1)
        uint64_t physicalGeneration = 0;
        ChannelBits bridged = 0;
        SDifferences differences;
    };

    Match matchOf(const Switches& configured, const Switches& physical) const;
    // The kept comparison, made again first when either set changed.
    const SSwitchComparison& currentComparison();

    // Made in the platform's order, so optional.
    std::optional<CConfiguredDIPSwitchesCtrl<Switches>> m_configured;
    std::optional<CPhysicalDIPSwitchesCtrl<Switches>> m_physical;
    // The decoding state as the hub handed it back (or as made) while the hub does not keep it.
    SDecoding m_returned;
    SSwitchComparison m_comparison;
};
