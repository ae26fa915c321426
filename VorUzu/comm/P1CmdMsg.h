#pragma once
// Amplifier commands (id 2, kind 2): a count, then that many amplifier command records. The
// bridge answers with the same records, results and amplifier answers filled in.
//
// A reply is decoded into the message that was sent, so it must carry exactly as many records
// as were sent; a reply with fewer or more records is refused.
#include "VorUzu/comm/IComMsg.h"
#include "VorUzu/comm/P1NLDevCmd.h"

#include <vector>

class CP1CmdMsg : public IComMsg
{
public:
    static constexpr uint32_t MSG_ID = 2;
    static constexpr uint8_t MSG_KIND = 2;

    CP1CmdMsg();

    bool serializePayload(bool storing, CEthMemArchive& archive, uint8_t payloadType) override;

    std::vector<CP1NLDevCmd>& getCommands() { return m_commands; }
    const std::vector<CP1NLDevCmd>& getCommands() const { return m_commands; }

private:
    std::vector<CP1NLDevCmd> m_commands;
};
