#pragma once
// A synchronous sender that stands in for the command executer: it records every message it is
// given (its id and request payload as the wire would carry it) and answers with the next
// scripted reply. Replies travel through the real codecs: a reply message is encoded as the
// bridge's reply and decoded into the sent message, as a session would.
#include "VorUzu/comm/IMsgIssuer.h"
#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "tests/VorUzu/comm/support/CodecBytes.h"

#include <gtest/gtest.h>

#include <deque>
#include <functional>
#include <vector>

namespace cmdtest {

using codectest::Bytes;

struct SSent {
    uint32_t msgId;
    Bytes payload;
};

class CScriptedSender : public ISendSync {
public:
    // Turns the sent message into its reply; false: the session failed.
    using Reply = std::function<bool(IComMsg& sent)>;

    void then(Reply reply) { m_replies.push_back(std::move(reply)); }
    void thenTimes(int n, const Reply& reply)
    {
        for (int i = 0; i < n; ++i)
            then(reply);
    }

    bool sendSync(IComMsg& message) override
    {
        auto payload = codectest::encodePayload(message, IComMsg::PAYLOAD_REQUEST);
        EXPECT_TRUE(payload.has_value()) << "the request must serialise";
        sent.push_back({message.getMsgId(), payload.value_or(Bytes{})});
        if (m_replies.empty()) {
            ADD_FAILURE() << "unexpected send of message id " << message.getMsgId();
            return false;
        }
        Reply reply = std::move(m_replies.front());
        m_replies.pop_front();
        return reply(message);
    }

    bool done() const { return m_replies.empty(); }

    std::vector<SSent> sent;

private:
    std::deque<Reply> m_replies;
};

// The session failed (time-out, lost connection).
inline CScriptedSender::Reply noReply()
{
    return [](IComMsg&) { return false; };
}

// Decodes the reply into the sent message as the session does with the bridge's answer.
inline bool deliver(IComMsg& sent, IComMsg& reply)
{
    auto payload = codectest::encodePayload(reply, IComMsg::PAYLOAD_REPLY);
    return payload && codectest::decodePayload(sent, *payload, IComMsg::PAYLOAD_REPLY);
}

// Every command of an amplifier command message answered alike: the bridge's result and, for
// frame commands, the amplifier's answer frame.
inline CScriptedSender::Reply ampAnswer(Bytes frame, int32_t result = 0)
{
    return [frame, result](IComMsg& sent) {
        CP1CmdMsg reply = dynamic_cast<CP1CmdMsg&>(sent);
        for (CP1NLDevCmd& command : reply.getCommands()) {
            command.setResult(result);
            CSHIP::CBytes& bytes = command.getFrame().getReply();
            bytes.resize(static_cast<int32_t>(frame.size()));
            for (size_t i = 0; i < frame.size(); ++i)
                bytes[static_cast<int32_t>(i)] = frame[i];
        }
        return deliver(sent, reply);
    };
}

// A power command answered with token, value and status.
inline CScriptedSender::Reply powerAnswer(uint32_t token, int32_t value, int32_t status)
{
    return [=](IComMsg& sent) {
        CP1CmdMsg reply = dynamic_cast<CP1CmdMsg&>(sent);
        for (CP1NLDevCmd& command : reply.getCommands()) {
            command.setResult(0);
            command.getPower().setToken(token);
            command.getPower().setValue(value);
            command.getPower().setStatus(status);
        }
        return deliver(sent, reply);
    };
}

// Amplifier answer frames.
inline Bytes statusFrame(uint8_t status)
{
    return {0x83, 0x4C, 'V', status};
}
// A memory read's answer: the echoed request, the data and a check byte (not verified).
inline Bytes memoryFrame(uint8_t type, uint16_t address, const Bytes& data)
{
    Bytes frame{static_cast<uint8_t>(4 + data.size() + 1), static_cast<uint8_t>(0x20 | type),
                static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address & 0xFF),
                static_cast<uint8_t>(data.size())};
    frame.insert(frame.end(), data.begin(), data.end());
    frame.push_back(0x00);
    return frame;
}

} // namespace cmdtest

namespace cmdtest {

// The first command of a sent amplifier command message, read back from its wire payload.
inline CP1NLDevCmd sentCommand(const SSent& sent)
{
    CP1CmdMsg message;
    EXPECT_EQ(sent.msgId, CP1CmdMsg::MSG_ID);
    EXPECT_TRUE(codectest::decodePayload(message, sent.payload, IComMsg::PAYLOAD_REQUEST));
    EXPECT_EQ(message.getCommands().size(), 1u);
    return message.getCommands().empty() ? CP1NLDevCmd() : message.getCommands().front();
}

inline Bytes requestFrame(const CP1NLDevCmd& command)
{
    const CSHIP::CBytes& bytes = command.getFrame().getRequest();
    return Bytes(bytes.begin(), bytes.end());
}

} // namespace cmdtest

namespace cmdtest {

// One asynchronous session of the issuer's prepared message, as the executer runs it: taken,
// answered (the reply decoded into the issuer's own message), then the reply handled. False when
// the issuer had nothing to take.
inline bool answerPrepared(IMsgIssuer& issuer, const CScriptedSender::Reply& reply)
{
    IComMsg* message = issuer.takeMessage();
    if (!message)
        return false;
    const bool answered = reply(*message);
    issuer.handleReply(!answered);
    return true;
}

} // namespace cmdtest
