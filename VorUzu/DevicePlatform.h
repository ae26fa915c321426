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
// Both switch controllers raise one count of the device's with every change; the decoder asks
// for the comparison of the two sets only after that count moved. The comparison is kept with the
// generations of the two sets it was made from and made again only when either set changed.
//
// Threads: the decoders run on the network service's processing thread, everything else under
// its tree lock; the decoding state (status bytes, samples, the base's channel flags, the kept
// comparison) has a lock of its own, and each switch controller guards its set. The decoder lock
// is taken before a controller's, never the reverse.
#include "VorUzu/AmpStatusDecoder.h"
#include "VorUzu/DIPSwitchControllerConfigured.h"
#include "VorUzu/DIPSwitchControllerPhysical.h"
#include "VorUzu/DeviceCommon.h"
#include "VorUzu/IAmpSwitchWindow.h"
#include "core/Prefetch.h"

#include <mutex>
#include <optional>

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
    // The base's reset, the decoding state cleared and the switches read no longer current.
    void resetHistories() override;
    // The base's decoding of both parts under the decoding lock, taken once per record pair.
    void onStatusData(CMDProcSet::CMDCluster& cluster) override;
    // The base's pieces and the decoding state with the count of switch changes.
    void listStatusMemory(std::vector<std::span<const std::byte>>& pieces) override;

    // The configured controller listens to the channels' bridged flags while the device is in
    // the tree (it needs the device's address), ahead of the device's own listening.
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;

    // The device element: the configured switches in its child "dips" (written before the
    // channels), then the device's own part. A device element without "dips" is a damaged
    // file: HARVEX::CUnexpectedException.
    void load(INode& node) override;
    void save(INode& node) override;

    // The last status and level bytes the decoders took.
    uint8_t getDeviceStatusByte(unsigned k);
    uint8_t getLevelByte(unsigned k);

private:
    // Under the decoding lock, which onStatusData holds.
    void decodeChannelStatus(CMDProcSet::CMDCluster& cluster) override;
    void decodeDeviceStatus(CMDProcSet::CMDCluster& cluster) override;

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
    // The kept comparison, made again first when either set changed; under the decoder lock.
    const SSwitchComparison& currentComparison();
    CAmpStatusDecoder::SChannelFlags channelFlagSets();

    // Made in the platform's order, so optional.
    std::optional<CConfiguredDIPSwitchesCtrl<Switches>> m_configured;
    std::optional<CPhysicalDIPSwitchesCtrl<Switches>> m_physical;
    // The lock, the count and what the decoder reads with every record fill two cache lines.
    alignas(CACHE_LINE_BYTES) std::mutex m_decodeMutex;  // guards the decoder, the base's channel flags and the comparison
    // Raised by both switch controllers with every change of their state, beside the decoder
    // that reads it with every record; starts at 1, which no decoder has seen.
    std::atomic<uint64_t> m_switchChanges{1};
    CAmpStatusDecoder m_decoder;
    SSwitchComparison m_comparison;
};
