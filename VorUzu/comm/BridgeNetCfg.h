#pragma once
// The bridge's network settings, read at every connect (network settings message).
//
// Wire form (45 bytes): u32 version 3, bool DHCP, six u32 network settings, bool secure
// connection, the name in 11 bytes (at most 10 characters, NUL-padded), u32 final setting.
#include "core/IPersistent.h"
#include "core/STLString.h"

#include <cstdint>

class CBridgeNetCfg : public IPersistent
{
public:
    static constexpr uint32_t VERSION = 3;
    static constexpr int32_t SETTING_COUNT = 6;
    static constexpr int32_t NAME_FIELD = 11;
    static constexpr int32_t MAX_NAME_LENGTH = NAME_FIELD - 1;

    // Writing sends the name's first 10 characters. Reading replaces the name with the field's
    // text up to its first NUL, at most 10 characters, so that a reused object never keeps a
    // longer name it read before.
    bool serialize(IArchive& archive) override;

    bool isDhcp() const { return m_bDhcp; }
    void setDhcp(bool value) { m_bDhcp = value; }
    bool isSecureConnection() const { return m_bSecureConnection; }
    void setSecureConnection(bool value) { m_bSecureConnection = value; }
    // Settings 0 to 5 in wire order; 0 and false for an index outside.
    uint32_t getSetting(int32_t index) const;
    bool setSetting(int32_t index, uint32_t value);
    const CSTLString& getName() const { return m_name; }
    void setName(const char* name) { m_name.assign(name); }
    uint32_t getFinalSetting() const { return m_nFinalSetting; }
    void setFinalSetting(uint32_t value) { m_nFinalSetting = value; }

private:
    bool m_bDhcp = false;
    uint32_t m_settings[SETTING_COUNT] = {};
    bool m_bSecureConnection = false;
    CSTLString m_name;
    uint32_t m_nFinalSetting = 0;
};
