#pragma once
// The smallest concrete device node: the model's device with a synchronisation that the tests
// never need. Stands in for the amplifier classes of the drivers.
#include "VorUzu/model/UCDevice.h"

namespace nodetest {

class CAmpTestDevice : public CUCDevice {
public:
    using CUCDevice::CUCDevice;

    bool synchronize(bool, bool) override { return false; }

    // The driver's write path of the connection state.
    void setConnState(int state) { connState().setValue(state, true); }
    int lastConnState() const { return m_nLastConnState; }
};

} // namespace nodetest
