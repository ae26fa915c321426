#pragma once
// What every amplifier node offers the detail pages, whatever its platform: its temperatures.
// Both operations take the network service's tree lock themselves.
#include "VorUzu/IDeviceUI.h"

class IDeviceCommonUI : public virtual IDeviceUI {
public:
    // The channel's (1-based) temperature in percent of its sensor's range; false (value 0)
    // while no fresh reading is held. A channel bridged with its partner in the amplifier's
    // switches reports the hotter of the two, and only when both are fresh.
    virtual bool getChannelTemperature(unsigned& value, int channel) = 0;
    // Asks the amplifier for its temperatures through its bridge and returns at once: the
    // values arrive with the reply, for getChannelTemperature. A read still outstanding is not
    // asked again. False while the device is not online and synchronised (its command modules
    // send nothing then).
    virtual bool readTemperatures() = 0;
};
