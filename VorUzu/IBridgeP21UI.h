#pragma once
// What the bridge node offers the bridge's detail pages: the devices on either side of the
// loop, the bridge's settings as last read from it, and the levels of its general-purpose
// inputs with the subnet actions configured for their edges. Each getter reads under the
// network service's tree lock.
//
// Action codes: 0 no action, 1 mute subnet, 2 unmute subnet, 3 power on subnet, 4 power off
// subnet; a code the bridge reports outside 1..4 reads as 0.
#include "VorUzu/IDeviceUI.h"

class IBridgeP21UI : public virtual IDeviceUI {
public:
    // Devices of the topology on the out side, and on the in side, of the loop.
    virtual void getDevOnOutCount(int& count) = 0;
    virtual void getDevOnInCount(int& count) = 0;
    virtual void getVerifyClosedLoop(bool& verify) = 0;
    // Input 1: level true while the input is high; the actions of its rising and falling edge.
    virtual void getGPI1State(bool& level, int& action1, int& action2) = 0;
    // Inputs 2 and 3: level true while the input is open; the actions of its closing and
    // opening edge.
    virtual void getGPI2State(bool& level, int& action1, int& action2) = 0;
    virtual void getGPI3State(bool& level, int& action1, int& action2) = 0;
    virtual void isDHCPEnabled(bool& enabled) = 0;
    virtual void isSecureConnection(bool& secure) = 0;
};
