#pragma once
// Stands in for the bridge when a memory window is read: every command of a sent amplifier
// message gets the next reply frame of the fuzz input (a length byte, then that many bytes, as
// the amplifier's answer), or the session fails (length byte 0xFF, or the input is used up).
#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "tests/VorUzu/fuzz/FuzzInput.h"

namespace fuzzdrv {

class CMemoryReplySender : public ISendSync {
public:
    explicit CMemoryReplySender(CInput& input) : m_input(input) {}

    bool sendSync(IComMsg& message) override
    {
        if (m_input.empty())
            return false;
        const uint8_t length = m_input.byte();
        if (length == FAILED_SESSION)
            return false;
        auto& commands = dynamic_cast<CP1CmdMsg&>(message).getCommands();
        CSHIP::CBytes frame;
        frame.resize(length);
        for (int32_t i = 0; i < frame.size(); ++i)
            frame[i] = m_input.byte();
        for (CP1NLDevCmd& command : commands) {
            command.setResult(0);
            command.getFrame().getReply() = frame;
        }
        return true;
    }

private:
    static constexpr uint8_t FAILED_SESSION = 0xFF;
    CInput& m_input;
};

} // namespace fuzzdrv
