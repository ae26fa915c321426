#pragma once
// The bridge's status, sent by the bridge on its own (bridge status message).
//
// Wire form (39 bytes): u32 version 3, u32 topology id, three u32 status values, three bools
// mirrored into the bridge's properties 17, 18 and 19, four further bools, then the states of
// general-purpose inputs 1, 2 and 3 as i32.
#include "core/IPersistent.h"

#include <cstdint>

class CBridgeStatus : public IPersistent
{
public:
    static constexpr uint32_t VERSION = 3;
    static constexpr int32_t VALUE_COUNT = 3;
    static constexpr int32_t PROPERTY_FLAG_COUNT = 3;
    static constexpr int32_t STATUS_FLAG_COUNT = 4;
    static constexpr int32_t GPI_COUNT = 3;

    bool serialize(IArchive& archive) override;

    // Whether the program would act on this status exactly as on the other: the same topology
    // id, property flags and input states. The further values and flags are not acted on.
    bool actsAs(const CBridgeStatus& other) const;

    // A change of the topology id makes the bridge node read the topology again.
    uint32_t getTopologyId() const { return m_nTopologyId; }
    void setTopologyId(uint32_t id) { m_nTopologyId = id; }
    // Indexed fields; 0 and false for an index outside, and the setters refuse it.
    uint32_t getValue(int32_t index) const;
    bool setValue(int32_t index, uint32_t value);
    // Index 0, 1, 2: the bridge's properties 17, 18, 19.
    bool getPropertyFlag(int32_t index) const;
    bool setPropertyFlag(int32_t index, bool value);
    bool getStatusFlag(int32_t index) const;
    bool setStatusFlag(int32_t index, bool value);
    int32_t getGpiState(int32_t input) const;
    bool setGpiState(int32_t input, int32_t state);

private:
    uint32_t m_nTopologyId = 0;
    uint32_t m_values[VALUE_COUNT] = {};
    bool m_propertyFlags[PROPERTY_FLAG_COUNT] = {};
    bool m_statusFlags[STATUS_FLAG_COUNT] = {};
    int32_t m_gpiStates[GPI_COUNT] = {};
};
