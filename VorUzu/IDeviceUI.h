#pragma once
// What a device or bridge node hands the detail pages. The pages find the face they need at run
// time: IDeviceCommonUI and the platform faces of amplifiers, the bridge face of bridges. It is a
// virtual base of every face, so a node holds exactly one.
class IDeviceUI {
public:
    virtual ~IDeviceUI() = default;
};
