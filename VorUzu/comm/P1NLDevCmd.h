#pragma once
// One amplifier command record of an amplifier command message: either a byte frame for the
// amplifier's own serial protocol (kind 0) or a structured power command (kind 1 set, kind 2
// query). The bridge sends the record back with its result and the amplifier's answer filled in.
//
// Wire form: i32 kind, i32 result, then the body: the frame for kind 0; for kinds 1 and 2 the
// power command as u32 token, u32 device, i32 value, i32 status (not the order of the fields
// in memory). A record of any other kind fails once kind and result are written.
#include "VorUzu/comm/SHIP.h"
#include "core/IPersistent.h"

#include <cstdint>

class CP1NLDevCmd : public IPersistent
{
public:
    static constexpr int32_t KIND_NONE = -1;
    static constexpr int32_t KIND_FRAME = 0;
    static constexpr int32_t KIND_POWER_SET = 1;
    static constexpr int32_t KIND_POWER_QUERY = 2;

    // Power values: a request switches on (3) or off (2); a reply's value 1 means the device is
    // on. Reply statuses: -1 no answer from the device, 0 done, 1 the device is in another state
    // than requested, others an error.
    static constexpr int32_t POWER_SWITCH_ON = 3;
    static constexpr int32_t POWER_SWITCH_OFF = 2;
    static constexpr int32_t POWER_IS_ON = 1;
    static constexpr int32_t POWER_NO_ANSWER = -1;

    // Memory spaces a read may address.
    static constexpr uint8_t MAX_MEMORY_TYPE = 3;

    class CPwrCmd : public IPersistent
    {
    public:
        bool serialize(IArchive& archive) override;

        // The token of the device's last power reply, sent back with the next power set.
        uint32_t getToken() const { return m_nToken; }
        void setToken(uint32_t token) { m_nToken = token; }
        int32_t getValue() const { return m_nValue; }
        void setValue(int32_t value) { m_nValue = value; }
        int32_t getStatus() const { return m_nStatus; }
        void setStatus(int32_t status) { m_nStatus = status; }
        // The target device's number on its subnet.
        uint32_t getDevice() const { return m_nDevice; }
        void setDevice(uint32_t device) { m_nDevice = device; }

    private:
        uint32_t m_nToken = 0;
        int32_t m_nValue = 1;
        int32_t m_nStatus = POWER_NO_ANSWER;
        uint32_t m_nDevice = 0;
    };

    bool serialize(IArchive& archive) override;

    void setPowerCommand(uint32_t device, uint32_t token, int32_t value);
    // True only for a power set whose reply came from the device (status not -1).
    bool getPowerReply(uint32_t& token, int32_t& value, int32_t& status) const;
    void setPowerQuery(uint32_t device);
    bool getPowerQueryReply(uint32_t& token, int32_t& value, int32_t& status) const;
    // A frame command reading count bytes at address of memory space type (0 to 3); false,
    // nothing changed, for another type.
    bool setMemoryRead(uint32_t target, uint8_t type, uint16_t address, uint8_t count);
    // The data of a memory read's reply; true when there are data (device status 0).
    bool decodeMemoryData(CSHIP::CBytes& bytes, int32_t& status) const;
    // Device status of a frame command's reply and the bridge's result for the record; false
    // unless a frame command whose reply holds a status.
    bool getFrameStatus(int32_t& status, int32_t& result) const;

    int32_t getKind() const { return m_nKind; }
    int32_t getResult() const { return m_nResult; }
    void setResult(int32_t result) { m_nResult = result; }
    CPwrCmd& getPower() { return m_power; }
    const CPwrCmd& getPower() const { return m_power; }
    CSHIP& getFrame() { return m_frame; }
    const CSHIP& getFrame() const { return m_frame; }

protected:
    // Makes the record a frame command for target; the caller builds the request.
    void setFrameCommand(uint32_t target);

private:
    bool getPowerAnswer(int32_t kind, uint32_t& token, int32_t& value, int32_t& status) const;
    void setPower(int32_t kind, uint32_t device, uint32_t token, int32_t value);

    int32_t m_nKind = KIND_NONE;
    CPwrCmd m_power;
    CSHIP m_frame;
    int32_t m_nResult = -1;
};
