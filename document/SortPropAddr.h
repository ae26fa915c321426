#pragma once
// Orders a list of property addresses (bridges, devices, channels, groups) for display: by
// label, model, serial number, device name or position in the network, ascending or
// descending. The configured and physical information of every address is gathered through the
// document's facade first, once per device for the keys the device decides (a channel list's
// eight channels of a device share them), so the comparison itself asks the network nothing.
//
// Every sort carries its own context: sorts may run one after another or at once, and an
// exception while the information is gathered passes on and leaves nothing behind.
#include <cstdint>
#include <map>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/PropAddr.h"
#include "core/IVector.h"
#include "core/STLString.h"

class CTarnixDoc;

class CSortPropAddr {
public:
    // Sort types.
    enum : int {
        E_MODEL = 0,          // model text, case-insensitive; then the physical model
        E_SERIAL = 1,         // serial number text, case-insensitive; then the physical one
        E_POSITION = 3,       // subnet number, device number, physical device number
        E_DEVICE_NAME = 8,    // device name, natural order
        E_LABEL = 9,          // label, natural order
    };

    // What the comparison knows of one address.
    struct CSortData {
        bool topLevel = false;  // the root and the top-level groups
        CSTLString label;
        CCfgBridgeInfo bridge;
        CCfgDevInfo device;
        CPhysDevInfo physical;
        bool hasPhysical = false;
    };

    // Sorts with the active document's facade; without one nothing can be sorted.
    explicit CSortPropAddr(CTarnixDoc* activeDocument) : m_pDocument(activeDocument) {}

    // Reorders the addresses in place; false (the list left alone) for fewer than two
    // addresses or without an active document. Top-level addresses come first, highest first,
    // in both directions; the address itself decides the last tie.
    bool sort(IVector<tagPROP_ADDR_BF>& addresses, int type, bool ascending);

private:
    // By the address the keys come from: the address itself for labels and top-level
    // addresses, else its device.
    using Cache = std::map<tagPROP_ADDR_BF, CSortData>;

    Cache gather(const IVector<tagPROP_ADDR_BF>& addresses, int type);
    static int compareKeys(const CSortData& a, const CSortData& b, int type);

    CTarnixDoc* m_pDocument;
};
