#pragma once
// The node of an amplifier whose model the program does not know. It has no channels, sends no
// commands, decodes no status and has no DIP switches. It keeps what every device keeps (its
// place in the tree, its label, its configured type and, while bound, the identity of the
// physical device), can be bound to a physical device of the same (unknown) type, follows that
// device's online state, and on an upload takes its label from the device's own memory.
//
// Reading memory needs the bridge's command executer, which lives in the bridge communication
// layer above this one. The device therefore gets the read through IMemoryReader, which that
// layer implements (CUnknownDeviceReader) and the network service hands to the creator of
// unknown devices; without one every read fails.
//
// The binding operations carry the names and results of the binding hub's device interface, so
// the driver layer can expose them to the hub as they are.
#include <cstdint>

#include "VorUzu/model/UCDevice.h"
#include "VorUzu/model/UniqueID.h"
#include "core/STLVector.h"

class CDeviceUIDValue;
class IBridge;

class CDeviceUnknown : public CUCDevice {
public:
    // One memory read of a bound device, as the unknown device asks for it.
    struct SMemoryRead {
        uint32_t target = 0;       // the device's serial number on its subnet
        uint8_t type = 0;          // memory space
        uint16_t address = 0;
        uint8_t length = 0;
        bool readOnUpload = false; // an upload reads the window (else it only takes the state)
        bool download = false;     // the direction of the synchronisation
        int32_t newState = 0;      // the state the read takes on success
    };

    // Runs a memory read to completion through the command executer of the bridge the device
    // sits on.
    class IMemoryReader {
    public:
        virtual ~IMemoryReader() = default;
        // True when the read succeeded; data then holds the bytes read (empty when the read
        // brought none, as a download does).
        virtual bool readMemory(IBridge& bridge, const SMemoryRead& read, CSTLVector<uint8_t>& data) = 0;
    };

    // Binding states.
    static constexpr int32_t BIND_NONE = 0;
    static constexpr int32_t BIND_OFFLINE = 1;
    static constexpr int32_t BIND_ONLINE = 2;

    // type: the unknown-device type record (type code 0, no channels). reader may be null.
    CDeviceUnknown(const CGenDevTypeInfo& type, int deviceNumber, IMemoryReader* reader = nullptr);
    ~CDeviceUnknown() override;

    // Only an upload (download false) takes the label; the second flag chooses state 3 over 2.
    bool synchronize(bool download, bool flag) override;

    // The binding hub's device operations.
    bool bind(const CUniqueID& id);
    void unbind();
    void setOnline(bool online);
    bool clearIdentity();
    bool acceptsIdentity(const CUniqueID& id);
    bool isOnline();
    bool isBound();

    // "PLFID", "MDLID", "strName" and "propAddr" only: no channels, no power.
    void save(INode& node) override;
    // Only the label; the rest of the element belongs to the loader that created the node.
    void load(INode& node) override;

    int32_t getBindingState() const { return m_nBindState; }
    uint32_t getSerial() const { return m_nSerial; }

    // The label that device memory holds: the bytes after the first 0x02 up to the first byte
    // not above '.', with the memory's encoding of blank to '/' turned back, in UTF-8.
    static CSTLString labelFromMemory(const CSTLVector<uint8_t>& data);

private:
    void setConnState(int32_t state);
    // The identity's record from the unique-identity factory; false when it has none.
    static bool findIdentity(const CUniqueID& id, CDeviceUIDValue& record);

    IMemoryReader* m_pReader;
    int32_t m_nBindState = BIND_NONE;
    uint32_t m_nSerial = 0;         // of the bound device while online, else 0
    uint32_t m_nMemAddress = 0;     // where the bound device keeps its label
    uint32_t m_nMemLength = 0;
};
