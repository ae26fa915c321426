#pragma once
// The mute state of one channel: its own mute (3), the number of muted output groups holding
// it (4), the subnet mute count (5) and the total mute (6) = own mute or a group count above 0.
// The subnet count does not enter the total: the bridge mutes its subnet itself.
#include "VorUzu/model/PropertyBlock.h"

class CMuteBlock : public CPropertyBlock {
public:
    explicit CMuteBlock(IUcaContainer* owner) : CPropertyBlock(owner) {}

    using CPropertyBlock::getProperty;
    using CPropertyBlock::setProperty;
    bool setProperty(int index, const bool& value) override;
    bool setProperty(int index, const int& value) override;
    bool getProperty(int index, bool& value) override;
    bool getProperty(int index, int& value) override;
    void getAddresses(std::vector<int>& indices) override;

    void setMute(bool mute);
    // The channel's own mute (3), read without going through the property look-up.
    bool ownMute() const { return m_bMute; }
    // Groups pass +1 when the channel joins a muted group or the group is muted, -1 for the
    // reverse. The count never goes below 0, so a stray -1 cannot hide a later group mute.
    void addGroupMute(int delta);
    // True adds one to the subnet count, false takes one away (never below 0).
    void setSubnetMute(bool mute);
    // Recomputes the total; true when it changed.
    bool updateTotal();

private:
    bool m_bTotal = false;
    bool m_bMute = false;
    int m_nGroupMute = 0;
    int m_nSubnetMute = 0;
};
