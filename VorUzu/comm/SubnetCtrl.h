#pragma once
// The subnet control switches of a bridge, exchanged in the subnet control message: subnet
// all-mute (the bridge's I_SUBNET_MUTE_ALL), subnet mute (I_SUBNET_MUTE_IND), the bridge's
// solo-active mirror (property 11) and the bridge's change counter. The bridge-control module
// and a session's decoding use one object from different threads, so every access locks.
//
// Wire form (11 bytes): u32 version 1, bool all-mute, bool mute, bool solo-active, u32 counter.
#include "core/GenericMutex.h"
#include "core/IPersistent.h"

#include <cstdint>

class CSubnetCtrl : public IPersistent
{
public:
    static constexpr uint32_t VERSION = 1;

    CSubnetCtrl() = default;
    CSubnetCtrl(const CSubnetCtrl& other);
    CSubnetCtrl& operator=(const CSubnetCtrl& other);
    ~CSubnetCtrl() override = default;

    bool serialize(IArchive& archive) override;

    void setSubnetAllMute(bool value);
    void setSubnetMute(bool value);
    void setSoloActive(bool value);
    void setCounter(uint32_t value);
    bool getSubnetAllMute() const;
    bool getSubnetMute() const;
    bool getSoloActive() const;
    uint32_t getCounter() const;

    // Equal when the three switches are equal; the counter does not take part.
    bool isEqual(const CSubnetCtrl& other) const;
    // Takes all four values.
    void assign(const CSubnetCtrl& other);

private:
    struct SValues
    {
        bool allMute = false;
        bool mute = false;
        bool soloActive = false;
        uint32_t counter = 0;
    };
    SValues snapshot() const;

    mutable CGenericMutex m_mutex;
    SValues m_values;
};
