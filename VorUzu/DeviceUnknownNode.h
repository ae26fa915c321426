#pragma once
// The driver node of an amplifier whose model the program does not know: the model's unknown
// device, which the binding hub can bind to a physical device of the same type and bring online
// and offline with the topology. Its upload reads the device's label through the reader the
// network service gives it, which reaches the command executer of the device's bridge.
#include "VorUzu/comm/BindingHub.h"
#include "VorUzu/model/DeviceUnknown.h"

class CDeviceUnknownNode : public CDeviceUnknown, public CBindingHub::IBind {
public:
    // reader: runs the label read through the device's bridge; may be null (every read fails).
    CDeviceUnknownNode(const CGenDevTypeInfo& type, int deviceNumber, IMemoryReader* reader);

    bool bind(const CUniqueID& identity) override;
    void unbind() override;
    void setOnline(bool online) override;
    bool clearIdentity() override;
    bool acceptsIdentity(const CUniqueID& identity) override;
    bool isOnline() override;
    bool isBound() override;
};
