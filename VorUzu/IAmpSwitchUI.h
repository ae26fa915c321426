#pragma once
// What an amplifier node offers the DIP-switch pages, in the switch set and match classes of its
// platform. Every operation takes the network service's tree lock itself and hands out copies.
#include "VorUzu/IDeviceUI.h"

template <class TSwitches, class TMatch>
class IAmpSwitchUI : public virtual IDeviceUI {
public:
    // The switches read from the amplifier are current.
    virtual bool hasPhysicalDIPSwitches() = 0;
    virtual TSwitches getPhysicalDIPSwitches() = 0;
    virtual TSwitches getConfiguredDIPSwitches() = 0;
    // Stored and announced only when it differs from the configured set.
    virtual void setConfiguredDIPSwitches(const TSwitches& switches) = 0;
    // The configured switches compared with the physical ones, sized to the physical set.
    virtual TMatch getDIPSwitchMatch() = 0;
};
