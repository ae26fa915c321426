#pragma once
// The node of one amplifier channel: mute and solo state, name and bridged flags. Its own solo
// takes part in the tree-wide solo exclusivity: switching it on writes the root's solo-active
// value, which fires the root's solo-changed trigger, and every other soloed channel hears that
// and switches its solo off. The writer keeps its own solo because its re-entry flag is set
// while it writes the root.
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/MuteBlock.h"
#include "VorUzu/model/SoloBlock.h"
#include "VorUzu/model/UCDevice.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaString.h"

class CUCDevice::CChannel : public IChannel {
public:
    // channel: 1..127; the root registers the channel under it.
    explicit CChannel(int channel);
    ~CChannel() override;

    int getChannelNumber() const override { return m_nChannel; }

    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t reserved) override;

    void load(INode& node) override;
    void save(INode& node) override;

private:
    bool ownSolo();
    // Writes the own solo with the re-entry flag set, so the write does not reach the root.
    void setSoloQuietly(bool solo);

    int m_nChannel;
    CMuteBlock m_muteBlock;
    CSoloBlock m_soloBlock;
    CUcaString m_name;
    CUcaBool m_bridged;
    CUcaBool m_bridgedPhys;
    // Set while the channel itself writes the root's solo or clears its own solo.
    bool m_bSoloReentry = false;
};
