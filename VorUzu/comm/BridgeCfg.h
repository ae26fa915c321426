#pragma once
// The bridge's settings, read at every connect (bridge settings message).
//
// Wire form (50 bytes): u32 version 3, u32 setting 0, bool verify closed loop, bool second flag,
// u32 settings 1 to 4, then for general-purpose inputs 1, 2 and 3 two u32 action codes each.
#include "core/IPersistent.h"

#include <cstdint>

class CBridgeCfg : public IPersistent
{
public:
    static constexpr uint32_t VERSION = 3;
    static constexpr int32_t SETTING_COUNT = 5;
    static constexpr int32_t GPI_COUNT = 3;
    static constexpr int32_t GPI_EDGE_COUNT = 2;

    bool serialize(IArchive& archive) override;

    bool isVerifyClosedLoop() const { return m_bVerifyClosedLoop; }
    void setVerifyClosedLoop(bool value) { m_bVerifyClosedLoop = value; }
    bool getSecondFlag() const { return m_bSecondFlag; }
    void setSecondFlag(bool value) { m_bSecondFlag = value; }
    // Settings 0 to 4 in wire order; 0 and false for an index outside.
    uint32_t getSetting(int32_t index) const;
    bool setSetting(int32_t index, uint32_t value);
    // Action code of input 0 to 2 on its first (0) or second (1) edge.
    uint32_t getGpiAction(int32_t input, int32_t edge) const;
    bool setGpiAction(int32_t input, int32_t edge, uint32_t code);

private:
    uint32_t m_settings[SETTING_COUNT] = {1, 0, 1000, 5, 0};
    bool m_bVerifyClosedLoop = false;
    bool m_bSecondFlag = false;
    uint32_t m_gpiActions[GPI_COUNT][GPI_EDGE_COUNT] = {};
};
