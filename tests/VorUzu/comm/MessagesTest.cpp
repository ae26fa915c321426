// Wire layouts and round trips of every message class, and their refusals of hostile payloads.
#include "VorUzu/comm/BridgeCfgMsg.h"
#include "VorUzu/comm/BridgeNetCfgMsg.h"
#include "VorUzu/comm/BridgeSecurityPasswordMsg.h"
#include "VorUzu/comm/BridgeStatusMsg.h"
#include "VorUzu/comm/FastMeterDataMsg.h"
#include "VorUzu/comm/IndicatorDataMsg.h"
#include "VorUzu/comm/P1CmdMsg.h"
#include "VorUzu/comm/ReqMeterDataMsg.h"
#include "VorUzu/comm/SubnetCtrlMsg.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "support/CodecBytes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

namespace {

using codectest::be32;
using codectest::Bytes;
using codectest::byteVector;
using codectest::cat;
using codectest::decodePayload;
using codectest::encodePayload;

using MessagePtr = std::unique_ptr<IComMsg>;

constexpr uint8_t kUnsolicited = IComMsg::PAYLOAD_UNSOLICITED;
constexpr uint8_t kReply = IComMsg::PAYLOAD_REPLY;
constexpr uint8_t kRequest = IComMsg::PAYLOAD_REQUEST;

// --- filled messages of every class -------------------------------------------------------------

MessagePtr ampCommandRequest()
{
    auto message = std::make_unique<CP1CmdMsg>();
    auto& commands = message->getCommands();
    commands.resize(2);
    CSHIP::CBytes mute;
    const uint8_t frame[] = {0x83, 0x4C, 0xA6, 0x02};
    mute.resize(4);
    std::memcpy(mute.data(), frame, 4);
    commands[0].setMemoryRead(0x010203, 3, 0, 1);
    commands[0].getFrame().getRequest() = mute;
    commands[1].setPowerCommand(0x123456, 99, CP1NLDevCmd::POWER_SWITCH_ON);
    return message;
}

const Bytes kAmpCommandRequest = cat({
    be32(2),                                // count
    be32(0), be32(0xFFFFFFFF),              // record 1: kind 0 (frame), result -1
    byteVector({0x83, 0x4C, 0xA6, 0x02}),   //   request frame
    byteVector({}),                         //   reply frame, empty
    be32(0x010203),                         //   target
    be32(1), be32(0xFFFFFFFF),              // record 2: kind 1 (power set), result -1
    be32(99), be32(0x123456),               //   token, device
    be32(3), be32(0xFFFFFFFF),              //   value 3 (switch on), status -1
});

MessagePtr ampCommandReply()
{
    auto message = std::make_unique<CP1CmdMsg>();
    auto& commands = message->getCommands();
    commands.resize(2);
    commands[0].setMemoryRead(0x0A0B0C, 3, 20, 3);
    commands[0].setResult(0);
    const uint8_t answer[] = {0x83, 0x4C, 0x56, 0x00};
    commands[0].getFrame().getReply().resize(4);
    std::memcpy(commands[0].getFrame().getReply().data(), answer, 4);
    commands[1].setPowerQuery(0x0A0B0C);
    commands[1].setResult(0);
    commands[1].getPower().setToken(5);
    commands[1].getPower().setValue(CP1NLDevCmd::POWER_IS_ON);
    commands[1].getPower().setStatus(0);
    return message;
}

const Bytes kAmpCommandReply = cat({
    be32(2),                                          // count
    be32(0), be32(0),                                 // record 1: kind 0, result 0 (carried out)
    byteVector({0x05, 0x23, 0x00, 0x14, 0x03, 0xB7}), //   request: memory read type 3, address 20, 3 bytes
    byteVector({0x83, 0x4C, 0x56, 0x00}),             //   reply: status frame 'V', status 0
    be32(0x0A0B0C),                                   //   target
    be32(2), be32(0),                                 // record 2: kind 2 (power query), result 0
    be32(5), be32(0x0A0B0C),                          //   token, device
    be32(1), be32(0),                                 //   value 1 (on), status 0
});

MessagePtr subnetCtrl(int32_t value, bool asReply)
{
    auto message = std::make_unique<CSubnetCtrlMsg>();
    (asReply ? message->setReplyValue(value) : message->setRequestValue(value));
    message->getSubnetCtrl().setSubnetAllMute(true);
    message->getSubnetCtrl().setSubnetMute(false);
    message->getSubnetCtrl().setSoloActive(true);
    message->getSubnetCtrl().setCounter(7);
    return message;
}

const Bytes kSubnetCtrlBody = cat({
    be32(1),            // version 1
    {0x01, 0x00, 0x01}, // all-mute, mute, solo active
    be32(7),            // change counter
});

MessagePtr topologyReply()
{
    auto message = std::make_unique<CTopologyMsg>();
    message->setTopologyId(0x0A0B0C0D);
    message->setValueB(true);
    message->getRecords().resize(1);
    message->getRecords().setHead(0, 0x11223344);
    for (uint32_t i = 4; i < CTopologyMsg::RECORD_SIZE; ++i)
        message->getRecords().getRecord(0)[i] = static_cast<uint8_t>(i);
    return message;
}

Bytes countingBytes(uint8_t from, uint8_t to)
{
    Bytes out;
    for (unsigned b = from; b <= to; ++b)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}

const Bytes kTopologyReply = cat({
    be32(0x0A0B0C0D),       // value A, the topology id
    {0x01},                 // value B
    be32(1),                // count
    be32(0x11223344),       // record head, big-endian
    countingBytes(4, 27),   // the record's other 24 bytes as they stand
});

template <typename TMsg>
MessagePtr meterData(uint32_t key, int32_t count)
{
    auto message = std::make_unique<TMsg>();
    message->setTopologyKey(key);
    message->getRecords().resize(count);
    for (int32_t r = 0; r < count; ++r) {
        message->getRecords().setHead(r, 0xA0000000u + static_cast<uint32_t>(r));
        for (uint32_t i = 4; i < TMsg::RECORD_SIZE; ++i)
            message->getRecords().getRecord(r)[i] = static_cast<uint8_t>(16 * r + i);
    }
    return message;
}

const Bytes kFastMeterData = cat({
    be32(5), be32(2),                    // topology key, count
    be32(0xA0000000), countingBytes(4, 11),   // record 0: head, levels and the rest
    be32(0xA0000001), countingBytes(20, 27),  // record 1
});

const Bytes kIndicatorData = cat({
    be32(5), be32(1),                    // topology key, count
    be32(0xA0000000), countingBytes(4, 12),   // record 0: head, D0 D1 D2, unused, P, Q
});

MessagePtr reqMeterData(int32_t mode)
{
    auto message = std::make_unique<CReqMeterDataMsg>();
    message->setMode(mode);
    return message;
}

MessagePtr netCfg()
{
    auto message = std::make_unique<CBridgeNetCfgMsg>();
    CBridgeNetCfg& cfg = message->getBridgeNetCfg();
    cfg.setDhcp(true);
    for (int32_t i = 0; i < CBridgeNetCfg::SETTING_COUNT; ++i)
        cfg.setSetting(i, 0x01000000u * static_cast<uint32_t>(i + 1) + 1);
    cfg.setSecureConnection(true);
    cfg.setName("Stage left");
    cfg.setFinalSetting(0xDEADBEEF);
    return message;
}

const Bytes kNetCfg = cat({
    be32(3),                                                      // version 3
    {0x01},                                                       // DHCP
    be32(0x01000001), be32(0x02000001), be32(0x03000001),         // network settings 0-2
    be32(0x04000001), be32(0x05000001), be32(0x06000001),         // network settings 3-5
    {0x01},                                                       // secure connection
    {'S', 't', 'a', 'g', 'e', ' ', 'l', 'e', 'f', 't', 0},        // name, NUL-padded to 11
    be32(0xDEADBEEF),                                             // final setting
});

MessagePtr bridgeCfg(bool defaults)
{
    auto message = std::make_unique<CBridgeCfgMsg>();
    message->setRequestValue(0);
    if (!defaults) {
        CBridgeCfg& cfg = message->getBridgeCfg();
        cfg.setVerifyClosedLoop(true);
        cfg.setSecondFlag(true);
        for (int32_t i = 0; i < CBridgeCfg::SETTING_COUNT; ++i)
            cfg.setSetting(i, 10 + static_cast<uint32_t>(i));
        for (int32_t input = 0; input < CBridgeCfg::GPI_COUNT; ++input)
            for (int32_t edge = 0; edge < CBridgeCfg::GPI_EDGE_COUNT; ++edge)
                cfg.setGpiAction(input, edge, static_cast<uint32_t>(1 + 2 * input + edge) % 5);
    }
    return message;
}

const Bytes kBridgeCfgDefaults = cat({
    be32(0),                                   // request value
    be32(3),                                   // version 3
    be32(1),                                   // first setting
    {0x00, 0x00},                              // verify closed loop, second flag
    be32(0), be32(1000), be32(5), be32(0),     // second to fifth settings
    be32(0), be32(0), be32(0), be32(0), be32(0), be32(0), // GPI 1-3 actions
});

const Bytes kBridgeCfgFilled = cat({
    be32(0), be32(3),                          // request value, version
    be32(10), {0x01, 0x01},                    // first setting, both flags
    be32(11), be32(12), be32(13), be32(14),    // second to fifth settings
    be32(1), be32(2), be32(3), be32(4), be32(0), be32(1), // GPI actions
});

MessagePtr password()
{
    auto message = std::make_unique<CBridgeSecurityPasswordMsg>();
    message->getBridgeSecurityPassword().setPassword("abcd");
    return message;
}

struct MessageCase
{
    const char* name;
    std::function<MessagePtr()> make;     // the message as sent
    std::function<MessagePtr()> receiver; // what the receiving side decodes into
    uint8_t payloadType;
    Bytes payload;
};

template <typename TMsg>
MessagePtr fresh()
{
    return std::make_unique<TMsg>();
}

// A reply to an amplifier command message is decoded into the message sent: same record count.
MessagePtr ampCommandReceiver()
{
    auto message = std::make_unique<CP1CmdMsg>();
    message->getCommands().resize(2);
    return message;
}

const MessageCase kCases[] = {
    {"amplifier commands, request", ampCommandRequest, fresh<CP1CmdMsg>, kRequest, kAmpCommandRequest},
    {"amplifier commands, reply", ampCommandReply, ampCommandReceiver, kReply, kAmpCommandReply},
    {"subnet control, request", [] { return subnetCtrl(2, false); }, fresh<CSubnetCtrlMsg>, kRequest,
     cat({be32(2), kSubnetCtrlBody})},
    {"subnet control, reply", [] { return subnetCtrl(-3, true); }, fresh<CSubnetCtrlMsg>, kReply,
     cat({be32(0xFFFFFFFD), kSubnetCtrlBody})},
    {"topology, request", fresh<CTopologyMsg>, fresh<CTopologyMsg>, kRequest, {}},
    {"topology, reply", topologyReply, fresh<CTopologyMsg>, kReply, kTopologyReply},
    {"fast meter data", [] { return meterData<CFastMeterDataMsg>(5, 2); }, fresh<CFastMeterDataMsg>, kUnsolicited,
     kFastMeterData},
    {"indicator data", [] { return meterData<CIndicatorDataMsg>(5, 1); }, fresh<CIndicatorDataMsg>, kUnsolicited,
     kIndicatorData},
    {"meter-data request, request", [] { return reqMeterData(25); }, fresh<CReqMeterDataMsg>, kRequest, be32(25)},
    {"meter-data request, reply", [] { return reqMeterData(25); }, fresh<CReqMeterDataMsg>, kReply, {}},
    {"network settings, reply", netCfg, fresh<CBridgeNetCfgMsg>, kReply, kNetCfg},
    {"network settings, request", netCfg, fresh<CBridgeNetCfgMsg>, kRequest, kNetCfg},
    {"bridge settings at construction", [] { return bridgeCfg(true); }, fresh<CBridgeCfgMsg>, kRequest,
     kBridgeCfgDefaults},
    {"bridge settings, filled", [] { return bridgeCfg(false); }, fresh<CBridgeCfgMsg>, kRequest, kBridgeCfgFilled},
    {"security password, request", password, fresh<CBridgeSecurityPasswordMsg>, kRequest,
     cat({be32(0xFFFFFFFF), {0x01, 0x04, 'a', 'b', 'c', 'd'}})}, // value -1, u8 version, u8 length, text
};

TEST(Messages, PayloadsMatchTheirWireLayout)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MessagePtr message = c.make();
        EXPECT_EQ(encodePayload(*message, c.payloadType), c.payload);
    }
}

TEST(Messages, EveryMessageRoundTrips)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        MessagePtr decoded = c.receiver();
        ASSERT_TRUE(decodePayload(*decoded, c.payload, c.payloadType));
        // Encoding the decoded message again gives the same bytes: every value came through.
        EXPECT_EQ(encodePayload(*decoded, c.payloadType), c.payload);
    }
}

TEST(Messages, EveryTruncatedPayloadIsRefused)
{
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        for (size_t length = 0; length < c.payload.size(); ++length) {
            MessagePtr decoded = c.receiver();
            EXPECT_FALSE(decodePayload(*decoded, Bytes(c.payload.begin(), c.payload.begin() + length), c.payloadType))
                << "prefix of " << length << " bytes";
        }
    }
}

TEST(Messages, BytesAfterTheFieldsAreIgnored)
{
    CReqMeterDataMsg message;
    ASSERT_TRUE(decodePayload(message, cat({be32(9), {0xEE, 0xEE}}), kRequest));
    EXPECT_EQ(message.getMode(), 9);
}

TEST(Messages, IdsKindsAndDirections)
{
    const struct
    {
        MessagePtr message;
        uint32_t id;
        uint8_t kind;
        bool unsolicited;
    } cases[] = {
        {fresh<CP1CmdMsg>(), 2, 2, false},          {fresh<CSubnetCtrlMsg>(), 3, 1, false},
        {fresh<CTopologyMsg>(), 4, 1, false},       {fresh<CBridgeStatusMsg>(), 5, 1, true},
        {fresh<CFastMeterDataMsg>(), 6, 1, true},   {fresh<CIndicatorDataMsg>(), 7, 2, true},
        {fresh<CReqMeterDataMsg>(), 8, 1, false},   {fresh<CBridgeNetCfgMsg>(), 9, 1, false},
        {fresh<CBridgeCfgMsg>(), 10, 1, false},     {fresh<CBridgeSecurityPasswordMsg>(), 14, 1, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.id);
        EXPECT_EQ(c.message->getMsgId(), c.id);
        EXPECT_EQ(c.message->getMsgKind(), c.kind);
        EXPECT_EQ(c.message->isUnsolicited(), c.unsolicited);
        EXPECT_EQ(c.message->getTimeout(), 1500u);
        EXPECT_EQ(c.message->getSeqNr(), 0u);
    }
}

TEST(Messages, SequenceNumberWraps)
{
    CReqMeterDataMsg message;
    message.setSeqNr(0xFFFFFFFF);
    message.incSeqNr();
    EXPECT_EQ(message.getSeqNr(), 0u);
}

// A payload offered to a message class that must refuse it.
struct PayloadCase
{
    const char* name;
    std::function<MessagePtr()> make;
    uint8_t payloadType;
    Bytes payload;
};

TEST(Messages, PayloadTypesAClassDoesNotTakeAreRefused)
{
    // Each payload is valid for the class in the payload type it does take.
    const PayloadCase cases[] = {
        {"fast meter data as a reply", fresh<CFastMeterDataMsg>, kReply, kFastMeterData},
        {"fast meter data as a request", fresh<CFastMeterDataMsg>, kRequest, kFastMeterData},
        {"indicator data as a reply", fresh<CIndicatorDataMsg>, kReply, kIndicatorData},
        {"amplifier commands unsolicited", fresh<CP1CmdMsg>, kUnsolicited, kAmpCommandRequest},
        {"subnet control unsolicited", fresh<CSubnetCtrlMsg>, kUnsolicited, cat({be32(0), kSubnetCtrlBody})},
        {"topology unsolicited", fresh<CTopologyMsg>, kUnsolicited, kTopologyReply},
        {"meter-data request unsolicited", fresh<CReqMeterDataMsg>, kUnsolicited, be32(25)},
        {"network settings unsolicited", fresh<CBridgeNetCfgMsg>, kUnsolicited, kNetCfg},
        {"bridge settings unsolicited", fresh<CBridgeCfgMsg>, kUnsolicited, kBridgeCfgDefaults},
        {"password unsolicited", fresh<CBridgeSecurityPasswordMsg>, kUnsolicited,
         cat({be32(0), {0x01, 0x00}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessagePtr message = c.make();
        EXPECT_FALSE(encodePayload(*message, c.payloadType).has_value());
        EXPECT_FALSE(decodePayload(*message, c.payload, c.payloadType));
    }

    // The bridge status is only ever read.
    for (uint8_t payloadType : {kUnsolicited, kReply, kRequest}) {
        CBridgeStatusMsg status;
        EXPECT_FALSE(encodePayload(status, payloadType).has_value());
    }
}

TEST(Messages, PayloadObjectsOfAnotherVersionAreRefused)
{
    const PayloadCase cases[] = {
        {"subnet control version 2", fresh<CSubnetCtrlMsg>, kReply, cat({be32(0), be32(2), {0, 0, 0}, be32(0)})},
        {"bridge settings version 2", fresh<CBridgeCfgMsg>, kReply, cat({be32(0), be32(2), Bytes(42, 0)})},
        {"network settings version 4", fresh<CBridgeNetCfgMsg>, kReply, cat({be32(4), Bytes(41, 0)})},
        {"bridge status version 2", fresh<CBridgeStatusMsg>, kUnsolicited, cat({be32(2), Bytes(35, 0)})},
        {"password version 2", fresh<CBridgeSecurityPasswordMsg>, kReply, cat({be32(0), {0x02, 0x00}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessagePtr message = c.make();
        EXPECT_FALSE(decodePayload(*message, c.payload, c.payloadType));
    }
}

// Counts from the network are checked against the payload before anything is sized by them.
TEST(Messages, CountsThePayloadCannotHoldAreRefused)
{
    const PayloadCase cases[] = {
        {"topology, 0xFFFFFFFF records", topologyReply, kReply, cat({be32(1), {0x00}, be32(0xFFFFFFFF), Bytes(28, 0)})},
        {"topology, one record short", topologyReply, kReply, cat({be32(1), {0x00}, be32(2), Bytes(28 + 27, 0)})},
        {"fast meter, 0xFFFFFFFF records", [] { return meterData<CFastMeterDataMsg>(5, 2); }, kUnsolicited,
         cat({be32(1), be32(0xFFFFFFFF), Bytes(24, 0)})},
        {"indicator, 0x40000000 records", [] { return meterData<CIndicatorDataMsg>(5, 1); }, kUnsolicited,
         cat({be32(1), be32(0x40000000), Bytes(13, 0)})},
        {"amplifier commands, 0xFFFFFFFF records", ampCommandRequest, kRequest,
         cat({be32(0xFFFFFFFF), be32(1), be32(0), Bytes(16, 0)})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        MessagePtr message = c.make();
        const Bytes before = *encodePayload(*message, c.payloadType);
        EXPECT_FALSE(decodePayload(*message, c.payload, c.payloadType));
        // The refusal came before the records were touched.
        message->setSeqNr(0);
        EXPECT_EQ(encodePayload(*message, c.payloadType)->size(), before.size());
    }
}

TEST(Messages, AmplifierReplyMustAnswerEveryCommandSent)
{
    for (int32_t sent : {1, 3}) {
        SCOPED_TRACE(sent);
        CP1CmdMsg message;
        message.getCommands().resize(sent);
        EXPECT_FALSE(decodePayload(message, kAmpCommandReply, kReply)); // answers 2 records
        EXPECT_EQ(static_cast<int32_t>(message.getCommands().size()), sent);
    }
}

TEST(Messages, AmplifierRecordOfUnknownKindFails)
{
    CP1CmdMsg message;
    message.getCommands().resize(1); // kind -1: never sent
    EXPECT_FALSE(encodePayload(message, kRequest).has_value());
    EXPECT_FALSE(decodePayload(message, cat({be32(1), be32(3), be32(0), Bytes(16, 0)}), kRequest));
}

TEST(Messages, TopologyReplyWithoutRecordsEmptiesTheRecords)
{
    MessagePtr message = topologyReply();
    auto& topology = static_cast<CTopologyMsg&>(*message);
    ASSERT_TRUE(decodePayload(topology, cat({be32(8), {0x00}, be32(0)}), kReply));
    EXPECT_EQ(topology.getRecords().getCount(), 0);
    EXPECT_EQ(topology.getTopologyId(), 8u);
    EXPECT_FALSE(topology.getValueB());
}

TEST(Messages, RecordHeadsAreHeldInHostOrder)
{
    CFastMeterDataMsg message;
    ASSERT_TRUE(decodePayload(message, kFastMeterData, kUnsolicited));
    ASSERT_EQ(message.getRecords().getCount(), 2);
    EXPECT_EQ(message.getTopologyKey(), 5u);
    EXPECT_EQ(message.getRecords().getHead(1), 0xA0000001u);
    uint32_t head = 0;
    std::memcpy(&head, message.getRecords().getRecord(1), 4);
    EXPECT_EQ(head, 0xA0000001u);
    EXPECT_EQ(message.getRecords().getRecord(1)[4], 20); // level bytes as they came
    EXPECT_EQ(message.getRecords().getRecord(2), nullptr);
}

TEST(Messages, BridgeStatusIsReadFromItsThirtyNineBytes)
{
    const Bytes payload = cat({
        be32(3),                                      // version
        be32(0x00C0FFEE),                             // topology id
        be32(11), be32(12), be32(13),                 // three further values
        {0x01, 0x00, 0x01},                           // properties 17, 18, 19
        {0x00, 0x01, 0x00, 0x07},                     // four further flags (7 reads as true)
        be32(1), be32(0), be32(0xFFFFFFFF),           // GPI 1, 2, 3 states
    });
    ASSERT_EQ(payload.size(), 39u);
    for (uint8_t payloadType : {kUnsolicited, kReply, kRequest}) {
        SCOPED_TRACE(payloadType);
        CBridgeStatusMsg message;
        ASSERT_TRUE(decodePayload(message, payload, payloadType));
        const CBridgeStatus& status = message.getBridgeStatus();
        EXPECT_EQ(status.getTopologyId(), 0x00C0FFEEu);
        EXPECT_EQ(status.getValue(2), 13u);
        EXPECT_TRUE(status.getPropertyFlag(0));
        EXPECT_FALSE(status.getPropertyFlag(1));
        EXPECT_TRUE(status.getPropertyFlag(2));
        EXPECT_TRUE(status.getStatusFlag(3));
        EXPECT_EQ(status.getGpiState(0), 1);
        EXPECT_EQ(status.getGpiState(2), -1);
        EXPECT_EQ(status.getGpiState(3), 0); // outside: zero
    }
}

TEST(Messages, NetworkSettingsNameIsBoundedAndReplaced)
{
    CBridgeNetCfgMsg longName;
    longName.getBridgeNetCfg().setName("Twelve chars");
    const Bytes written = *encodePayload(longName, kRequest);
    const Bytes nameField(written.begin() + 30, written.begin() + 41);
    EXPECT_EQ(nameField, (Bytes{'T', 'w', 'e', 'l', 'v', 'e', ' ', 'c', 'h', 'a', 0}));

    // A reused object takes each name whole: a shorter second name keeps nothing of the first.
    CBridgeNetCfgMsg reused;
    ASSERT_TRUE(decodePayload(reused, kNetCfg, kReply));
    EXPECT_STREQ(reused.getBridgeNetCfg().getName().c_str(), "Stage left");
    Bytes shortName = kNetCfg;
    const char second[11] = {'B', '2', 0, 0, 0, 0, 0, 0, 0, 0, 0};
    std::memcpy(shortName.data() + 30, second, 11);
    ASSERT_TRUE(decodePayload(reused, shortName, kReply));
    EXPECT_STREQ(reused.getBridgeNetCfg().getName().c_str(), "B2");

    // A field without NUL gives its first 10 characters.
    Bytes noNul = kNetCfg;
    std::memset(noNul.data() + 30, 'x', 11);
    ASSERT_TRUE(decodePayload(reused, noNul, kReply));
    EXPECT_STREQ(reused.getBridgeNetCfg().getName().c_str(), "xxxxxxxxxx");
}

TEST(Messages, PasswordIsAtMostTenCharactersWithoutNul)
{
    CBridgeSecurityPasswordMsg message;
    EXPECT_EQ(message.getRequestValue(), -1);
    EXPECT_EQ(message.getReplyValue(), -1);
    CBridgeSecurityPassword& password = message.getBridgeSecurityPassword();
    EXPECT_TRUE(password.setPassword("0123456789"));
    EXPECT_FALSE(password.setPassword("0123456789A"));
    EXPECT_STREQ(password.getPassword().c_str(), "0123456789");

    const struct
    {
        const char* name;
        Bytes payload;
        bool accepted;
    } cases[] = {
        {"ten characters", cat({be32(0), {0x01, 0x0A}, Bytes(10, 'p')}), true},
        {"empty", cat({be32(0), {0x01, 0x00}}), true},
        {"eleven characters", cat({be32(0), {0x01, 0x0B}, Bytes(11, 'p')}), false},
        {"NUL inside", cat({be32(0), {0x01, 0x03, 'a', 0x00, 'b'}}), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CBridgeSecurityPasswordMsg reply;
        reply.getBridgeSecurityPassword().setPassword("old");
        EXPECT_EQ(decodePayload(reply, c.payload, kReply), c.accepted);
        if (!c.accepted) {
            EXPECT_STREQ(reply.getBridgeSecurityPassword().getPassword().c_str(), "old");
        }
    }
}

TEST(Messages, SubnetControlComparesSwitchesOnly)
{
    CSubnetCtrl a;
    CSubnetCtrl b;
    a.setSubnetMute(true);
    b.setSubnetMute(true);
    b.setCounter(9);
    EXPECT_TRUE(a.isEqual(b));
    b.setSoloActive(true);
    EXPECT_FALSE(a.isEqual(b));
    a.assign(b);
    EXPECT_TRUE(a.isEqual(b));
    EXPECT_EQ(a.getCounter(), 9u);
    EXPECT_TRUE(a.getSoloActive());
}

} // namespace
