// An amplifier's command generator with its four modules, as the amplifier node assembles them:
// the synchronisation runs every module in order through one sender, and changes of the tree go
// out oldest first, one message per turn, until the amplifier has confirmed them all.
#include "VorUzu/comm/CmdGenerator.h"
#include "VorUzu/comm/IMemoryReadCallback.h"
#include "VorUzu/comm/MemoryRead.h"
#include "VorUzu/comm/Mute.h"
#include "VorUzu/comm/Power.h"
#include "VorUzu/comm/Solo.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using cmdtest::ampAnswer;
using cmdtest::answerPrepared;
using cmdtest::Bytes;
using cmdtest::memoryFrame;
using cmdtest::powerAnswer;
using cmdtest::requestFrame;
using cmdtest::sentCommand;
using cmdtest::statusFrame;

constexpr uint32_t kAmplifierSerial = 31337;

class CDipsCallback : public IMemoryReadCallback {
public:
    // Keeps one entry per finished read, so the list shows both how many reads ended and whether
    // each failed.
    void onMemoryRead(int32_t, bool failed) override { reports.push_back(failed); }
    std::vector<bool> reports;
};

class AmplifierCommands : public cmdtest::TreeFixture {
protected:
    AmplifierCommands()
    {
        // Replaces the wait between power retries with nothing, so no test sleeps.
        power.setRetryWait([](uint32_t) {});
        // This order is the order in which the generator runs the modules, and the scripted
        // answers below depend on it. The list type is spelled out because the four pointers have
        // different types and none could be deduced.
        for (ICmdGenModule* module : std::initializer_list<ICmdGenModule*>{&power, &mute, &solo, &dips})
            generator.addModule(*module);
    }

    // Members are built in the order they are declared: the modules need the device node and the
    // number, so those come first. The generator is last, which means it is destroyed before the
    // modules it was given.
    tagPROP_ADDR_BF bridge = addBridge(1);
    tagPROP_ADDR_BF device = addDevice(bridge, cmdtest::TYPE_4CH);
    uint32_t number = kAmplifierSerial;
    CDipsCallback callback;
    CPower power{deviceAt(device), number};
    CMute mute{deviceAt(device), CCmdModuleChannels::SELECTOR_P1, 4, number, 0, 1};
    CSolo solo{deviceAt(device), CCmdModuleChannels::SELECTOR_P1, 4, number};
    // Reads three bytes at address 20 of memory type 3, which is what memoryFrame(3, 20, {1, 2,
    // 3}) answers further down.
    CMemoryRead dips{&callback, number, 3, 20, 3, false};
    CCmdGenerator generator;
};

TEST_F(AmplifierCommands, UploadReadsPowerAndMuteIntoTheTree)
{
    cmdtest::CScriptedSender sender;
    // Answers are used up in sending order: the power query first, then the mute read. The mute
    // byte 0x02 has bit 1 set, which stands for channel 2.
    sender.then(powerAnswer(12, CP1NLDevCmd::POWER_IS_ON, 0));
    sender.then(ampAnswer(memoryFrame(3, 0, {0x02})));
    EXPECT_TRUE(generator.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(generator.getState(), ICmdGenModule::STATE_ONLINE);

    ASSERT_EQ(sender.sent.size(), 2u) << "solo and the switch window send nothing on upload";
    EXPECT_EQ(sentCommand(sender.sent[0]).getKind(), CP1NLDevCmd::KIND_POWER_QUERY);
    EXPECT_EQ(requestFrame(sentCommand(sender.sent[1])).at(1), 0x23) << "the mute byte's read";
    EXPECT_TRUE(boolAt(device, I_DESIRED_PWR_ON));
    EXPECT_TRUE(boolAt(channel(device, 2), I_MUTE_IND));
    EXPECT_TRUE(power.isInStep() && mute.isInStep()) << "the tree now agrees with the amplifier";
    EXPECT_FALSE(solo.isInStep()) << "the amplifier's solo cannot be read: the next turn sends the tree's";
}

TEST_F(AmplifierCommands, OneFailingModuleLeavesTheGeneratorMixed)
{
    cmdtest::CScriptedSender sender;
    sender.then(powerAnswer(12, 0, 0));
    sender.then(ampAnswer(statusFrame(6)));  // the mute byte cannot be read
    // A failure does not end the run. Power and solo reach the requested state while mute stays
    // idle, and modules in different states make the generator report STATE_MIXED.
    EXPECT_FALSE(generator.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE));
    EXPECT_EQ(power.getState(), ICmdGenModule::STATE_ONLINE);
    EXPECT_EQ(mute.getState(), ICmdGenModule::STATE_IDLE);
    EXPECT_EQ(solo.getState(), ICmdGenModule::STATE_ONLINE) << "later modules still ran";
    EXPECT_EQ(generator.getState(), ICmdGenModule::STATE_MIXED);
}

TEST_F(AmplifierCommands, ChangesGoOutOldestFirstUntilConfirmed)
{
    cmdtest::CScriptedSender sender;
    sender.then(powerAnswer(1, 0, 0));
    sender.then(ampAnswer(memoryFrame(3, 0, {0x00})));
    // Brings power and mute into step first, so the messages below come from the changes made
    // here.
    ASSERT_TRUE(generator.execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC));

    // The solo change is seen first, then a switch read is requested, then power.
    set(channel(device, 1), I_SOLO_IND, true);
    // Asking is part of the setup: a module prepares its message when asked, and that fixes its
    // age. Solo and the switch read are asked here, power only inside the loop, so power goes last
    // although it was added first.
    ASSERT_NE(solo.hasMessage(), 0u);
    ASSERT_TRUE(dips.requestRead());
    ASSERT_NE(dips.hasMessage(), 0u);
    set(device, I_DESIRED_PWR_ON, true);

    std::vector<Bytes> frames;
    std::vector<int32_t> kinds;
    // The limit of ten turns keeps a module that never becomes confirmed from looping forever; the
    // last check then reports the message still waiting.
    for (int turn = 0; turn < 10 && generator.hasMessage() != 0; ++turn) {
        // Peeking leaves the message with the generator. The reference points into that message,
        // so its kind and frame are noted before it is answered.
        const CP1NLDevCmd& next = dynamic_cast<CP1CmdMsg&>(*generator.peekMessage()).getCommands().front();
        kinds.push_back(next.getKind());
        if (next.getKind() == CP1NLDevCmd::KIND_POWER_SET) {
            ASSERT_TRUE(answerPrepared(generator, powerAnswer(2, CP1NLDevCmd::POWER_IS_ON, 0)));
        } else {
            frames.push_back(requestFrame(next));
            // A memory request starts with its length 0x05, a solo frame with 0x83. The read needs
            // its three bytes back, the solo frame only status 0.
            const bool isRead = frames.back().at(0) == 0x05;
            ASSERT_TRUE(answerPrepared(generator, ampAnswer(isRead ? memoryFrame(3, 20, {1, 2, 3}) : statusFrame(0))));
        }
    }
    EXPECT_EQ(kinds, (std::vector<int32_t>{CP1NLDevCmd::KIND_FRAME, CP1NLDevCmd::KIND_FRAME,
                                           CP1NLDevCmd::KIND_POWER_SET}));
    ASSERT_EQ(frames.size(), 2u);
    // Channel 1 gives mask 0x01, sent inverted over four channels as 0x0E.
    EXPECT_EQ(frames[0], (Bytes{0x83, 0x4C, 0x96, 0x0E})) << "solo first: prepared earliest";
    EXPECT_EQ(frames[1].at(1), 0x23) << "then the switch window";
    EXPECT_EQ(callback.reports, std::vector<bool>{false});
    EXPECT_TRUE(power.getActual());
    EXPECT_TRUE(solo.isInStep());
    EXPECT_EQ(generator.hasMessage(), 0u);
}

} // namespace
