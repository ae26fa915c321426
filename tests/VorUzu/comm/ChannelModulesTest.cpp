// The mute and solo modules on amplifier nodes of a real tree: the frames they prepare when the
// model differs from the confirmed state, replies that confirm or leave the state, the
// synchronous download and its in-step shortcut, and the uploads.
#include "VorUzu/comm/Mute.h"
#include "VorUzu/comm/Solo.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using cmdtest::ampAnswer;
using cmdtest::Bytes;
using cmdtest::CScriptedSender;
using cmdtest::answerPrepared;
using cmdtest::memoryFrame;
using cmdtest::noReply;
using cmdtest::requestFrame;
using cmdtest::sentCommand;
using cmdtest::statusFrame;

// Serial that build() binds both modules to. The tests compare it with the target of the frames,
// so it has to differ from 0, which stands for a device without an amplifier.
constexpr uint32_t kModuleAmpSerial = 0x00ABCDEF;

// The modules with their state open to the tests, which put them online without a send.
class CTestMute : public CMute {
public:
    using CMute::CMute;
    using CMute::setState;
};
class CTestSolo : public CSolo {
public:
    using CSolo::CSolo;
    using CSolo::setState;
};

// The selector depends on the mask width: eight channels take SELECTOR_P34, and the two- and
// four-channel types share SELECTOR_P1 because their masks are both four bits wide.
int32_t selectorOf(int type)
{
    return type == cmdtest::TYPE_8CH ? CCmdModuleChannels::SELECTOR_P34 : CCmdModuleChannels::SELECTOR_P1;
}

// Copies the confirmed states into a vector so that one EXPECT_EQ checks the values and the number
// of channels together. Index 0 is channel 1.
std::vector<bool> flags(const CCmdModuleChannels::CActual& actual)
{
    return std::vector<bool>(actual.begin(), actual.end());
}

// Googletest makes a new fixture for each TEST_F, so tests share no tree. Inside a test, build()
// may run many times: each call adds another device under the same bridge and replaces both
// modules, so no confirmed mask is carried from one table row to the next. The members device,
// mute and solo refer to the latest build.
class ChannelModules : public cmdtest::TreeFixture {
protected:
    // A device of the type with its mute and solo modules, in the given state.
    void build(int type, int32_t state = ICmdGenModule::STATE_ONLINE)
    {
        // The device has to exist before the modules, which are constructed with its node and take
        // their channel count from it.
        device = addDevice(bridge, type);
        IDevice& node = deviceAt(device);
        const auto count = static_cast<int32_t>(node.getChannelCount());
        mute = std::make_unique<CTestMute>(node, selectorOf(type), count, number, 0, 1);
        solo = std::make_unique<CTestSolo>(node, selectorOf(type), count, number);
        // The state is set directly, so a module can be online although nothing was sent. A new
        // module has all channels off as its confirmed state, which matches the untouched model of
        // a new device.
        mute->setState(state);
        solo->setState(state);
    }
    // The two pointers lead to unrelated derived classes, so the conditional operator finds no
    // common type by itself. Casting one side to the base lets the other side convert, and the
    // result stays a reference to the module itself.
    CCmdModuleChannels& module(bool isMute) { return isMute ? static_cast<CCmdModuleChannels&>(*mute) : *solo; }
    // Reads the first command of the current message, so a message must have been prepared: the
    // callers go through hasMessage() or takeMessage() first. It changes nothing and can be called
    // again after a later preparation to see the new mask.
    Bytes preparedFrame(CCmdModuleChannels& m) { return requestFrame(m.getMessage().getCommands().front()); }

    // The modules follow this member instead of a value fixed at construction: tests set it to 0
    // after build() and expect the modules to act as unbound at once. It is declared before the
    // modules and is therefore destroyed after them.
    uint32_t number = kModuleAmpSerial;
    tagPROP_ADDR_BF bridge = addBridge(1);
    tagPROP_ADDR_BF device = PA_NONE;
    std::unique_ptr<CTestMute> mute;
    std::unique_ptr<CTestSolo> solo;
};

TEST_F(ChannelModules, ModelChangePreparesTheMaskAndAnAcceptedReplyConfirmsIt)
{
    const struct
    {
        const char* name;
        int type;
        bool isMute;
        uint32_t channel;
        // The last byte is the mask, with channel n in bit n-1. Mute sets the bit: channel 3 gives
        // 0x04. Solo is inverted within the mask width: channel 2 of four gives 0x0F without 0x02,
        // so 0x0D, and channel 8 of eight gives 0xFF without 0x80, so 0x7F.
        Bytes frame;
        // Holds one entry for each real channel, not for each mask bit. A two-channel device sends
        // a four-bit mask, 0x0E for solo 1 with the padding bits set as not soloed, yet confirms
        // just two entries.
        std::vector<bool> confirmed;
    } cases[] = {
        {"mute channel 3 of four", cmdtest::TYPE_4CH, true, 3, {0x83, 0x4C, 0xA6, 0x04}, {0, 0, 1, 0}},
        {"solo channel 2 of four (inverted mask)", cmdtest::TYPE_4CH, false, 2, {0x83, 0x4C, 0x96, 0x0D}, {0, 1, 0, 0}},
        {"solo channel 8 of eight", cmdtest::TYPE_8CH, false, 8, {0x83, 0x4C, 0x55, 0x7F},
         {0, 0, 0, 0, 0, 0, 0, 1}},
        {"mute channel 5 of eight", cmdtest::TYPE_8CH, true, 5, {0x83, 0x4C, 0x65, 0x10}, {0, 0, 0, 0, 1, 0, 0, 0}},
        {"two channels padded to four: solo 1", cmdtest::TYPE_2CH, false, 1, {0x83, 0x4C, 0x96, 0x0E}, {1, 0}},
        {"two channels padded to four: mute 2", cmdtest::TYPE_2CH, true, 2, {0x83, 0x4C, 0xA6, 0x02}, {0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.type);
        CCmdModuleChannels& m = module(c.isMute);
        EXPECT_EQ(m.hasMessage(), 0u) << "in step at the start";

        set(channel(device, c.channel), c.isMute ? I_MUTE_IND : I_SOLO_IND, true);
        // An ASSERT, because the lines below read the front command and need a prepared message.
        ASSERT_NE(m.hasMessage(), 0u);
        EXPECT_EQ(preparedFrame(m), c.frame);
        const CP1NLDevCmd& prepared = m.getMessage().getCommands().front();
        EXPECT_EQ(prepared.getKind(), CP1NLDevCmd::KIND_FRAME);
        EXPECT_EQ(prepared.getFrame().getTarget(), kModuleAmpSerial);

        // The accepted status is what moves the sent mask into the confirmed state. From then on
        // model and confirmed state agree, and the module has nothing left to send.
        ASSERT_TRUE(answerPrepared(m, ampAnswer(statusFrame(0))));
        EXPECT_EQ(flags(m.getActual()), c.confirmed);
        EXPECT_TRUE(m.isInStep());
        EXPECT_EQ(m.hasMessage(), 0u) << "confirmed: nothing more to send";
    }
}

TEST_F(ChannelModules, OnlyAnAcceptedCommandIsConfirmed)
{
    const struct
    {
        const char* name;
        // A reply is a callable that fills in the answer of a message. The same object can be
        // handed to answerPrepared(), scripted into a sender or called directly on getMessage().
        CScriptedSender::Reply reply;
        bool confirmed;
    } cases[] = {
        {"status 0", ampAnswer(statusFrame(0)), true},
        {"a frame without status counts as status 0", ampAnswer({0x83, 0x4C, 0xA6, 0x04}), true},
        {"amplifier status 7", ampAnswer(statusFrame(7)), false},
        {"bridge result not 0", ampAnswer(statusFrame(0), 1), false},
        {"no answer frame (status 15)", ampAnswer({}), false},
        {"status frame cut before its status", ampAnswer({0x83, 0x4C, 'V'}), false},
        {"session failed", noReply(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(cmdtest::TYPE_4CH);
        set(channel(device, 3), I_MUTE_IND, true);
        // The returned number is kept because a later preparation has to report a higher one. That
        // is how the test tells a newly prepared message from the old one still being reported.
        const uint32_t first = mute->hasMessage();
        ASSERT_NE(first, 0u);
        ASSERT_TRUE(answerPrepared(*mute, c.reply));
        EXPECT_FALSE(mute->isBusy());
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // commas inside the braces. The same is needed wherever a braced vector stands in an
        // EXPECT_EQ.
        EXPECT_EQ(flags(mute->getActual()), (c.confirmed ? std::vector<bool>{0, 0, 1, 0} : std::vector<bool>(4, false)));
        if (c.confirmed) {
            EXPECT_EQ(mute->hasMessage(), 0u);
        } else {
            // A refused or lost command leaves the confirmed state as it was, so the model still
            // differs and the next poll prepares the mask again. No separate retry is requested.
            EXPECT_GT(mute->hasMessage(), first) << "the same command is prepared again";
            EXPECT_EQ(preparedFrame(*mute), (Bytes{0x83, 0x4C, 0xA6, 0x04}));
        }
    }
}

TEST_F(ChannelModules, NothingIsPreparedOfflineUnboundOrInFlight)
{
    // Starts idle with a pending change, so each zero below has its own cause: first the state,
    // then the missing serial, then the message in flight.
    build(cmdtest::TYPE_4CH, ICmdGenModule::STATE_IDLE);
    set(channel(device, 1), I_MUTE_IND, true);
    EXPECT_EQ(mute->hasMessage(), 0u) << "idle";

    mute->setState(ICmdGenModule::STATE_ONLINE_SYNC);
    number = 0;
    EXPECT_EQ(mute->hasMessage(), 0u) << "not bound to an amplifier";

    number = kModuleAmpSerial;
    // The last hasMessage() call returned 0, so takeMessage() has to prepare the frame itself. It
    // also marks the module busy, which holds back further messages until handleReply().
    ASSERT_NE(mute->takeMessage(), nullptr);
    set(channel(device, 2), I_MUTE_IND, true);
    EXPECT_EQ(mute->hasMessage(), 0u) << "a message in flight";

    // The amplifier confirms the mask that was sent (channel 1 only); channel 2 follows.
    mute->getMessage().getCommands().front().setResult(0);
    // Fills the answer into the message that was taken. Channel 2 has been muted in the model
    // since then, but the sent mask was 0x01, and that mask is what the answer may confirm.
    ASSERT_TRUE(ampAnswer(statusFrame(0))(mute->getMessage()));
    mute->handleReply(false);
    EXPECT_EQ(flags(mute->getActual()), (std::vector<bool>{1, 0, 0, 0}));
    ASSERT_NE(mute->hasMessage(), 0u);
    // The mask carries all channels, not just the change: channel 1 (0x01) and channel 2 (0x02)
    // together give 0x03. Sending 0x02 alone would unmute channel 1 again.
    EXPECT_EQ(preparedFrame(*mute), (Bytes{0x83, 0x4C, 0xA6, 0x03}));
}

TEST_F(ChannelModules, ReplyAfterLeavingTheOnlineStatesConfirmsNothing)
{
    build(cmdtest::TYPE_4CH);
    set(channel(device, 2), I_SOLO_IND, true);
    ASSERT_NE(solo->takeMessage(), nullptr);
    // The reset comes while the message is still out. The late answer is an accepted one, so the
    // test shows that the state at the time of handling decides whether it counts. The busy mark
    // must be released all the same, since a busy module prepares nothing.
    solo->reset();
    ASSERT_TRUE(ampAnswer(statusFrame(0))(solo->getMessage()));
    solo->handleReply(false);
    EXPECT_FALSE(solo->isBusy());
    EXPECT_EQ(flags(solo->getActual()), std::vector<bool>(4, false));
}

TEST_F(ChannelModules, ClearedSoloStateIsSentAgain)
{
    build(cmdtest::TYPE_4CH);
    set(channel(device, 4), I_SOLO_IND, true);
    ASSERT_TRUE(answerPrepared(*solo, ampAnswer(statusFrame(0))));
    ASSERT_EQ(solo->hasMessage(), 0u);

    // Forgets the confirmed solo but leaves the model alone. Channel 4 is still soloed there, so
    // the module is out of step and prepares 0x0F without 0x08, which is 0x07.
    solo->clearActual();
    EXPECT_EQ(flags(solo->getActual()), std::vector<bool>(4, false));
    ASSERT_NE(solo->hasMessage(), 0u);
    EXPECT_EQ(preparedFrame(*solo), (Bytes{0x83, 0x4C, 0x96, 0x07}));
}

TEST_F(ChannelModules, DownloadTakesTheStateOnlyWhenTheAmplifierAccepted)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
        bool succeeds;
    } cases[] = {
        {"accepted", ampAnswer(statusFrame(0)), true},
        {"amplifier refused", ampAnswer(statusFrame(2)), false},
        {"bridge could not deliver", ampAnswer({}, 3), false},
        {"session failed", noReply(), false},
    };
    for (bool isMute : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(isMute ? "mute: " : "solo: ") + c.name);
            // Built idle on purpose: hasMessage() prepares nothing in this state, while a download
            // sends the mask at once. A failed download leaves the module idle, and a successful
            // one moves it to the requested state.
            build(cmdtest::TYPE_4CH, ICmdGenModule::STATE_IDLE);
            set(channel(device, 2), isMute ? I_MUTE_IND : I_SOLO_IND, true);
            CScriptedSender sender;
            sender.then(c.reply);
            CCmdModuleChannels& m = module(isMute);
            EXPECT_EQ(m.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC), c.succeeds);
            EXPECT_EQ(m.getState(), c.succeeds ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_IDLE);
            // Exactly one frame goes out for each download, whether or not it succeeds, so a
            // failure is not repeated within execute(). The ASSERT also guards the sent[0]
            // accesses below.
            ASSERT_EQ(sender.sent.size(), 1u);
            EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])),
                      isMute ? (Bytes{0x83, 0x4C, 0xA6, 0x02}) : (Bytes{0x83, 0x4C, 0x96, 0x0D}));
            EXPECT_EQ(sentCommand(sender.sent[0]).getFrame().getTarget(), kModuleAmpSerial);
            EXPECT_EQ(flags(m.getActual()), (c.succeeds ? std::vector<bool>{0, 1, 0, 0} : std::vector<bool>(4, false)))
                << "only a mask the amplifier accepted is confirmed";
        }
    }
}

TEST_F(ChannelModules, AChangeBackAfterADownloadIsSent)
{
    // The amplifier keeps the downloaded mask: taking the model back to the old confirmed state
    // must send that state, not look in step.
    const struct
    {
        const char* name;
        int type;
        bool isMute;
        uint32_t channel;
        Bytes downloaded;
        Bytes changedBack;
    } cases[] = {
        {"solo channel 8 of eight", cmdtest::TYPE_8CH, false, 8, {0x83, 0x4C, 0x55, 0x7F}, {0x83, 0x4C, 0x55, 0xFF}},
        {"mute channel 2 of four", cmdtest::TYPE_4CH, true, 2, {0x83, 0x4C, 0xA6, 0x02}, {0x83, 0x4C, 0xA6, 0x00}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        build(c.type, ICmdGenModule::STATE_IDLE);
        CCmdModuleChannels& m = module(c.isMute);
        const int index = c.isMute ? I_MUTE_IND : I_SOLO_IND;
        set(channel(device, c.channel), index, true);
        CScriptedSender sender;
        sender.then(ampAnswer(statusFrame(0)));
        ASSERT_TRUE(m.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
        ASSERT_EQ(sender.sent.size(), 1u);
        EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])), c.downloaded);
        // Checked next to hasMessage() because a module that is not online also reports 0. The
        // pair shows that the download both confirmed the mask and left nothing pending.
        EXPECT_TRUE(m.isInStep());
        EXPECT_EQ(m.hasMessage(), 0u) << "the downloaded mask is confirmed";

        set(channel(device, c.channel), index, false);
        // The model is back at the all-off state the module was constructed with. The change is
        // noticed because the download replaced that state: solo 8 goes from 0x7F to 0xFF, mute 2
        // from 0x02 to 0x00.
        ASSERT_NE(m.hasMessage(), 0u);
        EXPECT_EQ(preparedFrame(m), c.changedBack);
    }
}

TEST_F(ChannelModules, AnAnswerInFlightDuringADownloadDoesNotReplaceTheDownloadedMask)
{
    // The executer sends the download after the earlier command's session ended, so the earlier
    // answer, handled later, is older than what the amplifier now holds.
    build(cmdtest::TYPE_8CH);
    set(channel(device, 1), I_MUTE_IND, true);
    // Takes the message with mask 0x01. Its answer is filled in below but not handled until after
    // the download, so two accepted masks exist at the same time.
    ASSERT_NE(mute->takeMessage(), nullptr);
    mute->getMessage().getCommands().front().setResult(0);
    ASSERT_TRUE(ampAnswer(statusFrame(0))(mute->getMessage()));

    set(channel(device, 8), I_MUTE_IND, true);
    CScriptedSender sender;
    sender.then(ampAnswer(statusFrame(0)));
    // The download goes ahead although the module is still busy with the earlier message. It sends
    // channels 1 and 8 as 0x01 plus 0x80, which is 0x81, and confirms that mask.
    ASSERT_TRUE(mute->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    ASSERT_EQ(sender.sent.size(), 1u);
    EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])), (Bytes{0x83, 0x4C, 0x65, 0x81}));

    // Handling the old answer ends the busy state but must not bring back its mask 0x01. If it
    // did, channel 8 would count as unconfirmed and the module would prepare 0x81 once more.
    mute->handleReply(false);
    EXPECT_FALSE(mute->isBusy());
    EXPECT_EQ(flags(mute->getActual()), (std::vector<bool>{1, 0, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(mute->hasMessage(), 0u);

    // The next answer is current again.
    set(channel(device, 8), I_MUTE_IND, false);
    // The older answer is ignored once, not for good. This message was prepared after the
    // download, so its mask 0x01 is confirmed as usual and channel 8 goes off.
    ASSERT_TRUE(answerPrepared(*mute, ampAnswer(statusFrame(0))));
    EXPECT_EQ(flags(mute->getActual()), (std::vector<bool>{1, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(ChannelModules, APreparedFrameGoesOutWithTheMaskOfItsTurnNotAnOlderOne)
{
    // A frame prepared while the executer is busy waits for its turn; meanwhile the model
    // changes, or a download carries the newer mask. Sending the mask of the preparation then
    // would undo the newer one on the amplifier, after the download reported it done.
    for (bool downloaded : {false, true}) {
        SCOPED_TRACE(downloaded ? "a download in between" : "a model change in between");
        build(cmdtest::TYPE_8CH);
        set(channel(device, 3), I_MUTE_IND, true);
        ASSERT_NE(mute->hasMessage(), 0u);
        // The prepared frame holds channel 3 alone, 0x04. The frame read after takeMessage() must
        // hold channels 1 and 3, 0x01 plus 0x04, which is 0x05.
        EXPECT_EQ(preparedFrame(*mute), (Bytes{0x83, 0x4C, 0x65, 0x04}));

        set(channel(device, 1), I_MUTE_IND, true);
        if (downloaded) {
            CScriptedSender sender;
            sender.then(ampAnswer(statusFrame(0)));
            ASSERT_TRUE(mute->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
            ASSERT_EQ(sender.sent.size(), 1u);
            EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])), (Bytes{0x83, 0x4C, 0x65, 0x05}));
        }
        // takeMessage() is where the mask is read from the model again. After the download the
        // module is already in step, but the waiting message is still handed out and repeats the
        // mask 0x05.
        ASSERT_NE(mute->takeMessage(), nullptr);
        EXPECT_EQ(preparedFrame(*mute), (Bytes{0x83, 0x4C, 0x65, 0x05}));
        ASSERT_TRUE(ampAnswer(statusFrame(0))(mute->getMessage()));
        mute->handleReply(false);
        EXPECT_EQ(flags(mute->getActual()), (std::vector<bool>{1, 0, 1, 0, 0, 0, 0, 0}));
        EXPECT_EQ(mute->hasMessage(), 0u);
    }
}

TEST_F(ChannelModules, DownloadSkipsTheSendOnlyBetweenOnlineStatesInStep)
{
    // Four rows skip the send. They have three things in common: the module starts in state 2 or
    // 3, the target is a different state, and the mask is in step. The target may also be 1, as in
    // 2 -> 1. Failing one of the three, as with 1 -> 2, 2 -> 2 or an unconfirmed mute, makes the
    // download send.
    const struct
    {
        int32_t from;
        int32_t to;
        bool inStep;
        bool sends;
    } cases[] = {
        {1, 2, true, true},   // coming online always sends
        {1, 3, true, true},
        {2, 3, true, false},  // another online state, in step
        {3, 2, true, false},
        {2, 1, true, false},
        {3, 1, true, false},
        {2, 2, true, true},   // the same state sends
        {3, 3, true, true},
        {2, 3, false, true},  // out of step
        {3, 2, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to << (c.inStep ? " in step" : " out of step"));
        build(cmdtest::TYPE_4CH, c.from);
        // A new module is in step, so one mute that was not confirmed is enough to put it out of
        // step.
        if (!c.inStep)
            set(channel(device, 1), I_MUTE_IND, true);
        CScriptedSender sender;
        if (c.sends)
            sender.then(ampAnswer(statusFrame(0)));
        // A skipped send still counts as success and still changes the state, so callers can't
        // tell from the result whether a frame went out.
        EXPECT_TRUE(mute->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, c.to));
        EXPECT_EQ(mute->getState(), c.to);
        EXPECT_EQ(sender.sent.size(), c.sends ? 1u : 0u);
    }
}

TEST_F(ChannelModules, UnboundDeviceFailsEverythingButTheSoloUpload)
{
    build(cmdtest::TYPE_4CH, ICmdGenModule::STATE_ONLINE);
    // Clearing the serial after build() unbinds both modules while they are online, so the drop to
    // idle below comes from execute().
    number = 0;
    CScriptedSender sender;
    EXPECT_FALSE(mute->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(mute->getState(), ICmdGenModule::STATE_IDLE);
    // Put back online so that the failing upload has a state to leave. Otherwise the idle state
    // left by the download would hide what the upload does.
    mute->setState(ICmdGenModule::STATE_ONLINE);
    EXPECT_FALSE(mute->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(mute->getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_FALSE(solo->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    // The solo upload needs no amplifier because it sends nothing: it clears the solos locally and
    // takes the requested state. The mute upload has to read from the device and fails.
    EXPECT_TRUE(solo->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_EQ(solo->getState(), ICmdGenModule::STATE_ONLINE_SYNC);
    EXPECT_TRUE(sender.sent.empty());

    EXPECT_FALSE(mute->execute(sender, 2, ICmdGenModule::STATE_ONLINE)) << "no such direction";
    EXPECT_FALSE(solo->execute(sender, -1, ICmdGenModule::STATE_ONLINE));
    // The upload above had left the solo module in STATE_ONLINE_SYNC, so the rejected call itself
    // moved it to idle.
    EXPECT_EQ(solo->getState(), ICmdGenModule::STATE_IDLE);
}

TEST_F(ChannelModules, SoloUploadClearsEverySoloAndTheNextTurnSendsNone)
{
    // The amplifier holds a confirmed solo on channel 3; its solo cannot be read back.
    build(cmdtest::TYPE_4CH);
    set(channel(device, 3), I_SOLO_IND, true);
    // Confirms solo 3 first, so that the upload has something to clear both in the model and in
    // the confirmed state.
    ASSERT_TRUE(answerPrepared(*solo, ampAnswer(statusFrame(0))));
    ASSERT_TRUE(solo->getActual()[2]);

    CScriptedSender sender;
    EXPECT_TRUE(solo->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_TRUE(sender.sent.empty());
    EXPECT_EQ(flags(solo->getActual()), std::vector<bool>(4, false));
    for (uint32_t c = 1; c <= 4; ++c)
        EXPECT_FALSE(boolAt(channel(device, c), I_SOLO_IND)) << "channel " << c;
    // Model and confirmed state are now both all off, yet the module is out of step. Being in step
    // therefore takes more than equal masks: after a solo upload it also takes an accepted send.
    EXPECT_FALSE(solo->isInStep()) << "what the amplifier holds is unknown";

    // The model shows no solo, so the amplifier is told so, until it accepts.
    ASSERT_NE(solo->hasMessage(), 0u);
    // No solo on four channels is the inverted mask with all bits set, 0x0F, not 0x00.
    EXPECT_EQ(preparedFrame(*solo), (Bytes{0x83, 0x4C, 0x96, 0x0F}));
    // A refusal leaves the amplifier's solo unknown, so the same clearing mask stays due. The
    // accepted answer further down ends that.
    ASSERT_TRUE(answerPrepared(*solo, ampAnswer(statusFrame(5))));
    ASSERT_NE(solo->hasMessage(), 0u) << "refused: still unknown";
    ASSERT_TRUE(answerPrepared(*solo, ampAnswer(statusFrame(0))));
    EXPECT_TRUE(solo->isInStep());
    EXPECT_EQ(solo->hasMessage(), 0u);
}

TEST_F(ChannelModules, DownloadAfterASoloUploadSendsEvenBetweenOnlineStates)
{
    build(cmdtest::TYPE_4CH);
    CScriptedSender sender;
    // Leaves the module online with equal masks. Going on to STATE_ONLINE_SYNC would then meet the
    // conditions for skipping the send, were the amplifier's solo not unknown.
    ASSERT_TRUE(solo->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    sender.then(ampAnswer(statusFrame(0)));
    EXPECT_TRUE(solo->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    ASSERT_EQ(sender.sent.size(), 1u) << "no in-step shortcut while the amplifier's solo is unknown";
    EXPECT_EQ(requestFrame(sentCommand(sender.sent[0])), (Bytes{0x83, 0x4C, 0x96, 0x0F}));
    EXPECT_TRUE(solo->isInStep());
}

TEST_F(ChannelModules, MuteUploadReadsTheMuteByte)
{
    // Channel 2 is muted in the model but not in the byte read back, so the test also sees that
    // the upload turns mutes off and does not just add them.
    build(cmdtest::TYPE_4CH, ICmdGenModule::STATE_IDLE);
    set(channel(device, 2), I_MUTE_IND, true);
    CScriptedSender sender;
    // Channels 1 and 3 muted; bits 4-7 belong to no channel of this amplifier.
    sender.then(ampAnswer(memoryFrame(3, 0, {0xF5})));
    EXPECT_TRUE(mute->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(mute->getState(), ICmdGenModule::STATE_ONLINE);

    ASSERT_EQ(sender.sent.size(), 1u);
    const CP1NLDevCmd read = sentCommand(sender.sent[0]);
    // Data frame: N, type 3, address 0x0000, 1 byte, check byte.
    const uint8_t check = CSHIP::checksum(std::vector<uint8_t>{0x23, 0x00, 0x00, 0x01}.data(), 3);
    // The leading 0x05 counts the bytes that follow it: 0x23, two address bytes, the length and
    // the check byte.
    EXPECT_EQ(requestFrame(read), (Bytes{0x05, 0x23, 0x00, 0x00, 0x01, check}));
    EXPECT_EQ(read.getFrame().getTarget(), kModuleAmpSerial);

    // 0xF5 has bits 0 and 2 set in its low half, which are channels 1 and 3. Unlike solo, the mute
    // byte is not inverted. The high half is dropped, and the confirmed state stays at four
    // entries.
    EXPECT_EQ(flags(mute->getActual()), (std::vector<bool>{1, 0, 1, 0}));
    const bool expected[] = {true, false, true, false};
    for (uint32_t c = 1; c <= 4; ++c)
        EXPECT_EQ(boolAt(channel(device, c), I_MUTE_IND), expected[c - 1]) << "channel " << c;
    // The upload writes the same mask to the model and to the confirmed state. With the model
    // alone updated, the module, now online, would send the mask it had just read.
    EXPECT_EQ(mute->hasMessage(), 0u) << "the model now follows the amplifier";
}

TEST_F(ChannelModules, FailedMuteUploadChangesNothing)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
    } cases[] = {
        {"session failed", noReply()},
        {"amplifier status", ampAnswer(statusFrame(4))},
        {"answer without the mute byte", ampAnswer(memoryFrame(3, 0, {}))},
        {"answer that is no memory data", ampAnswer({0x83, 0x4C, 0xA6, 0x01})},
        {"answer shorter than its header", ampAnswer({0x09, 0x23, 0x00})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts online with an unconfirmed mute on channel 4. A failed read has to give up the
        // online state but must neither confirm that mute nor remove it from the model.
        build(cmdtest::TYPE_4CH, ICmdGenModule::STATE_ONLINE);
        set(channel(device, 4), I_MUTE_IND, true);
        CScriptedSender sender;
        sender.then(c.reply);
        EXPECT_FALSE(mute->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
        EXPECT_EQ(mute->getState(), ICmdGenModule::STATE_IDLE);
        EXPECT_EQ(flags(mute->getActual()), std::vector<bool>(4, false));
        EXPECT_TRUE(boolAt(channel(device, 4), I_MUTE_IND));
    }
}

TEST_F(ChannelModules, UnknownSelectorSendsNothing)
{
    device = addDevice(bridge, cmdtest::TYPE_4CH);
    // Built by hand because selectorOf() returns just the two known selectors. The fixture's mute
    // and solo stay null here, so module() can't be used in this test.
    CTestMute odd(deviceAt(device), 2, 4, number, 0, 1);
    odd.setState(ICmdGenModule::STATE_ONLINE);
    set(channel(device, 1), I_MUTE_IND, true);
    // The module is online, bound and out of step, which would otherwise prepare a frame. The
    // selector alone holds it back, here and in the download below.
    EXPECT_EQ(odd.hasMessage(), 0u);
    CScriptedSender sender;
    EXPECT_FALSE(odd.execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_TRUE(sender.sent.empty());
}

} // namespace
