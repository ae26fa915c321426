// The bridge control module on a bridge node of a real tree: asynchronous updates of the subnet
// control in the second online state, replies that confirm them or let the node's properties
// win again, and the synchronous upload and download.
#include "VorUzu/comm/BridgeCtrl.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

namespace {

using cmdtest::Bytes;
using cmdtest::CScriptedSender;
using codectest::be32;
using codectest::cat;
using cmdtest::deliver;
using cmdtest::noReply;

// A plain copy of the values the tests compare, so that an expectation can be written in braces:
// all-mute, mute, solo, counter.
struct SSwitches {
    bool allMute;
    bool mute;
    bool soloActive;
    uint32_t counter;
};

SSwitches switchesOf(const CSubnetCtrl& ctrl)
{
    return {ctrl.getSubnetAllMute(), ctrl.getSubnetMute(), ctrl.getSoloActive(), ctrl.getCounter()};
}

// EXPECT_EQ needs this operator. It includes the counter, so equal switches with another count are
// a mismatch.
bool operator==(const SSwitches& a, const SSwitches& b)
{
    return a.allMute == b.allMute && a.mute == b.mute && a.soloActive == b.soloActive && a.counter == b.counter;
}

// GoogleTest finds this function by its name and the argument's namespace, and prints the fields
// in a failure message instead of raw bytes.
void PrintTo(const SSwitches& s, std::ostream* os)
{
    *os << "{all " << s.allMute << ", mute " << s.mute << ", solo " << s.soloActive << ", counter " << s.counter << "}";
}

// The bridge's answer: its switches and counter.
CScriptedSender::Reply ctrlAnswer(const SSwitches& s)
{
    // The switches are captured by value because the reply runs later, when the braced argument it
    // was made from is gone.
    return [s](IComMsg& sent) {
        CSubnetCtrlMsg reply;
        reply.setReplyValue(0);
        reply.getSubnetCtrl().setSubnetAllMute(s.allMute);
        reply.getSubnetCtrl().setSubnetMute(s.mute);
        reply.getSubnetCtrl().setSoloActive(s.soloActive);
        reply.getSubnetCtrl().setCounter(s.counter);
        return deliver(sent, reply);
    };
}

// Request payload: request value, then the switches (version 1, all-mute, mute, solo, counter).
Bytes ctrlRequest(int32_t request, const SSwitches& s)
{
    // The order and widths are fixed: two 32-bit values, three single bytes and the 32-bit
    // counter, 15 bytes in all.
    return cat({be32(static_cast<uint32_t>(request)), be32(1), Bytes{s.allMute, s.mute, s.soloActive},
                be32(s.counter)});
}

// Makes setState callable from the tests, so they can pick a state without a session.
class CTestBridgeCtrl : public CBridgeCtrl {
public:
    using CBridgeCtrl::CBridgeCtrl;
    using CBridgeCtrl::setState;
};

class BridgeCtrl : public cmdtest::TreeFixture {
protected:
    // Brings the module online in the state by an upload of the bridge's switches.
    void online(int32_t state, const SSwitches& bridgeReports)
    {
        // The sender lasts for this one upload. Later messages are taken from the module directly
        // or go through a sender of the test's own.
        CScriptedSender sender;
        sender.then(ctrlAnswer(bridgeReports));
        ASSERT_TRUE(ctrl.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, state));
    }

    // Has to be declared before ctrl, whose initializer uses it; members are initialized in the
    // order of their declaration.
    tagPROP_ADDR_BF bridge = addBridge(1);
    CTestBridgeCtrl ctrl{bridgeAt(bridge)};
};

TEST_F(BridgeCtrl, UploadReadsTheBridgeIntoTheNode)
{
    CScriptedSender sender;
    sender.then(ctrlAnswer({true, true, false, 9}));
    EXPECT_TRUE(ctrl.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(ctrl.getState(), ICmdGenModule::STATE_ONLINE);
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(sender.sent[0].msgId, CSubnetCtrlMsg::MSG_ID);
    // Nothing has been read yet, so the request carries all switches off and a counter of 0.
    EXPECT_EQ(sender.sent[0].payload, ctrlRequest(CBridgeCtrl::REQUEST_READ, {false, false, false, 0}));
    EXPECT_EQ(switchesOf(ctrl.getConfirmed()), (SSwitches{true, true, false, 9}));
    // An upload sets the desired side as well as the confirmed one, counter included, so the
    // module has no update of its own to send afterwards.
    EXPECT_EQ(switchesOf(ctrl.getDesired()), (SSwitches{true, true, false, 9}));
    EXPECT_TRUE(boolAt(bridge, I_SUBNET_MUTE_IND));
    EXPECT_TRUE(boolAt(bridge, I_SUBNET_MUTE_ALL));

    sender.then(noReply());
    // The module was online from the first upload, so the idle state below shows that a failed
    // read takes it offline and not merely that it fails to advance.
    EXPECT_FALSE(ctrl.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_EQ(ctrl.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_TRUE(boolAt(bridge, I_SUBNET_MUTE_IND)) << "a failed read leaves the node alone";
}

TEST_F(BridgeCtrl, UpdatesGoOutOnlyInTheSecondOnlineState)
{
    online(ICmdGenModule::STATE_ONLINE, {false, false, false, 3});
    set(bridge, I_SUBNET_MUTE_IND, true);
    EXPECT_EQ(ctrl.hasMessage(), 0u) << "first online state";

    // The change made in the first online state was held back, not lost: the state change alone is
    // enough to bring the update out.
    ctrl.setState(ICmdGenModule::STATE_ONLINE_SYNC);
    ASSERT_NE(ctrl.hasMessage(), 0u);
    const auto payload = codectest::encodePayload(ctrl.getMessage(), IComMsg::PAYLOAD_REQUEST);
    ASSERT_TRUE(payload);
    // The update carries the node's switches together with the last counter read from the bridge,
    // here 3.
    EXPECT_EQ(*payload, ctrlRequest(CBridgeCtrl::REQUEST_UPDATE, {false, true, false, 3}));
}

// Each case uploads counter 3 with all switches off, turns the node's mute on and feeds one reply
// to the prepared update. Agreement takes a reply with the node's own switches.
TEST_F(BridgeCtrl, RepliesConfirmOrLetTheNodeWinAgain)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
        // What the module must hold as the bridge's state afterwards; without a reply it stays at
        // the uploaded values, counter 3.
        SSwitches confirmed;
        // True wherever the node still differs from the confirmed switches. A counter that rose
        // from 3 to 4 is not enough if the mute came back off.
        bool resent;
    } cases[] = {
        // The bridge counted our update alone.
        {"our change", ctrlAnswer({false, true, false, 4}), {false, true, false, 4}, false},
        // Someone else switched all-mute on meanwhile; the node's properties are sent again.
        {"another change too", ctrlAnswer({true, true, false, 6}), {true, true, false, 6}, true},
        {"the bridge kept its old switches", ctrlAnswer({false, false, false, 4}), {false, false, false, 4}, true},
        {"session failed", noReply(), {false, false, false, 3}, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(bridge, I_SUBNET_MUTE_IND, false);
        set(bridge, I_SUBNET_MUTE_ALL, false);
        // A new module per case, built after the node's switches are cleared, so nothing confirmed
        // in one case reaches the next.
        CTestBridgeCtrl module(bridgeAt(bridge));
        CScriptedSender sender;
        sender.then(ctrlAnswer({false, false, false, 3}));
        ASSERT_TRUE(module.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));

        set(bridge, I_SUBNET_MUTE_IND, true);
        // The reply is given to the update the module has prepared, so the mute must be set on the
        // node before this line.
        ASSERT_TRUE(cmdtest::answerPrepared(module, c.reply));
        EXPECT_EQ(switchesOf(module.getConfirmed()), c.confirmed);
        EXPECT_EQ(module.hasMessage() != 0, c.resent);
        if (c.resent) {
            // The repeated update is built from the node, so it asks for all-mute off even in the
            // case where the bridge has just reported it on.
            EXPECT_TRUE(module.getMessage().getSubnetCtrl().getSubnetMute()) << "the node's subnet mute wins";
            EXPECT_FALSE(module.getMessage().getSubnetCtrl().getSubnetAllMute());
        }
        EXPECT_TRUE(boolAt(bridge, I_SUBNET_MUTE_IND)) << "replies never write the node";
        EXPECT_FALSE(boolAt(bridge, I_SUBNET_MUTE_ALL));
    }
}

TEST_F(BridgeCtrl, ReplyInTheFirstOnlineStateOnlyConfirms)
{
    online(ICmdGenModule::STATE_ONLINE_SYNC, {false, false, false, 1});
    set(bridge, I_SUBNET_MUTE_ALL, true);
    // Taking the message puts the update under way. The state is lowered after that, so the reply
    // meets a module that no longer sends updates.
    ASSERT_NE(ctrl.takeMessage(), nullptr);
    ctrl.setState(ICmdGenModule::STATE_ONLINE);
    // The scripted answer is called directly on the module's message, with no sender between, and
    // handleReply then evaluates it.
    ASSERT_TRUE(ctrlAnswer({true, false, false, 2})(ctrl.getMessage()));
    ctrl.handleReply(false);
    EXPECT_EQ(switchesOf(ctrl.getConfirmed()), (SSwitches{true, false, false, 2}));
    // The confirmed counter moves to 2 while the desired one stays at 1; the desired all-mute is
    // on because the node was changed, not because of the reply.
    EXPECT_EQ(switchesOf(ctrl.getDesired()), (SSwitches{true, false, false, 1})) << "desired as read from the node";
}

TEST_F(BridgeCtrl, ReplyToAnotherRequestIsIgnored)
{
    online(ICmdGenModule::STATE_ONLINE_SYNC, {false, false, false, 1});
    set(bridge, I_SUBNET_MUTE_IND, true);
    ASSERT_NE(ctrl.takeMessage(), nullptr);
    // A synchronous download took the message over meanwhile.
    ctrl.getMessage().setRequestValue(CBridgeCtrl::REQUEST_DOWNLOAD);
    // Differs from the uploaded state in each switch and in the counter, so taking over even one
    // value would show below.
    ASSERT_TRUE(ctrlAnswer({true, true, true, 7})(ctrl.getMessage()));
    ctrl.handleReply(false);
    // The ignored reply must still end the exchange, or the module would stay busy with no answer
    // to come.
    EXPECT_FALSE(ctrl.isBusy());
    EXPECT_EQ(switchesOf(ctrl.getConfirmed()), (SSwitches{false, false, false, 1}));
}

TEST_F(BridgeCtrl, DownloadSendsUnlessOnlineAndEqual)
{
    const struct
    {
        const char* name;
        // The state the module starts in, set directly without an upload, so no counter has been
        // read from a bridge.
        int32_t from;
        bool changeNode;
        // From idle the download goes out even when nothing differs. Once online, it takes a
        // difference between the node and the confirmed switches.
        bool sends;
    } cases[] = {
        {"first download after connecting", ICmdGenModule::STATE_IDLE, false, true},
        {"online and equal", ICmdGenModule::STATE_ONLINE, false, false},
        {"online sync and equal", ICmdGenModule::STATE_ONLINE_SYNC, false, false},
        {"online and different", ICmdGenModule::STATE_ONLINE, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        set(bridge, I_SUBNET_MUTE_IND, false);
        set(bridge, I_SUBNET_MUTE_ALL, false);
        CTestBridgeCtrl module(bridgeAt(bridge));
        module.setState(c.from);
        // Changed after the module is built and put in its state, so that the node differs from
        // what the module holds as confirmed.
        if (c.changeNode)
            set(bridge, I_SUBNET_MUTE_ALL, true);
        CScriptedSender sender;
        // A reply is scripted just for the cases that send; the count of sent messages below
        // checks the others.
        if (c.sends)
            sender.then(ctrlAnswer({c.changeNode, false, false, 12}));
        // With nothing to send the download still succeeds and moves to the requested state.
        EXPECT_TRUE(module.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
        EXPECT_EQ(module.getState(), ICmdGenModule::STATE_ONLINE_SYNC);
        // Fatal, because the checks below read the first sent message.
        ASSERT_EQ(sender.sent.size(), c.sends ? 1u : 0u);
        if (c.sends) {
            // The counter is still 0 as none was read before; the answer's 12 then becomes both
            // the confirmed and the desired one.
            EXPECT_EQ(sender.sent[0].payload, ctrlRequest(CBridgeCtrl::REQUEST_DOWNLOAD, {c.changeNode, false, false, 0}));
            EXPECT_EQ(switchesOf(module.getConfirmed()), (SSwitches{c.changeNode, false, false, 12}));
            EXPECT_EQ(switchesOf(module.getDesired()), (SSwitches{c.changeNode, false, false, 12}));
        }
        EXPECT_EQ(module.hasMessage(), 0u) << "in agreement afterwards";
    }
}

TEST_F(BridgeCtrl, FailuresFallBackToIdle)
{
    CScriptedSender sender;
    sender.then(noReply());
    EXPECT_FALSE(ctrl.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(ctrl.getState(), ICmdGenModule::STATE_IDLE);

    // Puts the module online again, so the second failure has a state to fall back from.
    ctrl.setState(ICmdGenModule::STATE_ONLINE);
    // Direction 3 is rejected: execute returns false and the module goes idle, although no further
    // reply is scripted.
    EXPECT_FALSE(ctrl.execute(sender, 3, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(ctrl.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_TRUE(sender.done());
}

TEST_F(BridgeCtrl, SoloAnywhereReachesTheThirdSwitch)
{
    online(ICmdGenModule::STATE_ONLINE_SYNC, {false, false, false, 0});
    // The device hangs below the bridge, so a solo on one of its channels has to travel up the
    // tree to reach the bridge node.
    const tagPROP_ADDR_BF device = addDevice(bridge, cmdtest::TYPE_4CH);
    set(channel(device, 2), I_SOLO_IND, true);
    // Checked before the message, so a failure tells whether the tree or the module dropped the
    // solo.
    ASSERT_TRUE(boolAt(bridge, I_SOLO_ACTIVE));
    ASSERT_NE(ctrl.hasMessage(), 0u);
    EXPECT_TRUE(ctrl.getMessage().getSubnetCtrl().getSoloActive());
}

} // namespace
