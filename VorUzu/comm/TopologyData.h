#pragma once
// The devices a bridge reports on its subnet: the topology id (value A, the key that the
// bridge's meter and indicator data carry), a flag (value B) and one entry per 28-byte record of
// the topology reply, in topology order. An entry names a physical device by its process-wide
// identity, or by the null identity when its position holds no device or its identity record
// fails its check (such records keep their position but never collapse into one identity).
//
// Record: bytes 0-3 not used | 4 kept | 5 state (not 0) | 6, 7 both not 0 for a device |
// 8-27 the device's identity record (its first 17 bytes count).
#include "VorUzu/model/DeviceUIDValue.h"
#include "VorUzu/model/UniqueID.h"

#include <cstdint>
#include <vector>

class CTopologyMsg;
class IString;

class CTopologyData {
public:
    CTopologyData() = default;
    virtual ~CTopologyData() = default;
    CTopologyData(const CTopologyData&) = default;
    CTopologyData& operator=(const CTopologyData&) = default;

    uint32_t getValueA() const { return m_nValueA; }
    uint8_t getValueB() const { return m_nValueB; }
    int32_t getCount() const { return static_cast<int32_t>(m_entries.size()); }

    // Per entry i (from 0); an index outside the entries gives the null identity, 0, true for
    // isEmptyEntry and false for the texts.
    CUniqueID getDeviceUID(int32_t i) const;
    // The type code the device's model identity maps to.
    int32_t getDeviceTypeCode(int32_t i) const;
    // The identity's version, "%d.%d".
    bool getVersionText(int32_t i, IString& text) const;
    int32_t getRecordByte4(int32_t i) const;
    // The identity's 24-bit serial number, "%08d".
    bool getSerialText(int32_t i, IString& text) const;
    bool isEmptyEntry(int32_t i) const;
    // 0 counts the entries whose state byte is not 0, 1 those whose state byte is 0.
    int32_t countByState(int32_t v) const;

    // Value A 0, value B 1, no entries.
    void clear();
    // Takes a topology reply. Identities come from the network service's unique-identity factory.
    void parse(const CTopologyMsg& message);

private:
    struct SEntry {
        CUniqueID uid;
        CDeviceUIDValue identity;
        int32_t recordByte4 = 0;
        bool state = false;
        bool empty = true;
    };
    const SEntry* entry(int32_t i) const;

    uint32_t m_nValueA = 0;
    uint8_t m_nValueB = 1;
    std::vector<SEntry> m_entries;
};
