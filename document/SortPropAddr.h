#pragma once
// Orders a list of property addresses (bridges, devices, channels, groups) for display: by
// label, model, serial number, device name or position in the network, ascending or
// descending. The configured and physical information of every address is gathered through the
// document's facade first, so the comparison itself asks the network nothing.
//
// Every sort carries its own context: sorts may run one after another or at once, and an
// exception while the information is gathered passes on and leaves nothing behind.
#include <cstdint>
#include <vector>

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

    // What the comparison knows of one device, gathered once for all of the device's channels:
    // the figures or texts of the sort's type only (a list of thousands of devices is sorted
    // while the user waits), and whether a physical device is bound to it.
    struct CDeviceKeys {
        int32_t subnet = 0;
        int32_t number = 0;
        int32_t physicalNumber = 0;
        bool hasPhysical = false;
        CSTLString text;          // the model, serial number or name
        CSTLString physicalText;  // the physical model or serial number
    };
    // What the comparison knows of one address: whether it is the root or a top-level group,
    // and else its device's keys (labels are kept beside, for a sort by label only).
    struct CSortData {
        bool topLevel = false;  // the root and the top-level groups
        int32_t device = -1;    // index of its device's keys
    };

    // Sorts with the active document's facade; without one nothing can be sorted.
    explicit CSortPropAddr(CTarnixDoc* activeDocument) : m_pDocument(activeDocument) {}

    // Reorders the addresses in place; false (the list left alone) for fewer than two
    // addresses or without an active document. Top-level addresses come first, highest first,
    // in both directions; the address itself decides the last tie.
    bool sort(IVector<tagPROP_ADDR_BF>& addresses, int type, bool ascending);

private:
    struct Gathered {
        std::vector<CSortData> addresses;  // in the order of the list
        std::vector<CSTLString> labels;    // in the order of the list, for a sort by label
        std::vector<CDeviceKeys> devices;
    };

    Gathered gather(const IVector<tagPROP_ADDR_BF>& addresses, int type);
    static int compareKeys(const Gathered& keys, uint32_t a, uint32_t b, int type);

    CTarnixDoc* m_pDocument;
};
