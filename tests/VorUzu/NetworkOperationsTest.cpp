// The service's operations on the tree: every operation refuses addresses that name no node or a
// node of the wrong kind and changes nothing; lists, adding and removing, properties, enclosing
// nodes, groups; and the copy and move of a device, which put the new device where the table of
// variants says and, when a step fails, leave source and target as they were.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <functional>
#include <future>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "VorUzu/AmplifierNodeClasses.h"
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "VorUzu/model/DeviceFactory.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "VorUzu/model/PhysDevInfo.h"
#include "VorUzu/model/UniqueID.h"
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/VorUzu/support/NetworkTestService.h"

namespace {

using nettest::CNetworkTestService;
using nettest::describe;
using namespace DEVICE_TYPE_NS;
using PA = tagPROP_ADDR_BF;

// The labels of a bridge's devices in the order of their positions.
std::string devicesOf(CNetworkTestService& service, const PA& bridge)
{
    // The result is built by position and not in list order, so a test sees where each device
    // really sits, whatever order getDevices returns.
    CSTLVector<PA> devices;
    service->getDevices(devices, bridge);
    // One slot per device, filled by its position. A slot that no device claims keeps an empty
    // label, so a gap or a doubled position changes the joined text instead of passing unnoticed.
    std::vector<std::string> byPosition(static_cast<std::size_t>(devices.size()));
    for (int32_t d = 0; d < devices.size(); ++d) {
        const int position = service.positionOf(devices[d]);
        // Positions count from 1 and slots from 0. With four devices, position 4 goes to slot 3,
        // while a position of 0 or 5 is left out, as it would write outside the vector.
        if (position >= 1 && position <= devices.size())
            byPosition[static_cast<std::size_t>(position - 1)] = service.label(devices[d]);
    }
    std::string text;
    // The separator is added only once the text holds something. An empty slot in the middle
    // therefore shows as two spaces, which matches none of the expected strings.
    for (const std::string& label : byPosition)
        text += (text.empty() ? "" : " ") + label;
    return text;
}

// Two bridges: A holds A1 S A3 T, B holds B1 T2 (all P1 amplifiers); a group holds S's first
// channel and a power group holds S.
class NetworkOperations : public testing::Test {
protected:
    // The order of the calls gives the devices their positions: each is appended, so A1 S A3 T
    // stand at 1 to 4 on A, and B1 T2 at 1 and 2 on B. The groups come last because their members
    // must already exist.
    void SetUp() override
    {
        bridgeA = service.addBridge(1);
        bridgeB = service.addBridge(2);
        // The assignment inside the call stores the new address under its label and passes it on
        // to setLabel, so the map key and the label in the tree start out the same.
        for (const char* label : {"A1", "S", "A3", "T"})
            service.setLabel(devices[label] = service.addDevice(bridgeA), label);
        for (const char* label : {"B1", "T2"})
            service.setLabel(devices[label] = service.addDevice(bridgeB), label);
        ASSERT_TRUE(service->addGroup("G", group));
        // S is a member of both groups so that tests which remove or move it also show what
        // becomes of its memberships.
        ASSERT_TRUE(service->setGroupMember(group, service.channel(devices["S"], 1), true));
        ASSERT_TRUE(service->addPwrGroup("P", pwrGroup));
        ASSERT_TRUE(service->addPwrGroupMember(pwrGroup, devices["S"]));
    }

    CNetworkTestService service;
    PA bridgeA;
    PA bridgeB;
    // Addresses by label, as they were when the device was added. An address goes stale when its
    // device is removed or put back, so a test that goes on afterwards has to read it again.
    std::map<std::string, PA> devices;
    PA group;
    PA pwrGroup;
};

// Each case makes one call that has to be refused, and the description of the whole tree is
// compared with the one taken at the start. A call that returns the right result but still changes
// something fails as well.
TEST_F(NetworkOperations, AddressesOfNoNodeOrTheWrongKindAreRefusedWithoutChange)
{
    // These addresses are well formed but name nothing: the tree has two bridges, bridge A has
    // four devices and S has four channels. The refusal must therefore come from looking the node
    // up, not from a malformed address.
    const PA absentBridge = makeBridgeAddr(40);
    const PA absentDevice = withDevice(bridgeA, 30);
    const PA absentChannel = withChannel(devices["S"], 9);
    const PA absentGroup = makeGroupAddr(GROUP_KIND_OUTPUT, 50);
    const PA device = devices["S"];
    const PA channel = service.channel(device, 2);
    // Taken after the addresses are worked out and before the first call. It is the one reference
    // for the whole test, including the part that runs online.
    const std::string before = describe(service);

    // The cases share these outputs and inputs. What a refused call leaves in them is not checked,
    // only its result and the tree.
    PA out;
    CCfgDevInfo devInfo;
    CCfgBridgeInfo bridgeInfo;
    CSTLVector<PA> list;
    CSTLString text("x");
    int number = 0;
    CUniqueID identity;
    std::vector<CPhysDevInfo> physical;
    CPhysDevInfo physicalInfo;
    struct SCase {
        const char* name;
        // Returns true when the call was refused. Calls differ in how they say so (false, a null
        // pointer or a result code), and the lambda turns that into one answer.
        std::function<bool()> refused;
    };
    // The service is still offline here, which the case of the physical device relies on. Its
    // bridge address is valid, so being offline or the unknown identity has to refuse it.
    const SCase cases[] = {
        {"device information of no device", [&] { return !service->getDevInfo(devInfo, absentDevice); }},
        {"device information of a bridge", [&] { return !service->getDevInfo(devInfo, bridgeA); }},
        {"bridge information of a device", [&] { return !service->getBridgeInfo(bridgeInfo, device); }},
        {"devices of no bridge", [&] { return !service->getDevices(list, absentBridge); }},
        {"channels of no device", [&] { return !service->getChannels(list, absentDevice); }},
        {"device added to no bridge", [&] { return !service->addDevice(out, E_P1_M70_4, absentBridge); }},
        {"device added to a device", [&] { return !service->addDevice(out, E_P1_M70_4, device); }},
        {"device inserted before no device", [&] { return !service->insertDevice(out, E_P1_M70_4, absentDevice); }},
        {"device inserted before a bridge", [&] { return !service->insertDevice(out, E_P1_M70_4, bridgeA); }},
        {"no device replaced", [&] { return !service->replaceDevice(out, E_P1_M70_4, absentDevice); }},
        {"no device removed", [&] { return !service->removeDevice(absentDevice); }},
        {"bridge removed as a device", [&] { return !service->removeDevice(bridgeA); }},
        {"no bridge removed", [&] { return !service->removeBridge(absentBridge); }},
        {"device removed as a bridge", [&] { return !service->removeBridge(device); }},
        {"channel removed as a group", [&] { return !service->removeGroup(channel); }},
        {"no power group removed", [&] { return !service->removePwrGroup(absentGroup); }},
        {"member of no group", [&] { return !service->setGroupMember(absentGroup, channel, true); }},
        {"channel into a power group", [&] { return !service->setGroupMember(pwrGroup, channel, true); }},
        {"device into an output group", [&] { return !service->setGroupMember(group, device, true); }},
        {"no channel into a group", [&] { return !service->setGroupMember(group, absentChannel, true); }},
        {"channel into a power group as device", [&] { return !service->addPwrGroupMember(pwrGroup, channel); }},
        {"device into an output group as power member", [&] { return !service->addPwrGroupMember(group, device); }},
        {"no device into a power group", [&] { return !service->addPwrGroupMember(pwrGroup, absentDevice); }},
        {"members of a power group as output group", [&] { return !service->getGroupMembers(list, pwrGroup); }},
        {"members of an output group as power group", [&] { return !service->getPwrGroupMembers(list, group); }},
        {"property of no node set", [&] { return !service->setProperty(makePA(absentChannel, I_CANVAS_LABEL), static_cast<const IString&>(text)); }},
        {"property of no node read", [&] { return !service->getProperty(makePA(absentDevice, I_CANVAS_LABEL), static_cast<IString&>(text)); }},
        {"property the node lacks", [&] { return !service->setProperty(makePA(device, 999), true); }},
        {"parent of no node", [&] { return !service->getParent(out, absentDevice); }},
        {"copy of no device", [&] { return !service->addDeviceCopy(out, bridgeB, absentDevice); }},
        {"copy onto no device", [&] { return !service->replaceDeviceByCopy(out, absentDevice, device); }},
        {"copy of a bridge", [&] { return !service->insertDeviceCopy(out, devices["T"], bridgeB); }},
        {"move to no bridge", [&] { return !service->addDeviceMove(out, absentBridge, device); }},
        {"move onto itself", [&] { return !service->replaceDeviceByMove(out, device, device); }},
        {"insert of itself before itself", [&] { return !service->insertDeviceMove(out, device, device); }},
        {"physical device while offline", [&] { return service->addPhysDevice(out, bridgeA, identity) == CNetwork::PHYS_REFUSED; }},
        {"upload of no device", [&] { return !service->uploadNode(absentDevice, false); }},
        {"download of a group", [&] { return !service->downloadNode(group, false); }},
        {"upload of a channel", [&] { return !service->uploadNode(channel, false); }},
        {"meter-data mode of a device", [&] { return !service->setMeterDataMode(device, 2); }},
        {"meter-data mode of no bridge", [&] { return !service->getMeterDataMode(number, absentBridge); }},
        {"identity of no bridge", [&] { return !service->getBridgeUID(identity, absentBridge); }},
        {"binding no device", [&] { return !service->associateDevice(absentDevice, identity); }},
        {"binding check of no device", [&] { return !service->canBindPhysDevice(absentDevice, identity); }},
        {"unbinding a bridge", [&] { return !service->disconnectDevice(bridgeA); }},
        {"physical devices of no bridge", [&] { return !service->getPhysDevices(physical, absentBridge); }},
        {"physical device of a device", [&] { return !service->getPhysDevInfo(physicalInfo, identity, device); }},
        {"detail pages of no device", [&] { return service->getDeviceUI(absentDevice) == nullptr; }},
        {"no bridge connected", [&] { return service->connectBridge(absentBridge, CPhysBridgeInfo(), "") != CNetwork::RC_CONNECTED; }},
    };
    // The tree is compared after each case, so the failure names the call that changed it. A
    // change stays in the tree, however, so later cases then report it too; the first one named is
    // the one to look at.
    for (const SCase& c : cases) {
        EXPECT_TRUE(c.refused()) << c.name;
        EXPECT_EQ(describe(service), before) << c.name;
    }

    // Going online removes the offline state as a reason for refusal. The calls below must now be
    // turned down for the kind of the address or for an identity that no physical device has.
    ASSERT_TRUE(service->goOnline());
    EXPECT_EQ(service->addPhysDevice(out, group, identity), CNetwork::PHYS_REFUSED);
    EXPECT_EQ(service->addPhysDevice(out, channel, identity), CNetwork::PHYS_REFUSED);
    EXPECT_EQ(service->addPhysDevice(out, bridgeA, identity), CNetwork::PHYS_REFUSED);  // no such physical device
    // Here the online state itself is the reason: the password call reports that the network is
    // busy online.
    EXPECT_EQ(service->setPhysBridgePassword(CPhysBridgeInfo(), "old", "new"), CNetwork::RC_BUSY_ONLINE);
    EXPECT_EQ(describe(service), before);
}

TEST_F(NetworkOperations, ListsAddAndRemoveKeepPositionsWithoutGaps)
{
    // The list is used again for several queries. The sizes expected below hold only if a query
    // replaces the earlier contents: two bridges first, then four channels and not six.
    CSTLVector<PA> list;
    ASSERT_TRUE(service->getBridges(list, PA_ROOT));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], bridgeA);
    EXPECT_EQ(list[1], bridgeB);
    ASSERT_TRUE(service->getChannels(list, devices["S"]));
    EXPECT_EQ(list.size(), 4);

    PA out;
    // Bridge A already has subnet 1. The two calls after it try a number above and a number below
    // the range, so a taken subnet and both ends are covered.
    EXPECT_FALSE(service->addBridge(out, E_P21_RBX24E, 1)) << "subnet taken";
    EXPECT_FALSE(service->addBridge(out, E_P21_RBX24E, 703)) << "subnet beyond the last label";
    EXPECT_FALSE(service->addBridge(out, E_P21_RBX24E, -1));

    PA inserted;
    ASSERT_TRUE(service->insertDevice(inserted, E_P38_VT_7000_Q, devices["A3"]));
    service.setLabel(inserted, "I");
    EXPECT_EQ(devicesOf(service, bridgeA), "A1 S I A3 T");
    PA replaced;
    // A replacement takes over the position, so R stands at 1 and the others do not move. The
    // address held under A1 is no longer used from here on.
    ASSERT_TRUE(service->replaceDevice(replaced, E_P34_M30_8, devices["A1"]));
    service.setLabel(replaced, "R");
    EXPECT_EQ(devicesOf(service, bridgeA), "R S I A3 T");
    CCfgDevInfo info;
    ASSERT_TRUE(service->getDevInfo(info, replaced));
    EXPECT_EQ(info.m_devType, E_P34_M30_8);
    // S leaves position 2 and the three devices after it close up, so T goes from 5 back to 4.
    // That is where it began, one insertion and one removal later.
    ASSERT_TRUE(service->removeDevice(devices["S"]));
    EXPECT_EQ(devicesOf(service, bridgeA), "R I A3 T");
    EXPECT_EQ(service.positionOf(devices["T"]), 4);
    // S left its groups with the tree.
    ASSERT_TRUE(service->getGroupMembers(list, group));
    // The groups themselves remain; only their member is gone. They are removed by their own calls
    // at the end of the test.
    EXPECT_EQ(list.size(), 0);
    ASSERT_TRUE(service->getPwrGroupMembers(list, pwrGroup));
    EXPECT_EQ(list.size(), 0);

    // Removing a bridge takes its devices along, so the address kept for T2 must no longer be
    // valid.
    ASSERT_TRUE(service->removeBridge(bridgeB));
    EXPECT_FALSE(service->isAddrValid(devices["T2"]));
    ASSERT_TRUE(service->removeGroup(group));
    ASSERT_TRUE(service->removePwrGroup(pwrGroup));
    EXPECT_FALSE(service->isAddrValid(group));
    EXPECT_FALSE(service->isAddrValid(pwrGroup));
}

TEST_F(NetworkOperations, PropertiesAndGroupsByAddress)
{
    const PA channel = service.channel(devices["T"], 3);
    EXPECT_TRUE(service->setProperty(makePA(channel, I_MUTE_IND), true));
    bool muted = false;
    EXPECT_TRUE(service->getProperty(makePA(channel, I_MUTE_IND), muted));
    EXPECT_TRUE(muted);
    EXPECT_EQ(service.label(group), "G");
    EXPECT_EQ(service.label(pwrGroup), "P");

    // A second output group beside G, to show that a new group gets an address of its own and that
    // its members are kept apart from those of the first.
    PA second;
    ASSERT_TRUE(service->addGroup("Second", second));
    EXPECT_NE(second, group);
    ASSERT_TRUE(service->setGroupMember(second, channel, true));
    CSTLVector<PA> members;
    ASSERT_TRUE(service->getGroupMembers(members, second));
    ASSERT_EQ(members.size(), 1);
    EXPECT_EQ(members[0], channel);
    // The same call adds and removes a member; the last argument chooses which. The group is then
    // empty but still there, as the count of two groups below shows.
    ASSERT_TRUE(service->setGroupMember(second, channel, false));
    ASSERT_TRUE(service->getGroupMembers(members, second));
    EXPECT_EQ(members.size(), 0);

    ASSERT_TRUE(service->removePwrGroupMember(pwrGroup, devices["S"]));
    // The second removal is refused because S has already left, so the result tells whether there
    // was a member to take out.
    EXPECT_FALSE(service->removePwrGroupMember(pwrGroup, devices["S"]));
    CSTLVector<PA> groups;
    ASSERT_TRUE(service->getGroups(groups));
    // Output groups and power groups are listed separately: G and Second here, and P alone in the
    // other list.
    EXPECT_EQ(groups.size(), 2);
    ASSERT_TRUE(service->getPwrGroups(groups));
    EXPECT_EQ(groups.size(), 1);
}

// An enclosing node is looked for above the address given. A node of the kind asked for is not its
// own answer: a device has no enclosing device, whereas a property of a channel leads to that
// channel.
TEST_F(NetworkOperations, EnclosingNodesAreFoundUpwardsOnly)
{
    const PA device = devices["T"];
    const PA channel = service.channel(device, 2);
    struct SCase {
        const char* name;
        // The three searches have the same signature, so a pointer to the member lets one table
        // and one loop cover them.
        bool (CNetwork::*find)(PA&, const PA&);
        PA from;
        PA expected;  // PA_NONE: refused
    };
    const SCase cases[] = {
        {"bridge of a channel", &CNetwork::getContBridge, channel, bridgeA},
        {"bridge of a device", &CNetwork::getContBridge, device, bridgeA},
        {"bridge of a bridge", &CNetwork::getContBridge, bridgeA, PA_NONE},
        {"bridge of a group", &CNetwork::getContBridge, group, PA_NONE},
        {"device of a channel's property", &CNetwork::getContDevice, makePA(channel, I_MUTE_IND), device},
        {"device of a device", &CNetwork::getContDevice, device, PA_NONE},
        {"device of a bridge", &CNetwork::getContDevice, bridgeA, PA_NONE},
        {"channel of a channel's property", &CNetwork::getContChannel, makePA(channel, I_MUTE_IND), channel},
        {"channel of a channel", &CNetwork::getContChannel, channel, PA_NONE},
        {"channel of a device", &CNetwork::getContChannel, device, PA_NONE},
        {"bridge of no node", &CNetwork::getContBridge, withChannel(withDevice(bridgeA, 40), 1), PA_NONE},
    };
    for (const SCase& c : cases) {
        // Reset for each case, so an address found by the case before cannot be taken for this
        // one's result.
        PA found = PA_NONE;
        const bool ok = (service.network.*c.find)(found, c.from);
        // The result must agree with whether the case expects a node at all. The address is
        // compared only after a success, since a refusal promises nothing about the output.
        EXPECT_EQ(ok, c.expected != PA_NONE) << c.name;
        if (ok) {
            EXPECT_EQ(found, c.expected) << c.name;
        }
    }
    // getParent goes up exactly one level and needs no kind: from the channel it gives the device,
    // not the bridge.
    PA parent;
    ASSERT_TRUE(service->getParent(parent, channel));
    EXPECT_EQ(parent, device);
}

// The six copy and move variants, each to the same bridge (target T after source S) and to the
// other one (target T2).
struct SCopyMove {
    const char* name;
    bool (CNetwork::*operation)(PA&, const PA&, const PA&);
    // Tells how the tests choose the target: the bridge itself for the variants that append,
    // otherwise the device T or T2 that is replaced or inserted before.
    bool toBridge;            // the target is a bridge: appended
    // With the target on A, B must stay as it was. The table has no column for that, and the test
    // compares B with its starting order.
    const char* sameBridge;   // A afterwards, the target on A
    const char* otherA;       // A and B afterwards, the target on B
    const char* otherB;
};
// Take replace by move on one bridge: S is at 2 and T at 4. Once S has left, A3 is at 2 and T at
// 3, so the new device belongs at 3 and the order is A1 A3 S. Using the old position 4 would be
// one too far.
const SCopyMove kCopyMoves[] = {
    {"replace by copy", &CNetwork::replaceDeviceByCopy, false, "A1 S A3 S", "A1 S A3 T", "B1 S"},
    {"insert copy", &CNetwork::insertDeviceCopy, false, "A1 S A3 S T", "A1 S A3 T", "B1 S T2"},
    {"add copy", &CNetwork::addDeviceCopy, true, "A1 S A3 T S", "A1 S A3 T", "B1 T2 S"},
    // A moved source before the target leaves a gap that moves the target's place down.
    {"replace by move", &CNetwork::replaceDeviceByMove, false, "A1 A3 S", "A1 A3 T", "B1 S"},
    {"insert move", &CNetwork::insertDeviceMove, false, "A1 A3 S T", "A1 A3 T", "B1 S T2"},
    {"add move", &CNetwork::addDeviceMove, true, "A1 A3 T S", "A1 A3 T", "B1 T2 S"},
};

// A tree of its own per variant (the model knows one tree at a time).
TEST(NetworkCopyMove, CopiesAndMovesPutTheNewDeviceWhereTheVariantSays)
{
    for (const SCopyMove& c : kCopyMoves) {
        for (const bool other : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (other ? " to the other bridge" : " on the same bridge"));
            // Built inside the loop so that it is destroyed before the next round builds its own.
            // Each variant then starts from the same order, whatever the one before did.
            CNetworkTestService fresh;
            const PA a = fresh.addBridge(1);
            const PA b = fresh.addBridge(2);
            std::map<std::string, PA> d;
            for (const char* label : {"A1", "S", "A3", "T"})
                fresh.setLabel(d[label] = fresh.addDevice(a), label);
            for (const char* label : {"B1", "T2"})
                fresh.setLabel(d[label] = fresh.addDevice(b), label);
            // Four possible targets: for the appending variants one of the bridges, for the others
            // T on the source's bridge or T2 on the other one.
            const PA target = c.toBridge ? (other ? b : a) : (other ? d["T2"] : d["T"]);
            PA created;
            ASSERT_TRUE((fresh.network.*c.operation)(created, target, d["S"]));
            // The label goes along with the copy or move. The order strings depend on this, since
            // they tell devices apart by label alone.
            EXPECT_EQ(fresh.label(created), "S");
            if (other) {
                // Both bridges are checked, because a move has to close the gap on A as well as
                // place the device on B, and a copy has to leave A unchanged.
                EXPECT_EQ(devicesOf(fresh, a), c.otherA);
                EXPECT_EQ(devicesOf(fresh, b), c.otherB);
            } else {
                EXPECT_EQ(devicesOf(fresh, a), c.sameBridge);
                EXPECT_EQ(devicesOf(fresh, b), "B1 T2");
            }
        }
    }
}

// Fails or throws in the creation of the next device, once; every other creation goes through
// the amplifier classes as the service installs them.
class CFailingCreation {
public:
    // The creator installed here keeps a pointer to this object, so no P1 device may be created
    // through the network once the object is gone.
    explicit CFailingCreation(CNetwork& network) : m_spare(nullptr, nullptr)
    {
        // The spare factory gets its own amplifier classes. If the creator called the network's
        // factory instead, it would end up in itself again and never return.
        installAmplifierNodeClasses(m_spare);
        // Only the creator for P1 nodes is replaced. That is enough for the fixture's tree, whose
        // devices are all of that kind.
        network.getDeviceFactory()->setDeviceCreator(CDeviceFactory::E_NODE_P1,
                                                     [this](const CDeviceTypeInfo& type, int number) -> IDevice* {
                                                         // Reading and clearing happen in one step, so a
                                                         // failure is used up by the first creation after it
                                                         // was armed. A device that has to be created again
                                                         // to undo the operation then succeeds.
                                                         const EFailure failure = m_next.exchange(NONE);
                                                         if (failure == THROW)
                                                             throw std::runtime_error("creation failed");
                                                         // A null pointer is how a creator reports that it
                                                         // made no device, as opposed to the exception above.
                                                         // The two take different ways back through the
                                                         // operation.
                                                         if (failure == REFUSE)
                                                             return nullptr;
                                                         return m_spare.createDevice(type.m_devType, number);
                                                     });
    }
    enum EFailure { NONE, REFUSE, THROW };
    // Call this directly before the operation under test, since the next P1 creation of any origin
    // uses the failure up.
    void failNext(EFailure failure) { m_next = failure; }

private:
    CDeviceFactory m_spare;
    std::atomic<EFailure> m_next{NONE};
};

// Six variants, two target bridges and two kinds of failure make 24 rounds on one tree. Each round
// must restore it fully, because the next one starts from what it leaves.
TEST_F(NetworkOperations, AFailedCopyOrMoveLeavesSourceAndTargetAsTheyWere)
{
    // Created after the fixture's devices, so those were made by the service's own creator.
    CFailingCreation creation(service.network);
    // Taken once and compared in every round, so small differences cannot add up unnoticed from
    // one round to the next.
    const std::string before = describe(service);
    for (const SCopyMove& c : kCopyMoves) {
        for (const bool other : {false, true}) {
            for (const auto failure : {CFailingCreation::REFUSE, CFailingCreation::THROW}) {
                SCOPED_TRACE(std::string(c.name) + (other ? " to the other bridge" : " on the same bridge") +
                             (failure == CFailingCreation::THROW ? ", creation throws" : ", creation refused"));
                const PA target = c.toBridge ? (other ? bridgeB : bridgeA) : (other ? devices["T2"] : devices["T"]);
                PA created = PA_NONE;
                creation.failNext(failure);
                if (failure == CFailingCreation::THROW) {
                    EXPECT_THROW((service.network.*c.operation)(created, target, devices["S"]), std::runtime_error);
                    // The exception released every lock on its way out.
                    auto locked = std::async(std::launch::async, [&] {
                        // Tried from a second thread, because a lock that its owner may take again
                        // would not be missed on this one.
                        service->lockAll();
                        service->unlockAll();
                    });
                    EXPECT_EQ(locked.wait_for(std::chrono::seconds(5)), std::future_status::ready);
                } else {
                    EXPECT_FALSE((service.network.*c.operation)(created, target, devices["S"]));
                }
                // Devices that were put back have new addresses, so the test compares by
                // position; the group memberships came back with them.
                EXPECT_EQ(describe(service), before);
                // The next round needs live addresses, so the map is filled again by label from
                // both bridges: the source is on A and a replaced target may be on B. This works
                // because the six labels differ from each other.
                CSTLVector<PA> list;
                service->getDevices(list, bridgeA);
                for (int32_t i = 0; i < list.size(); ++i)
                    devices[service.label(list[i])] = list[i];
                service->getDevices(list, bridgeB);
                for (int32_t i = 0; i < list.size(); ++i)
                    devices[service.label(list[i])] = list[i];
            }
        }
    }
}

// Room is needed for inserting and appending but not for replacing. The source is on the other
// bridge, so moving it away frees no place on the full one.
TEST_F(NetworkOperations, InsertIntoAFullBridgeFailsBeforeAnythingIsRemoved)
{
    // Adds devices until the bridge refuses one. B starts with two, so 58 succeed and the next is
    // turned down, which ends the loop at the 60 checked below.
    while (true) {
        PA out;
        if (!service->addDevice(out, E_P1_M70_4, bridgeB))
            break;
    }
    CSTLVector<PA> list;
    service->getDevices(list, bridgeB);
    EXPECT_EQ(list.size(), 60);
    // Taken with the bridge already full, so the comparison shows that the refused calls left S on
    // A and did not take it out first.
    const std::string before = describe(service);
    PA created;
    EXPECT_FALSE(service->insertDeviceMove(created, devices["T2"], devices["S"]));
    EXPECT_FALSE(service->insertDeviceCopy(created, devices["T2"], devices["S"]));
    EXPECT_FALSE(service->addDeviceMove(created, bridgeB, devices["S"]));
    EXPECT_EQ(describe(service), before);
    // Replacing needs no room.
    EXPECT_TRUE(service->replaceDeviceByMove(created, devices["T2"], devices["S"]));
}

} // namespace
