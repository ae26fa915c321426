#pragma once
// The common node of one amplifier in the tree: its configured information, its channels and
// its device-level properties. Registration under a bridge enters the channels first (so they
// are announced before the device), then the device's own properties; removal takes the
// channels out again. The device stores its part of the configuration file and pairs the
// "channel" children with its channels by position.
//
// The amplifier-specific work (command issuing, binding to a physical amplifier, status
// decoding, synchronisation) belongs to the driver classes that derive from this one.
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "VorUzu/model/CfgDevInfoBlock.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaInt.h"
#include "core/STLVector.h"

class CGenDevTypeInfo;

class CUCDevice : public IDevice {
public:
    class CChannel;

    // One channel per channel of the type, numbered from 1.
    CUCDevice(const CGenDevTypeInfo& type, int deviceNumber);
    ~CUCDevice() override;

    void propertyChanged(int index) override;
    void onRegistered(const tagPROP_ADDR_BF& address) override;
    void onUnregistering(const tagPROP_ADDR_BF& address) override;

    void getDevInfo(CCfgDevInfo& info) override;
    void setDeviceNumber(int32_t number) override;
    int32_t getSubnetPosition() override { return m_infoBlock.deviceNumber(); }
    unsigned getChannelCount() override;
    bool getChannels(IVector<IChannel*>& channels) override;
    bool getChannelAddresses(IVector<tagPROP_ADDR_BF>& addresses) override;
    // The driver classes run the synchronisation.
    bool synchronize(bool download, bool flag) override = 0;

    void load(INode& node) override;
    // The device's own values, then a child element per channel.
    void save(INode& node) override;
    // The two halves of save, for a driver class that writes children of its own in between.
    void saveValues(INode& node);
    void saveChannels(INode& node);

    // The configured information, for the driver classes (identity binding) and the service.
    CCfgDevInfoBlock& getCfgInfoBlock() { return m_infoBlock; }

protected:
    // The connection state (index 9); written only by the driver classes, through setValue.
    CUcaInt& connState() { return m_connState; }
    // A copy of index 9, kept current on every change of it.
    int32_t m_nLastConnState = 0;
    // Free for the driver classes.
    int32_t m_nDriverValue = 0;

private:
    // What the device hears of the tree: its own node with its channels, and its bridge's
    // subnet mutes, all the changes the driver classes act on (hearing every change would make
    // each change in a full network cost every device a call).
    std::array<tagPROP_ADDR_BF, 3> interests() const;

    CCfgDevInfoBlock m_infoBlock;
    std::vector<std::unique_ptr<CChannel>> m_channels;
    // The addresses the channels got at registration, in channel order; empty outside the tree.
    CSTLVector<tagPROP_ADDR_BF> m_channelAddrs;
    CUcaBool m_desiredPwrOn;
    CUcaInt m_connState;
};
