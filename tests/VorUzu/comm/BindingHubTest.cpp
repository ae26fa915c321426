// The binding hub of a bridge: binding configured devices to the identities of hand-made
// topologies, one device per identity and one identity per device, devices going online and
// offline as their identities come and go, refused bindings, the issuers of online devices, the
// meter layout per address, the decoding state kept for the laid-out devices, removal from the
// tree, and meter traffic racing binding changes.
#include "VorUzu/comm/BindingHub.h"

#include "VorUzu/comm/BridgeMDS.h"
#include "VorUzu/comm/IMsgIssuer.h"
#include "VorUzu/comm/MsgIssuerVec.h"
#include "VorUzu/comm/TopologyMsg.h"
#include "VorUzu/model/UCDevice.h"
#include "support/CmdTestTree.h"
#include "support/MeterFixtures.h"
#include "tests/VorUzu/model/support/IdentityRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <new>
#include <string>
#include <thread>
#include <vector>

using namespace cmdtest;

namespace {

using Log = std::vector<std::string>;

// A device node that binds as the amplifier classes do (state 0 unbound, 1 offline, 2 online in
// its property 9; an identity is accepted when its type is the configured one), logs what the
// hub tells it, issues no commands, and decodes the test meter records of MeterFixtures.
class CBindTestDevice : public CUCDevice,
                        public IMsgIssuer,
                        public CBindingHub::IBind,
                        public CBindingHub::IStatusDecoder {
public:
    CBindTestDevice(const CDeviceTypeInfo& type, int number, Log& log)
        : CUCDevice(type, number), m_nType(type.m_devType), m_log(log)
    {
    }

    std::string name;
    bool acceptAny = false;    // accepts every identity it is offered
    bool refusesBind = false;  // refuses to bind although it accepted the identity
    bool noChannels = false;   // reports no channel addresses
    std::atomic<int> decodes{0};
    // The decoding state the hub keeps: how often it was lent, the records decoded with the
    // state of the last decoding, those of the state returned last (-1: none returned).
    int lends = 0;
    int decodedWithState = 0;
    int returnedDecodes = -1;

    bool synchronize(bool, bool) override { return false; }
    bool getChannelAddresses(IVector<tagPROP_ADDR_BF>& addresses) override
    {
        return !noChannels && CUCDevice::getChannelAddresses(addresses);
    }

    bool bind(const CUniqueID& identity) override
    {
        m_log.push_back(name + " bind " + serialOf(identity));
        if (refusesBind || isBound() || !acceptsIdentity(identity))
            return false;
        m_identity = identity;
        return true;
    }
    void unbind() override
    {
        m_log.push_back(name + " unbind");
        m_identity = CUniqueID();
        connState().setValue(0, true);
    }
    void setOnline(bool online) override
    {
        m_log.push_back(name + (online ? " online" : " offline"));
        if (isBound())
            connState().setValue(online ? 2 : 1, true);
    }
    bool clearIdentity() override
    {
        if (isBound())
            return false;
        m_identity = CUniqueID();
        return true;
    }
    bool acceptsIdentity(const CUniqueID& identity) override
    {
        if (acceptAny)
            return true;
        CDeviceUIDValue value;
        return !identity.isEmpty() &&
               getSubSysServices()->getUniqueIDFactory()->findDeviceUIDValue(value, identity) &&
               value.getDevType() == m_nType;
    }
    bool isOnline() override { return state() >= 2 && state() <= 4; }
    bool isBound() override { return !m_identity.isEmpty(); }
    int state() const { return m_nLastConnState; }

    uint32_t hasMessage() override { return 0; }
    IComMsg* peekMessage() override { return nullptr; }
    IComMsg* takeMessage() override { return nullptr; }
    bool handleReply(bool) override { return true; }

    // The records of the tests carry each channel's word as a 16-bit little-endian value from
    // byte 4.
    void lendStatusState(CBindingHub::SStatusState& state) override
    {
        ++lends;
        new (state.bytes) int(0);
    }
    void returnStatusState(const CBindingHub::SStatusState& state) override
    {
        returnedDecodes = *std::launder(reinterpret_cast<const int*>(state.bytes));
    }
    void onStatusData(CMDProcSet::CMDCluster& cluster, CBindingHub::SStatusState& state) override
    {
        ++decodes;
        decodedWithState = ++*std::launder(reinterpret_cast<int*>(state.bytes));
        const uint8_t* record = cluster.getFastMeterRecord();
        size_t channel = 0;
        for (CMDProcSet::CMDCluster::CEntry& entry : cluster.getEntries()) {
            if (cluster.isNewFast() && channel < metertest::MAX_CHANNELS)
                entry.fastMeterWord = record[4 + 2 * channel] | (record[5 + 2 * channel] << 8);
            ++channel;
        }
    }

private:
    static std::string serialOf(const CUniqueID& identity)
    {
        CDeviceUIDValue value;
        if (!getSubSysServices()->getUniqueIDFactory()->findDeviceUIDValue(value, identity))
            return "none";
        return std::to_string(value.getSerialNumber());
    }
    int m_nType;
    Log& m_log;
    CUniqueID m_identity;
};

// One topology position: a device with that serial number and type, or no device (serial 0).
// A bad position carries an identity record whose check byte is wrong.
struct Pos {
    uint32_t serial = 0;
    int type = TYPE_4CH;
    bool bad = false;
};

// (platform id, model number) of the types the tests use.
std::pair<uint16_t, uint16_t> modelOf(int type)
{
    return type == TYPE_2CH ? std::pair<uint16_t, uint16_t>{5, 1} : std::pair<uint16_t, uint16_t>{1, 1};
}

void fillIdentity(uint8_t* bytes, const Pos& pos)
{
    const auto [platform, model] = modelOf(pos.type);
    modeltest::writeIdentity(bytes, pos.serial, platform, model);
    bytes[14] = static_cast<uint8_t>(CDeviceInfoF4::computeChecksum(bytes) + (pos.bad ? 1 : 0));
    bytes[16] = 0x12;
}

CTopologyData topology(uint32_t key, std::initializer_list<Pos> positions)
{
    CTopologyMsg message;
    message.setTopologyId(key);
    CMsgRecords& records = message.getRecords();
    records.resize(static_cast<int32_t>(positions.size()));
    int32_t i = 0;
    for (const Pos& pos : positions) {
        uint8_t* record = records.getRecord(i++);
        if (pos.serial == 0)
            continue;
        record[4] = static_cast<uint8_t>(i);  // the device's place on the loop, from 1
        record[6] = 1;  // both bytes 6 and 7 set: a device is there
        record[7] = 1;
        fillIdentity(record + 8, pos);
    }
    CTopologyData data;
    data.parse(message);
    return data;
}

class BindingHubTest : public TreeFixture {
protected:
    BindingHubTest()
    {
        for (auto nodeClass : {CDeviceFactory::E_NODE_P1, CDeviceFactory::E_NODE_P34, CDeviceFactory::E_NODE_P38})
            services.getDeviceFactory()->setDeviceCreator(
                nodeClass, [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
                    return new CBindTestDevice(type, number, log);
                });
        bridge = addBridge(7);
        EXPECT_TRUE(hub.subscribe(&root, bridge));
    }

    // Adds a device of that type to the bridge and names it.
    CBindTestDevice& add(const std::string& name, int type = TYPE_4CH)
    {
        const tagPROP_ADDR_BF address = addDevice(bridge, type);
        auto& device = dynamic_cast<CBindTestDevice&>(deviceAt(address));
        device.name = name;
        return device;
    }
    // The identity of a device with that serial number and type.
    CUniqueID uid(uint32_t serial, int type = TYPE_4CH)
    {
        CDeviceInfoF4 record;
        uint8_t bytes[CDeviceInfoF4::RECORD_LENGTH] = {};
        fillIdentity(bytes, Pos{serial, type});
        EXPECT_TRUE(record.setRaw(bytes, sizeof bytes));
        CDeviceUIDValue value;
        value = record;
        return services.getUniqueIDFactory()->getDeviceUID(value);
    }
    bool bind(CBindTestDevice& device, uint32_t serial, int type = TYPE_4CH)
    {
        return hub.bindDevice(device.getNodeAddr(), uid(serial, type));
    }
    // What the devices were told since the last call.
    Log told()
    {
        Log events;
        events.swap(log);
        return events;
    }
    std::vector<IMsgIssuer*> issuers()
    {
        CMsgIssuerVec list;
        hub.getMsgIssuers(list);
        return {list.begin(), list.end()};
    }
    uint32_t version()
    {
        uint32_t v = 0;
        CSTLVector<tagPROP_ADDR_BF> addresses;
        hub.getAddressList(v, addresses);
        return v;
    }
    std::vector<tagPROP_ADDR_BF> meterAddresses()
    {
        uint32_t v = 0;
        CSTLVector<tagPROP_ADDR_BF> addresses;
        hub.getAddressList(v, addresses);
        return {addresses.begin(), addresses.end()};
    }
    static std::vector<tagPROP_ADDR_BF> channelsOf(CBindTestDevice& device)
    {
        std::vector<tagPROP_ADDR_BF> channels;
        for (uint32_t c = 1; c <= device.getChannelCount(); ++c)
            channels.push_back(withChannel(device.getNodeAddr(), c));
        return channels;
    }
    static std::vector<tagPROP_ADDR_BF> concat(std::initializer_list<std::vector<tagPROP_ADDR_BF>> lists)
    {
        std::vector<tagPROP_ADDR_BF> all;
        for (const auto& list : lists)
            all.insert(all.end(), list.begin(), list.end());
        return all;
    }

    Log log;
    tagPROP_ADDR_BF bridge = PA_NONE;
    CBindingHub hub;
};

TEST_F(BindingHubTest, DeviceWhoseIdentityIsInTheTopologyBindsAndGoesOnline)
{
    CBindTestDevice& a = add("A");
    hub.setTopology(topology(0x11, {{101}, {102, TYPE_2CH}}));
    EXPECT_TRUE(told().empty());
    const uint32_t before = version();

    ASSERT_TRUE(bind(a, 101));
    EXPECT_EQ(told(), (Log{"A bind 101", "A online"}));
    EXPECT_TRUE(a.isOnline());
    EXPECT_GT(version(), before);
    EXPECT_EQ(meterAddresses(), channelsOf(a));
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&a});

    CUniqueID bound;
    EXPECT_TRUE(hub.isBound(a.getNodeAddr()));
    EXPECT_TRUE(hub.getBoundUID(bound, a.getNodeAddr()));
    EXPECT_EQ(bound, uid(101));
    // Only the address of the whole device names its binding.
    EXPECT_FALSE(hub.getBoundUID(bound, withChannel(a.getNodeAddr(), 1)));
    EXPECT_FALSE(hub.getBoundUID(bound, makePA(a.getNodeAddr(), I_CONN_STATE)));
}

TEST_F(BindingHubTest, DeviceWhoseIdentityIsAbsentIsBoundButGetsNothing)
{
    CBindTestDevice& a = add("A");
    hub.setTopology(topology(0x11, {{101}}));

    ASSERT_TRUE(bind(a, 103));
    EXPECT_EQ(told(), (Log{"A bind 103"}));
    EXPECT_TRUE(hub.isBound(a.getNodeAddr()));
    EXPECT_FALSE(a.isOnline());
    EXPECT_TRUE(issuers().empty());
    EXPECT_TRUE(meterAddresses().empty());

    hub.setTopology(topology(0x12, {{101}, {103}}));
    EXPECT_EQ(told(), (Log{"A online"}));
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&a});
}

TEST_F(BindingHubTest, BoundDevicesGoOfflineAndOnlineWithTheirIdentities)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B", TYPE_2CH);
    hub.setTopology(topology(0x11, {{101}, {102, TYPE_2CH}}));
    ASSERT_TRUE(bind(a, 101));
    ASSERT_TRUE(bind(b, 102, TYPE_2CH));
    told();

    hub.setTopology(topology(0x12, {{102, TYPE_2CH}}));
    EXPECT_EQ(told(), (Log{"A offline"}));
    EXPECT_TRUE(hub.isBound(a.getNodeAddr()));
    EXPECT_EQ(a.state(), 1);
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&b});
    EXPECT_EQ(meterAddresses(), channelsOf(b));

    hub.setTopology(topology(0x13, {{101}, {102, TYPE_2CH}}));
    EXPECT_EQ(told(), (Log{"A online"}));
    EXPECT_EQ(a.state(), 2);

    // The same devices again: nobody is told anything.
    hub.setTopology(topology(0x14, {{102, TYPE_2CH}, {101}}));
    EXPECT_TRUE(told().empty());

    hub.setTopology(CTopologyData());
    EXPECT_EQ(told(), (Log{"A offline", "B offline"}));
    EXPECT_TRUE(hub.isBound(a.getNodeAddr()));
    EXPECT_TRUE(hub.isBound(b.getNodeAddr()));
    EXPECT_TRUE(issuers().empty());
}

TEST_F(BindingHubTest, AnIdentityStandsForOneDeviceAndADeviceForOneIdentity)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B");
    hub.setTopology(topology(0x11, {{101}, {102}}));
    ASSERT_TRUE(bind(a, 101));
    told();

    // B takes 101 from A.
    ASSERT_TRUE(bind(b, 101));
    EXPECT_EQ(told(), (Log{"A unbind", "B bind 101", "B online"}));
    EXPECT_FALSE(hub.isBound(a.getNodeAddr()));
    EXPECT_EQ(a.state(), 0);
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&b});
    EXPECT_EQ(meterAddresses(), channelsOf(b));

    // B changes its identity: it hears the unbinding first.
    ASSERT_TRUE(bind(b, 102));
    EXPECT_EQ(told(), (Log{"B unbind", "B bind 102", "B online"}));
    // The same identity again is a rebinding too.
    ASSERT_TRUE(bind(b, 102));
    EXPECT_EQ(told(), (Log{"B unbind", "B bind 102", "B online"}));

    // 101 is free again.
    ASSERT_TRUE(bind(a, 101));
    EXPECT_EQ(told(), (Log{"A bind 101", "A online"}));
    CUniqueID identity;
    EXPECT_TRUE(hub.getBoundUID(identity, a.getNodeAddr()));
    EXPECT_EQ(identity, uid(101));
    EXPECT_TRUE(hub.getBoundUID(identity, b.getNodeAddr()));
    EXPECT_EQ(identity, uid(102));

    EXPECT_TRUE(hub.unbindDevice(b.getNodeAddr()));
    EXPECT_EQ(told(), (Log{"B unbind"}));
    // Unbinding an unbound device tells nobody, but the device is there.
    EXPECT_TRUE(hub.unbindDevice(b.getNodeAddr()));
    EXPECT_TRUE(told().empty());
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&a});
}

TEST_F(BindingHubTest, RefusedBindingsChangeNothing)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& lenient = add("L");
    lenient.acceptAny = true;
    const tagPROP_ADDR_BF freeDevice = withDevice(bridge, 40);
    hub.setTopology(topology(0x11, {{101}, {102}, {301, TYPE_2CH}}));
    ASSERT_TRUE(bind(a, 101));
    told();
    const uint32_t before = version();

    const struct {
        const char* what;
        tagPROP_ADDR_BF address;
        CUniqueID identity;
    } cases[] = {
        {"the bridge", bridge, uid(102)},
        {"a channel", withChannel(a.getNodeAddr(), 1), uid(102)},
        {"no node", freeDevice, uid(102)},
        {"another type", a.getNodeAddr(), uid(301, TYPE_2CH)},
        {"the null identity", a.getNodeAddr(), CUniqueID()},
        {"the null identity, to a device taking anything", lenient.getNodeAddr(), CUniqueID()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(hub.bindDevice(c.address, c.identity));
        EXPECT_TRUE(told().empty());
        EXPECT_EQ(version(), before);
    }
    EXPECT_FALSE(hub.unbindDevice(freeDevice));
    EXPECT_FALSE(hub.isBound(freeDevice));

    CUniqueID identity;
    EXPECT_TRUE(hub.getBoundUID(identity, a.getNodeAddr()));
    EXPECT_EQ(identity, uid(101));
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&a});
}

TEST_F(BindingHubTest, DeviceThatRefusesItsBindingIsNotCountedAsBound)
{
    CBindTestDevice& a = add("A");
    a.refusesBind = true;
    hub.setTopology(topology(0x11, {{101}}));

    EXPECT_FALSE(bind(a, 101));
    EXPECT_EQ(told(), (Log{"A bind 101"}));
    EXPECT_FALSE(hub.isBound(a.getNodeAddr()));
    EXPECT_TRUE(issuers().empty());
    EXPECT_TRUE(meterAddresses().empty());

    // The identity is free for a device that takes it.
    CBindTestDevice& b = add("B");
    ASSERT_TRUE(bind(b, 101));
    EXPECT_EQ(told(), (Log{"B bind 101", "B online"}));
}

// Records whose identity fails its check keep their places but are nobody: they never merge
// into one identity that a device could stand for.
TEST_F(BindingHubTest, PositionsWithoutValidIdentityAreNobody)
{
    CBindTestDevice& lenient = add("L");
    lenient.acceptAny = true;
    const CTopologyData data = topology(0x11, {{201, TYPE_4CH, true}, {202, TYPE_4CH, true}, {101}, {}});
    ASSERT_EQ(data.getCount(), 4);
    for (int32_t i : {0, 1, 3})
        EXPECT_TRUE(data.getDeviceUID(i).isEmpty()) << i;
    hub.setTopology(data);

    EXPECT_FALSE(hub.bindDevice(lenient.getNodeAddr(), data.getDeviceUID(0)));
    EXPECT_TRUE(told().empty());

    ASSERT_TRUE(bind(lenient, 101));
    EXPECT_EQ(told(), (Log{"L bind 101", "L online"}));
    // The device's records are those of its own position.
    CMDProcSet set;
    set.prepare(0x11, 4);
    const metertest::DeviceWords words{{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 4, 5, 6}, {7, 7, 7, 7}};
    ASSERT_TRUE(set.setFastMeterData(1, metertest::fastMeterMsg(1, 0x11, words).getRecords()));
    ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    ASSERT_EQ(set.getClusterListSize(), 1u);
    const auto& entries = set.getListedCluster(0)->getEntries();
    ASSERT_EQ(entries.size(), 4u);
    EXPECT_EQ(entries[0].fastMeterWord, 3u);
    EXPECT_EQ(entries[3].fastMeterWord, 6u);
}

TEST_F(BindingHubTest, IssuersAreTheOnlineDevicesInBindingOrder)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B");
    CBindTestDevice& c = add("C");
    hub.setTopology(topology(0x11, {{102}, {101}, {103}}));

    ASSERT_TRUE(bind(a, 101));
    ASSERT_TRUE(bind(b, 102));
    ASSERT_TRUE(bind(c, 104));
    // Binding order, not topology order; C is not present.
    EXPECT_EQ(issuers(), (std::vector<IMsgIssuer*>{&a, &b}));

    hub.setTopology(topology(0x12, {{104}, {101}}));
    EXPECT_EQ(issuers(), (std::vector<IMsgIssuer*>{&a, &c}));
}

// Topology key 0x21: position 0 B (2 channels), 1 empty, 2 A (4 channels), 3 D without
// channels, 4 E (2 channels).
class MeterLayoutTest : public BindingHubTest {
protected:
    static constexpr uint32_t KEY = 0x21;

    MeterLayoutTest()
    {
        d.noChannels = true;
        hub.setTopology(topology(KEY, {{102, TYPE_2CH}, {}, {101}, {105}, {106, TYPE_2CH}}));
        EXPECT_TRUE(bind(a, 101));
        EXPECT_TRUE(bind(d, 105));
        EXPECT_TRUE(bind(b, 102, TYPE_2CH));
        EXPECT_TRUE(bind(e, 106, TYPE_2CH));
        told();
    }

    // Fast meter records of the topology: per position, the channels' words.
    void feed(CMDProcSet& set, const metertest::DeviceWords& words, uint32_t key = KEY)
    {
        set.prepare(key, static_cast<uint32_t>(words.size()));
        ++sequence;
        ASSERT_TRUE(set.setFastMeterData(sequence, metertest::fastMeterMsg(sequence, key, words).getRecords()));
    }
    // The fast meter words of the set in the order of the hub's address list.
    std::vector<uint32_t> words(const CMDProcSet& set)
    {
        std::vector<IMeterDataService::CMDValue> values(meterAddresses().size());
        std::vector<IMeterDataService::CMDValue*> outputs;
        for (auto& value : values)
            outputs.push_back(&value);
        set.copyFastValues(outputs);
        std::vector<uint32_t> result;
        for (const auto& value : values)
            result.push_back(value.fastMeterWord);
        return result;
    }

    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B", TYPE_2CH);
    CBindTestDevice& d = add("D");
    CBindTestDevice& e = add("E", TYPE_2CH);
    uint32_t sequence = 0;
};

TEST_F(MeterLayoutTest, AddressesAreLaidOutPerTopologyPosition)
{
    // Topology order; the device without channels has no addresses but is online.
    EXPECT_EQ(meterAddresses(), concat({channelsOf(b), channelsOf(a), channelsOf(e)}));
    EXPECT_TRUE(d.isOnline());
    EXPECT_EQ(issuers(), (std::vector<IMsgIssuer*>{&a, &d, &b, &e}));

    CMDProcSet set;
    feed(set, {{11, 12}, {99, 99}, {21, 22, 23, 24}, {99}, {51, 52}});
    ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    EXPECT_EQ(set.getVersion(), version());
    EXPECT_EQ(words(set), (std::vector<uint32_t>{11, 12, 21, 22, 23, 24, 51, 52}));
    EXPECT_EQ(a.decodes.load(), 1);
    EXPECT_EQ(b.decodes.load(), 1);
    EXPECT_EQ(e.decodes.load(), 1);
    EXPECT_EQ(d.decodes.load(), 0);

    // Meter data of another topology is refused and not decoded.
    feed(set, {{1, 1}, {1}, {1}, {1}, {1}}, KEY + 1);
    EXPECT_EQ(hub.process(set), IMDSProcessor::PROCESS_OTHER_TOPOLOGY);
    EXPECT_EQ(a.decodes.load(), 1);
}

TEST_F(MeterLayoutTest, ABindingChangeLaysTheNextMessageOutAnew)
{
    CMDProcSet set;
    feed(set, {{11, 12}, {}, {21, 22, 23, 24}, {}, {51, 52}});
    ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    const uint32_t first = set.getVersion();

    ASSERT_TRUE(hub.unbindDevice(b.getNodeAddr()));
    EXPECT_EQ(meterAddresses(), concat({channelsOf(a), channelsOf(e)}));
    feed(set, {{11, 12}, {}, {31, 32, 33, 34}, {}, {61, 62}});
    ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    EXPECT_NE(set.getVersion(), first);
    EXPECT_EQ(set.getVersion(), version());
    EXPECT_EQ(words(set), (std::vector<uint32_t>{31, 32, 33, 34, 61, 62}));
    EXPECT_EQ(b.decodes.load(), 1);
}

// The hub keeps a device's decoding state while the device is laid out, whatever happens to the
// others; the device gets it back when it leaves and lends a state again when it returns.
TEST_F(MeterLayoutTest, DecodingStateStaysWithTheLaidOutDevice)
{
    CMDProcSet set;
    auto decode = [&] {
        feed(set, {{11, 12}, {}, {21, 22, 23, 24}, {}, {51, 52}});
        ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    };
    decode();
    decode();
    EXPECT_EQ(a.lends, 1);
    EXPECT_EQ(a.decodedWithState, 2);

    ASSERT_TRUE(hub.unbindDevice(b.getNodeAddr()));
    EXPECT_EQ(b.returnedDecodes, 2) << "the state goes back with the device that leaves";
    decode();
    EXPECT_EQ(a.lends, 1) << "another device's binding change keeps the state";
    EXPECT_EQ(a.decodedWithState, 3);
    EXPECT_EQ(e.decodedWithState, 3);

    hub.setTopology(topology(KEY, {{102, TYPE_2CH}, {}, {}, {105}, {106, TYPE_2CH}}));
    EXPECT_EQ(a.returnedDecodes, 3);
    EXPECT_EQ(e.lends, 1) << "a device that stays keeps its state when its place is rebuilt";
    hub.setTopology(topology(KEY, {{102, TYPE_2CH}, {}, {101}, {105}, {106, TYPE_2CH}}));
    EXPECT_EQ(a.lends, 2);
    decode();
    EXPECT_EQ(a.decodedWithState, 1) << "a device laid out again decodes with the state it lent";
    EXPECT_EQ(e.decodedWithState, 4);
    EXPECT_EQ(b.lends, 1);
    EXPECT_EQ(b.decodes.load(), 2) << "an unbound device is not decoded";
}

// A message with fewer records than the topology has positions: the devices beyond its records
// get nothing, the others their own records.
TEST_F(MeterLayoutTest, DevicesBeyondTheMessagesRecordsAreNotLaidOut)
{
    CMDProcSet set;
    feed(set, {{11, 12}, {}, {21, 22, 23, 24}});
    ASSERT_EQ(hub.process(set), IMDSProcessor::PROCESS_OK);
    EXPECT_EQ(words(set), (std::vector<uint32_t>{11, 12, 21, 22, 23, 24, 0, 0}));
    EXPECT_EQ(a.decodes.load(), 1);
    EXPECT_EQ(e.decodes.load(), 0);
}

// A topology that lists one identity twice: the device keeps its first place.
TEST_F(BindingHubTest, AnIdentityListedTwiceIsLaidOutOnce)
{
    CBindTestDevice& a = add("A");
    ASSERT_TRUE(bind(a, 101));
    hub.setTopology(topology(0x31, {{101}, {101}}));
    EXPECT_EQ(meterAddresses(), channelsOf(a));
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&a});
}

TEST_F(BindingHubTest, RemovingABoundDeviceUnbindsIt)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B");
    const tagPROP_ADDR_BF addressA = a.getNodeAddr();
    hub.setTopology(topology(0x11, {{101}, {102}}));
    ASSERT_TRUE(bind(a, 101));
    ASSERT_TRUE(bind(b, 102));
    told();

    // The hub hears every removal under the bridge; a channel's is not the device's.
    hub.onNodeRemoved(withChannel(addressA, 1));
    EXPECT_TRUE(told().empty());

    ASSERT_TRUE(bridgeAt(bridge).removeDevice(addressA));
    EXPECT_EQ(told(), (Log{"A unbind"}));
    EXPECT_EQ(issuers(), std::vector<IMsgIssuer*>{&b});
    EXPECT_EQ(meterAddresses(), channelsOf(b));
    EXPECT_EQ(b.decodes.load(), 0);

    // A new device may take the freed identity.
    CBindTestDevice& c = add("C");
    ASSERT_TRUE(bind(c, 101));
    EXPECT_EQ(told(), (Log{"C bind 101", "C online"}));
}

TEST_F(BindingHubTest, SubscriptionAtTheRoot)
{
    CBindTestDevice& a = add("A");
    EXPECT_FALSE(hub.subscribe(&root, bridge));
    EXPECT_TRUE(hub.unsubscribe());
    EXPECT_FALSE(hub.unsubscribe());
    // Without a root the hub finds no device.
    EXPECT_FALSE(bind(a, 101));
    EXPECT_TRUE(hub.subscribe(&root, bridge));
    EXPECT_TRUE(bind(a, 101));

    // A hub that goes away leaves the root; removals afterwards do not reach it.
    CBindTestDevice& b = add("B");
    {
        CBindingHub other;
        ASSERT_TRUE(other.subscribe(&root, b.getNodeAddr()));
    }
    EXPECT_TRUE(bridgeAt(bridge).removeDevice(b.getNodeAddr()));
}

// The meter path (processing, the service's list reads, the command step's issuer list) runs on
// one thread while topologies and bindings change on another.
TEST_F(BindingHubTest, MeterTrafficRacesBindingChanges)
{
    CBindTestDevice& a = add("A");
    CBindTestDevice& b = add("B", TYPE_2CH);
    const CTopologyData both = topology(0x41, {{101}, {102, TYPE_2CH}});
    const CTopologyData onlyB = topology(0x41, {{}, {102, TYPE_2CH}});
    hub.setTopology(both);
    CBridgeMDS supplier(&hub);
    const CFastMeterDataMsg message = metertest::fastMeterMsg(1, 0x41, {{21, 22, 23, 24}, {11, 12}});

    std::atomic<bool> stop{false};
    std::thread meterPath([&] {
        CSTLVector<tagPROP_ADDR_BF> addresses;
        CMsgIssuerVec list;
        uint32_t v = 0;
        for (int i = 0; i < 2000 && !stop; ++i) {
            supplier.putFastMeterData(message);
            supplier.getAddressList(v, addresses);
            hub.getMsgIssuers(list);
        }
    });
    for (int i = 0; i < 200; ++i) {
        bind(a, 101);
        bind(b, 102, TYPE_2CH);
        hub.setTopology(i % 2 ? both : onlyB);
        hub.unbindDevice(a.getNodeAddr());
    }
    stop = true;
    meterPath.join();

    hub.setTopology(both);
    ASSERT_TRUE(bind(a, 101));
    EXPECT_EQ(meterAddresses(), concat({channelsOf(a), channelsOf(b)}));
}

} // namespace
