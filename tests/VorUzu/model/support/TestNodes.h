#pragma once
// Minimal nodes of the network tree for the model's tests and benchmarks: a bridge that holds
// devices, a device with channels, a channel with the mute and solo state and its share in the
// solo exclusivity, and a group. They carry the properties the real nodes carry, so that
// memory and notification figures are those of a real tree.
#include <memory>
#include <vector>

#include "VorUzu/model/CfgBridgeInfoBlock.h"
#include "VorUzu/model/CfgDevInfoBlock.h"
#include "VorUzu/model/IBridge.h"
#include "VorUzu/model/IChannel.h"
#include "VorUzu/model/IDevice.h"
#include "VorUzu/model/IRoot.h"
#include "VorUzu/model/MuteBlock.h"
#include "VorUzu/model/SoloBlock.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UcaBool.h"
#include "VorUzu/model/UcaInt.h"
#include "VorUzu/model/UcaString.h"

namespace modeltest {

class CTestChannel : public IChannel {
public:
    // A listening channel subscribes to the solo trigger and takes part in the solo exclusivity.
    CTestChannel(int number, bool listens)
        : m_nNumber(number), m_bListens(listens), m_mute(this), m_solo(this),
          m_name(I_CANVAS_LABEL, this, "", false), m_bridged(I_BRIDGE, false, false, this),
          m_bridgedPhys(I_BRIDGE_PHYS, false, false, this)
    {
    }

    int getChannelNumber() const override { return m_nNumber; }

    void onRegistered(const tagPROP_ADDR_BF&) override
    {
        addPropertyBlock(&m_mute);
        addPropertyBlock(&m_solo);
        addProperty(&m_name);
        addProperty(&m_bridged);
        addProperty(&m_bridgedPhys);
        if (m_bListens)
            getRoot()->subscribe(this, PA_ROOT, SOLO_CHANGED_FILTER);
    }

    void onUnregistering(const tagPROP_ADDR_BF&) override
    {
        if (m_bListens)
            getRoot()->unsubscribe(this, PA_ROOT);
        setProperty(I_SOLO_IND, false);
    }

    // Reports its own solo to the root before the change itself travels up.
    void propertyChanged(int index) override
    {
        if (index == I_SOLO_IND && !m_bReentry) {
            bool solo = false;
            getProperty(I_SOLO_IND, solo);
            m_bReentry = true;
            getRoot()->setProperty(I_SOLO_ACTIVE, solo);
            m_bReentry = false;
        }
        CUcaContainer::propertyChanged(index);
    }

    // Another channel or group switched solo: this one lets go of its own.
    void onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t) override
    {
        if (address.propIndex() != I_SOLO_CHANGED || m_bReentry)
            return;
        bool solo = false;
        getProperty(I_SOLO_IND, solo);
        if (solo) {
            m_bReentry = true;
            setProperty(I_SOLO_IND, false);
            m_bReentry = false;
        }
    }

    void load(INode&) override {}
    void save(INode&) override {}

private:
    int m_nNumber;
    bool m_bListens;
    CMuteBlock m_mute;
    CSoloBlock m_solo;
    CUcaString m_name;
    CUcaBool m_bridged;
    CUcaBool m_bridgedPhys;
    bool m_bReentry = false;
};

class CTestDevice : public IDevice {
public:
    CTestDevice(const CGenDevTypeInfo& type, int deviceNumber, CDeviceFactory::ENodeClass nodeClass,
                bool channelsListen)
        : m_nodeClass(nodeClass), m_info(this, type, deviceNumber),
          m_power(I_DESIRED_PWR_ON, false, false, this), m_connState(I_CONN_STATE, 0, true, this)
    {
        const int channels = m_info.getDevInfo().m_nChannels;
        for (int number = 1; number <= channels; ++number)
            m_channels.push_back(std::make_unique<CTestChannel>(number, channelsListen));
        ++s_nLive;
    }
    ~CTestDevice() override { --s_nLive; }

    void onRegistered(const tagPROP_ADDR_BF&) override
    {
        for (auto& channel : m_channels)
            getRoot()->registerChannel(this, channel.get());
        addProperty(&m_power);
        addPropertyBlock(&m_info);
        addProperty(&m_connState);
    }

    void onUnregistering(const tagPROP_ADDR_BF&) override
    {
        for (auto& channel : m_channels)
            channel->removeFromTree();
    }

    void load(INode& node) override { m_info.load(node); }
    void save(INode& node) override { m_info.save(node); }

    // Devices alive: what a refused creation leaves behind shows here.
    static inline int s_nLive = 0;

    CDeviceFactory::ENodeClass nodeClass() const { return m_nodeClass; }
    CCfgDevInfoBlock& info() { return m_info; }
    CTestChannel& channel(size_t i) { return *m_channels.at(i); }
    size_t channelCount() const { return m_channels.size(); }

private:
    CDeviceFactory::ENodeClass m_nodeClass;
    CCfgDevInfoBlock m_info;
    CUcaBool m_power;
    CUcaInt m_connState;
    std::vector<std::unique_ptr<CTestChannel>> m_channels;
};

class CTestBridge : public IBridge {
public:
    CTestBridge(const CBridgeTypeInfo& type, int subnet)
        : m_info(this, type, subnet), m_label(I_CANVAS_LABEL, this, "", false)
    {
        ++s_nLive;
    }
    ~CTestBridge() override
    {
        for (IDevice* device : m_devices)
            delete device;
        --s_nLive;
    }

    static inline int s_nLive = 0;

    void getCfgBridgeInfo(CCfgBridgeInfo& info) override { info = m_info.getInfo(); }

    void onRegistered(const tagPROP_ADDR_BF&) override
    {
        addPropertyBlock(&m_info);
        addProperty(&m_label);
    }

    void onUnregistering(const tagPROP_ADDR_BF&) override
    {
        for (IDevice* device : m_devices)
            device->removeFromTree();
    }

    // A device of the type from the service's factory, registered at the first free number.
    bool addDevice(tagPROP_ADDR_BF& address, const int& type) override
    {
        IDeviceFactory* factory = getDeviceFactory();
        IDevice* device = factory ? factory->createDevice(type, static_cast<int>(m_devices.size()) + 1) : nullptr;
        if (!device)
            return false;
        if (!getRoot()->registerDevice(this, device)) {
            delete device;
            return false;
        }
        m_devices.push_back(device);
        address = device->getNodeAddr();
        return true;
    }

    void load(INode& node) override { m_info.load(node); }
    void save(INode& node) override { m_info.save(node); }

    CCfgBridgeInfoBlock& info() { return m_info; }

private:
    CCfgBridgeInfoBlock m_info;
    CUcaString m_label;
    std::vector<IDevice*> m_devices;
};

// An output or power group, or any other plain node: just a labelled container.
class CTestGroup : public CUcaContainer {
public:
    CTestGroup() : m_label(I_CANVAS_LABEL, this, "", false) {}
    void onRegistered(const tagPROP_ADDR_BF&) override { addProperty(&m_label); }

private:
    CUcaString m_label;
};

} // namespace modeltest
