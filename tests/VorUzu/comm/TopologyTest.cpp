// The topology module: the topology reply read into identities (empty positions and identities
// that fail their check keep their place without an identity), the hand-over to the binding hub
// with the bridge's topology counter, and the module's states.
#include "VorUzu/comm/Topology.h"
#include "VorUzu/model/UCBridgeP21.h"
#include "VorUzu/model/UniqueIDFactory.h"
#include "core/STLString.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

using cmdtest::Bytes;
using cmdtest::CScriptedSender;
using cmdtest::deliver;
using cmdtest::noReply;

// A device's 17-byte identity record with a good check byte (or a spoilt one).
Bytes identity(uint32_t serial, int platform, int model, uint8_t version, bool goodCheck = true)
{
    Bytes r(17, 0);
    r[0] = 4;
    // The serial is big-endian over 24 bits: 123456 is 0x01E240 and fills bytes 1 to 3 with 01 E2
    // 40.
    r[1] = static_cast<uint8_t>(serial >> 16);
    r[2] = static_cast<uint8_t>(serial >> 8);
    r[3] = static_cast<uint8_t>(serial);
    // Platform and model each sit five bits up in a big-endian pair of bytes: platform 9 becomes
    // 0x0120, stored as 01 20, and model 6 becomes 0x00C0, stored as 00 C0.
    r[4] = static_cast<uint8_t>((platform << 5) >> 8);
    r[5] = static_cast<uint8_t>(platform << 5);
    r[6] = static_cast<uint8_t>((model << 5) >> 8);
    r[7] = static_cast<uint8_t>(model << 5);
    // Computed once the fields before it are in place, while bytes 14 and 16 are still 0. Adding 1
    // spoils any check byte, as the cast wraps 255 to 0.
    r[14] = static_cast<uint8_t>(CDeviceInfoF4::computeChecksum(r.data()) + (goodCheck ? 0 : 1));
    r[16] = version;
    return r;
}

// One position of the scripted reply. The four single bytes go to record bytes 4 to 7 and the
// identity follows from byte 8, so a 17-byte identity ends at byte 24. A 0 in either presence byte
// marks the position as empty.
struct SRecord {
    uint8_t byte4;
    uint8_t state;
    uint8_t presence6;
    uint8_t presence7;
    Bytes identity;
};

// The bridge's topology reply.
CScriptedSender::Reply topologyAnswer(uint32_t topologyId, bool valueB, const std::vector<SRecord>& records)
{
    // Captures by copy: the reply is built only when the sender is asked, after the caller's
    // temporary list of records is gone.
    return [=](IComMsg& sent) {
        CTopologyMsg reply;
        reply.setTopologyId(topologyId);
        reply.setValueB(valueB);
        // The list must have its full size before the loop, which writes through pointers into its
        // records.
        reply.getRecords().resize(static_cast<int32_t>(records.size()));
        for (size_t i = 0; i < records.size(); ++i) {
            uint8_t* bytes = reply.getRecords().getRecord(static_cast<int32_t>(i));
            reply.getRecords().setHead(static_cast<int32_t>(i), static_cast<uint32_t>(i));
            bytes[4] = records[i].byte4;
            bytes[5] = records[i].state;
            bytes[6] = records[i].presence6;
            bytes[7] = records[i].presence7;
            std::memcpy(bytes + 8, records[i].identity.data(), records[i].identity.size());
        }
        return deliver(sent, reply);
    };
}

std::string text(bool (CTopologyData::*get)(int32_t, IString&) const, const CTopologyData& data, int32_t i)
{
    CSTLString out;
    return (data.*get)(i, out) ? out.c_str() : "<none>";
}

// Fixture with one bridge and the module under test. The callback given to the module takes the
// hub's place and stores a copy of each topology handed over, so tests can check both what was
// published and how often.
class Topology : public cmdtest::TreeFixture {
protected:
    Topology()
        : topology(bridgeAt(bridge), [this](const CTopologyData& data) { published.push_back(data); })
    {
    }
    int counter() { return intAt(bridge, CUCBridgeP21::I_BRIDGE_COUNTER); }
    // Builds the expected identity through the device record and the ID factory. The version is
    // fixed at 0x10 while the replies carry others, such as 0x23, so equal results also show that
    // the version is no part of the identity.
    CUniqueID uidOf(uint32_t serial, int platform, int model)
    {
        const Bytes record = identity(serial, platform, model, 0x10);
        CDeviceInfoF4 info;
        EXPECT_TRUE(info.setRaw(record));
        CDeviceUIDValue value;
        value = info;
        return services.getUniqueIDFactory()->getDeviceUID(value);
    }

    // Must stay declared before topology: members are initialised in this order, and topology's
    // initialiser looks the bridge up by this address.
    tagPROP_ADDR_BF bridge = addBridge(1);
    std::vector<CTopologyData> published;
    CTopology topology;
};

TEST_F(Topology, UploadReadsTheDevicesAndHandsThemToTheHub)
{
    const int before = counter();
    CScriptedSender sender;
    sender.then(topologyAnswer(0xA1B2C3D4, false,
                               {
                                   {1, 0, 1, 1, identity(123456, 1, 6, 0x23)},  // P1, type 1
                                   {2, 2, 1, 1, identity(654321, 4, 5, 0x10)},  // P34, type 7
                                   {3, 0, 3, 0, identity(777, 5, 7, 0x11)},     // empty position
                                   {4, 1, 1, 1, identity(99, 9, 1, 0x01)},      // a model nobody knows
                               }));
    EXPECT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(topology.getState(), ICmdGenModule::STATE_ONLINE);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].msgId, CTopologyMsg::MSG_ID);
    EXPECT_TRUE(sender.sent[0].payload.empty()) << "the request carries nothing";

    EXPECT_EQ(topology.getValueA(), 0xA1B2C3D4u);
    EXPECT_EQ(topology.getValueB(), 0);
    ASSERT_EQ(topology.getCount(), 4);

    // Serials read as eight decimal digits, and the version byte as its two hex digits, 0x23
    // giving "2.3". The third row expects zeros although its record carries serial 777, because
    // the identity of an empty position is not taken over. An unknown model still gets its own
    // identity.
    const struct
    {
        CUniqueID uid;
        int32_t type;
        const char* serial;
        const char* version;
        int32_t byte4;
        bool empty;
    } expected[] = {
        {uidOf(123456, 1, 6), DEVICE_TYPE_NS::E_P1_M90_4, "00123456", "2.3", 1, false},
        {uidOf(654321, 4, 5), DEVICE_TYPE_NS::E_P34_M30_8, "00654321", "1.0", 2, false},
        {CUniqueID(), 0, "00000000", "0.0", 3, true},
        {uidOf(99, 9, 1), DEVICE_TYPE_NS::E_UNKNOWN_DEVICE, "00000099", "0.1", 4, false},
    };
    for (int32_t i = 0; i < topology.getCount(); ++i) {
        SCOPED_TRACE(i);
        const auto& e = expected[i];
        EXPECT_EQ(topology.getDeviceUID(i), e.uid);
        EXPECT_EQ(topology.getDeviceTypeCode(i), e.type);
        EXPECT_EQ(text(&CTopologyData::getSerialText, topology, i), e.serial);
        EXPECT_EQ(text(&CTopologyData::getVersionText, topology, i), e.version);
        EXPECT_EQ(topology.getRecordByte4(i), e.byte4);
        EXPECT_EQ(topology.isEmptyEntry(i), e.empty);
    }
    EXPECT_FALSE(topology.getDeviceUID(0).isEmpty());
    EXPECT_NE(topology.getDeviceUID(0), topology.getDeviceUID(1));

    // One successful upload means one hand-over and one step of the bridge's counter, however many
    // devices the reply lists.
    ASSERT_EQ(published.size(), 1u);
    EXPECT_EQ(published[0].getValueA(), 0xA1B2C3D4u);
    ASSERT_EQ(published[0].getCount(), 4);
    EXPECT_EQ(published[0].getDeviceUID(1), topology.getDeviceUID(1));
    EXPECT_EQ(counter(), before + 1);

    // Out of the entries: no identity, no text.
    EXPECT_TRUE(topology.getDeviceUID(4).isEmpty());
    EXPECT_TRUE(topology.isEmptyEntry(-1));
    EXPECT_EQ(text(&CTopologyData::getSerialText, topology, 4), "<none>");
}

TEST_F(Topology, EmptyPositionsAndFailedIdentitiesKeepTheirPlaceWithoutIdentity)
{
    CScriptedSender sender;
    sender.then(topologyAnswer(7, true,
                               {
                                   {1, 0, 3, 0, identity(10, 1, 6, 0)},         // byte 7 is 0
                                   {2, 0, 0, 5, identity(11, 1, 6, 0)},         // byte 6 is 0
                                   {3, 0, 1, 1, identity(12, 1, 6, 0, false)},  // bad check byte
                                   {4, 0, 1, 1, identity(13, 1, 6, 0, false)},  // bad check byte
                                   {5, 0, 1, 1, Bytes(17, 0)},                  // no identity record at all
                                   {6, 0, 1, 1, identity(14, 1, 6, 0)},
                               }));
    ASSERT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    ASSERT_EQ(topology.getCount(), 6);
    EXPECT_EQ(topology.getValueB(), 1);
    // Byte 4 was numbered 1 to 5 in the reply, so finding i + 1 at index i shows that entries
    // without an identity are neither dropped nor moved up.
    for (int32_t i = 0; i < 5; ++i) {
        EXPECT_TRUE(topology.getDeviceUID(i).isEmpty()) << i;
        EXPECT_EQ(topology.getRecordByte4(i), i + 1) << "the position is kept";
    }
    EXPECT_TRUE(topology.isEmptyEntry(0));
    EXPECT_TRUE(topology.isEmptyEntry(1));
    EXPECT_FALSE(topology.isEmptyEntry(2)) << "a device is there, its identity is not known";
    EXPECT_EQ(topology.getDeviceUID(5), uidOf(14, 1, 6));
}

TEST_F(Topology, CountByStateCountsTheOtherWayRound)
{
    CScriptedSender sender;
    sender.then(topologyAnswer(1, false,
                               {
                                   {1, 0, 1, 1, identity(1, 1, 6, 0)},
                                   {2, 2, 1, 1, identity(2, 1, 6, 0)},
                                   {3, 0, 1, 1, identity(3, 1, 6, 0)},
                               }));
    ASSERT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    // The state bytes are 0, 2 and 0. Argument 1 counts the zeros (two), argument 0 the rest
    // (one), and any other argument matches nothing: 2 gives 0 even though one record holds a 2.
    EXPECT_EQ(topology.countByState(1), 2) << "state byte 0";
    EXPECT_EQ(topology.countByState(0), 1) << "state byte not 0";
    EXPECT_EQ(topology.countByState(2), 0);
}

TEST_F(Topology, FailedReadKeepsTheLastTopology)
{
    CScriptedSender sender;
    sender.then(topologyAnswer(5, false, {{1, 0, 1, 1, identity(50, 1, 6, 0)}}));
    ASSERT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    const int afterFirst = counter();

    // The second upload gets no answer. The module goes idle rather than to the requested state,
    // while the data, the single hand-over and the counter stay as the first read left them.
    sender.then(noReply());
    EXPECT_FALSE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(topology.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_EQ(published.size(), 1u);
    EXPECT_EQ(counter(), afterFirst);
    EXPECT_EQ(topology.getValueA(), 5u);
    EXPECT_EQ(topology.getCount(), 1);
}

TEST_F(Topology, OtherDirectionsOnlyTakeTheStateAndNothingIsPrepared)
{
    CScriptedSender sender;
    EXPECT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_EQ(topology.getState(), ICmdGenModule::STATE_ONLINE_SYNC);
    // A direction that is neither upload nor download is accepted like a download: the state is
    // taken over and the sender is not used.
    EXPECT_TRUE(topology.execute(sender, 9, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(topology.getState(), ICmdGenModule::STATE_ONLINE);
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_TRUE(published.empty());
    EXPECT_EQ(topology.hasMessage(), 0u) << "read only synchronously";
}

TEST_F(Topology, ResetForgetsTheTopology)
{
    CScriptedSender sender;
    sender.then(topologyAnswer(8, false, {{1, 0, 1, 1, identity(80, 1, 6, 0)}}));
    ASSERT_TRUE(topology.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    topology.reset();
    EXPECT_EQ(topology.getState(), ICmdGenModule::STATE_IDLE);
    const CTopologyData copy = topology.getTopologyData();
    EXPECT_EQ(copy.getValueA(), 0u);
    // Value B goes back to 1, not 0; the reply had set it to 0, so this is the reset's own value
    // and not a leftover.
    EXPECT_EQ(copy.getValueB(), 1);
    EXPECT_EQ(copy.getCount(), 0);
}

} // namespace
