// The power module on an amplifier node of a real tree: power commands prepared from the
// desired power, replies that confirm it or make the model follow the amplifier, the download,
// and the upload with its queries repeated while the amplifier does not answer.
#include "VorUzu/comm/Power.h"
#include "support/CmdTestTree.h"
#include "support/ScriptedSender.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

using cmdtest::answerPrepared;
using cmdtest::CScriptedSender;
using cmdtest::noReply;
using cmdtest::powerAnswer;
using cmdtest::sentCommand;

constexpr uint32_t kPoweredAmpSerial = 4711;
// The state values an amplifier reports in its reply. The commands sent to it carry
// POWER_SWITCH_ON and POWER_SWITCH_OFF instead, so the tests compare sent values with those and
// use these two only to build replies.
constexpr int32_t kOn = CP1NLDevCmd::POWER_IS_ON;
constexpr int32_t kOff = 0;

// Makes setState callable from the tests, so that a module can be put online directly, without a
// download or upload that would send commands and change its token first.
class CTestPower : public CPower {
public:
    using CPower::CPower;
    using CPower::setState;
};

class PowerModule : public cmdtest::TreeFixture {
protected:
    // The members are initialised in declaration order before this body runs, so the device
    // already exists in the tree when the module is built on it. The device in turn needs the
    // bridge, which is why bridge stands before device.
    PowerModule()
    {
        power = std::make_unique<CTestPower>(deviceAt(device), number);
        // Records each requested wait instead of sleeping, which keeps the retry test fast and
        // lets it check how often and how long the module would have waited. A module built anew
        // inside a test does not have this recorder until it is set again.
        power->setRetryWait([this](uint32_t ms) { waits.push_back(ms); });
    }
    // Reads the first command of the module's current message, so a test calls it only after
    // hasMessage has returned non-zero and thereby prepared one.
    const CP1NLDevCmd& prepared() { return power->getMessage().getCommands().front(); }
    void setDesired(bool on) { set(device, I_DESIRED_PWR_ON, on); }
    bool desired() { return boolAt(device, I_DESIRED_PWR_ON); }

    // The module sees later changes of this variable: setting it to 0 after construction unbinds
    // the device, and restoring the serial binds it again.
    uint32_t number = kPoweredAmpSerial;
    tagPROP_ADDR_BF bridge = addBridge(1);
    tagPROP_ADDR_BF device = addDevice(bridge, cmdtest::TYPE_4CH);
    std::unique_ptr<CTestPower> power;
    std::vector<uint32_t> waits;
};

TEST_F(PowerModule, DesiredPowerIsSentWithTheLastTokenUntilConfirmed)
{
    power->setState(ICmdGenModule::STATE_ONLINE);
    setDesired(false);
    EXPECT_EQ(power->hasMessage(), 0u) << "off, as reported at the start";

    setDesired(true);
    ASSERT_NE(power->hasMessage(), 0u);
    EXPECT_EQ(prepared().getKind(), CP1NLDevCmd::KIND_POWER_SET);
    EXPECT_EQ(prepared().getPower().getDevice(), kPoweredAmpSerial);
    EXPECT_EQ(prepared().getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_ON);
    EXPECT_EQ(prepared().getPower().getToken(), 0u);
    EXPECT_EQ(prepared().getPower().getStatus(), CP1NLDevCmd::POWER_NO_ANSWER);

    // A reply with status 0 confirms the command: the reported state becomes the actual one, token
    // 77 is kept for the next command, and nothing is left to send because desired and actual
    // power agree.
    ASSERT_TRUE(answerPrepared(*power, powerAnswer(77, kOn, 0)));
    EXPECT_TRUE(power->getActual());
    EXPECT_EQ(power->getPowerToken(), 77u);
    EXPECT_EQ(power->hasMessage(), 0u);

    setDesired(false);
    ASSERT_NE(power->hasMessage(), 0u);
    EXPECT_EQ(prepared().getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_OFF);
    EXPECT_EQ(prepared().getPower().getToken(), 77u) << "the token of the last reply goes back";
}

TEST_F(PowerModule, APreparedCommandGoesOutWithTheStateAndTokenOfItsTurn)
{
    // A command prepared while the executer is busy waits for its turn. Meanwhile the user
    // switches back, or a download sends the newer state and brings a newer token: sending the
    // prepared state then would put the older power state back on the amplifier.
    for (bool downloaded : {false, true}) {
        SCOPED_TRACE(downloaded ? "a download in between" : "a model change in between");
        power = std::make_unique<CTestPower>(deviceAt(device), number);
        power->setState(ICmdGenModule::STATE_ONLINE);
        setDesired(true);
        ASSERT_NE(power->hasMessage(), 0u);
        ASSERT_EQ(prepared().getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_ON);

        // The desired power now equals the actual one, which is still off, but the command
        // prepared above is not withdrawn. takeMessage below still hands it out, rewritten to the
        // current state.
        setDesired(false);
        uint32_t token = 0;
        if (downloaded) {
            CScriptedSender sender;
            sender.then(powerAnswer(42, kOff, 0));
            ASSERT_TRUE(power->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE));
            ASSERT_EQ(sender.sent.size(), 1u);
            EXPECT_EQ(sentCommand(sender.sent[0]).getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_OFF);
            token = 42;
        }
        // Taking the message refreshes its value and token. Prepared as on with token 0, it leaves
        // as off with token 0 after the model change alone, and as off with token 42 after the
        // download.
        ASSERT_NE(power->takeMessage(), nullptr);
        EXPECT_EQ(prepared().getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_OFF);
        EXPECT_EQ(prepared().getPower().getToken(), token);
        EXPECT_EQ(prepared().getPower().getDevice(), kPoweredAmpSerial);
        EXPECT_EQ(prepared().getPower().getStatus(), CP1NLDevCmd::POWER_NO_ANSWER);

        // The reply is written into the module's own message, and handleReply then evaluates it
        // from there.
        ASSERT_TRUE(powerAnswer(43, kOff, 0)(power->getMessage()));
        power->handleReply(false);
        EXPECT_FALSE(power->getActual());
        EXPECT_FALSE(desired());
        EXPECT_EQ(power->hasMessage(), 0u);
    }
}

TEST_F(PowerModule, RepliesThatConfirmFollowOrLeaveTheState)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
        bool actual;
        bool desired;
        // Whether hasMessage offers a command again after the reply. That happens when the desired
        // power stayed on while the actual power is still off.
        bool resent;
    } cases[] = {
        {"switched on", powerAnswer(5, kOn, 0), true, true, false},
        {"another state: the model follows", powerAnswer(5, kOff, 1), false, false, false},
        {"error status", powerAnswer(5, kOn, 4), false, true, true},
        {"no answer from the amplifier", powerAnswer(5, kOn, -1), false, true, true},
        {"session failed", noReply(), false, true, true},
    };
    // Each row starts from a new module whose actual power is off, with on desired. Status 0
    // confirms, and status 1 pulls the desired power to the reported off. With status 4 or -1 the
    // reported on is ignored, so actual stays off and the command is due again.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        power = std::make_unique<CTestPower>(deviceAt(device), number);
        power->setState(ICmdGenModule::STATE_ONLINE_SYNC);
        setDesired(true);
        ASSERT_TRUE(answerPrepared(*power, c.reply));
        // A failed exchange must release the module as well, or the resend checked below could not
        // take place.
        EXPECT_FALSE(power->isBusy());
        EXPECT_EQ(power->getActual(), c.actual);
        EXPECT_EQ(desired(), c.desired);
        EXPECT_EQ(power->hasMessage() != 0, c.resent);
    }
}

TEST_F(PowerModule, NothingIsPreparedOfflineOrUnbound)
{
    setDesired(true);
    EXPECT_EQ(power->hasMessage(), 0u) << "idle";
    power->setState(ICmdGenModule::STATE_ONLINE);
    // The module is online and on is still desired, so the missing serial alone holds the command
    // back. Restoring it makes the same pending change due at once.
    number = 0;
    EXPECT_EQ(power->hasMessage(), 0u) << "unbound";
    number = kPoweredAmpSerial;
    EXPECT_NE(power->hasMessage(), 0u);
}

// Unlike a reply to a prepared command, a download treats status 1 as a failure and does not let
// the model follow the amplifier.
TEST_F(PowerModule, DownloadSucceedsOnlyWithStatusZero)
{
    const struct
    {
        const char* name;
        CScriptedSender::Reply reply;
        bool succeeds;
    } cases[] = {
        {"done", powerAnswer(9, kOn, 0), true},
        {"another state", powerAnswer(9, kOff, 1), false},
        {"no answer from the amplifier", powerAnswer(9, kOn, -1), false},
        {"session failed", noReply(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        power = std::make_unique<CTestPower>(deviceAt(device), number);
        setDesired(true);
        CScriptedSender sender;
        sender.then(c.reply);
        EXPECT_EQ(power->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE), c.succeeds);
        EXPECT_EQ(power->getState(), c.succeeds ? ICmdGenModule::STATE_ONLINE : ICmdGenModule::STATE_IDLE);
        // A failed download leaves the token at its initial 0, even where the reply carried 9.
        EXPECT_EQ(power->getPowerToken(), c.succeeds ? 9u : 0u);
        ASSERT_EQ(sender.sent.size(), 1u);
        const CP1NLDevCmd sent = sentCommand(sender.sent[0]);
        EXPECT_EQ(sent.getKind(), CP1NLDevCmd::KIND_POWER_SET);
        EXPECT_EQ(sent.getPower().getValue(), CP1NLDevCmd::POWER_SWITCH_ON);
        EXPECT_EQ(sent.getPower().getDevice(), kPoweredAmpSerial);
        EXPECT_TRUE(desired()) << "a download never changes the model";
    }
}

TEST_F(PowerModule, DownloadInStepBetweenOnlineStatesSendsNothing)
{
    // Desired and actual power are both off here, so going from online to online sync needs no
    // command, and the sender has no reply scripted for one.
    power->setState(ICmdGenModule::STATE_ONLINE);
    setDesired(false);
    CScriptedSender sender;
    EXPECT_TRUE(power->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC));
    EXPECT_TRUE(sender.sent.empty());

    // The module is already in online sync after the first call. Asking for that same state again
    // forces a real transfer, which therefore needs a scripted reply.
    sender.then(powerAnswer(1, kOff, 0));
    EXPECT_TRUE(power->execute(sender, ICmdGenModule::DIRECTION_DOWNLOAD, ICmdGenModule::STATE_ONLINE_SYNC))
        << "the same state again sends";
    EXPECT_EQ(sender.sent.size(), 1u);
}

// Only status -1 leads to another query, up to six in all; any other status or a failed session
// ends the upload at once.
TEST_F(PowerModule, UploadAsksAgainWhileTheAmplifierDoesNotAnswer)
{
    const struct
    {
        const char* name;
        int silent;  // queries answered with status -1 first
        CScriptedSender::Reply last;
        bool succeeds;
        // Queries expected in all: the silent ones plus the last, for example 5 + 1 = 6. A sixth
        // silent reply ends the upload.
        size_t queries;
    } cases[] = {
        {"answered at once", 0, powerAnswer(3, kOn, 0), true, 1},
        {"answered after five silent queries", 5, powerAnswer(3, kOn, 0), true, 6},
        {"six silent queries", 5, powerAnswer(3, kOn, -1), false, 6},
        {"error status ends at once", 0, powerAnswer(3, kOn, 2), false, 1},
        {"another state ends at once", 1, powerAnswer(3, kOn, 1), false, 2},
        {"session failed", 2, noReply(), false, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        power = std::make_unique<CTestPower>(deviceAt(device), number);
        waits.clear();
        // The new module needs the recorder again, and the list is cleared above so that each row
        // counts only its own waits.
        power->setRetryWait([this](uint32_t ms) { waits.push_back(ms); });
        // Starting from off means that a desired power of on after the upload can only have come
        // from the amplifier's reply.
        setDesired(false);
        CScriptedSender sender;
        sender.thenTimes(c.silent, powerAnswer(0, kOff, -1));
        sender.then(c.last);
        EXPECT_EQ(power->execute(sender, ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::STATE_ONLINE_SYNC),
                  c.succeeds);
        EXPECT_EQ(sender.sent.size(), c.queries);
        // One wait follows each silent reply that leads to another query. Six silent replies
        // therefore give five waits, with none after the last.
        EXPECT_EQ(waits, std::vector<uint32_t>(static_cast<size_t>(c.silent), CPower::RETRY_WAIT_MS));
        for (const auto& sent : sender.sent) {
            const CP1NLDevCmd query = sentCommand(sent);
            EXPECT_EQ(query.getKind(), CP1NLDevCmd::KIND_POWER_QUERY);
            EXPECT_EQ(query.getPower().getDevice(), kPoweredAmpSerial);
        }
        EXPECT_EQ(power->getState(), c.succeeds ? ICmdGenModule::STATE_ONLINE_SYNC : ICmdGenModule::STATE_IDLE);
        EXPECT_EQ(power->getActual(), c.succeeds);
        EXPECT_EQ(desired(), c.succeeds) << "the model takes the amplifier's power on success only";
        EXPECT_EQ(power->getPowerToken(), c.succeeds ? 3u : 0u);
    }
}

TEST_F(PowerModule, UnboundDeviceFailsWithoutSending)
{
    number = 0;
    // Starting online shows that the failed transfer itself drops the module to idle. The second
    // direction then starts from idle and has to stay there.
    power->setState(ICmdGenModule::STATE_ONLINE);
    CScriptedSender sender;
    for (int32_t direction : {ICmdGenModule::DIRECTION_UPLOAD, ICmdGenModule::DIRECTION_DOWNLOAD}) {
        EXPECT_FALSE(power->execute(sender, direction, ICmdGenModule::STATE_ONLINE));
        EXPECT_EQ(power->getState(), ICmdGenModule::STATE_IDLE);
    }
    // With the serial back, the unknown direction 7 is the only reason left for the refusal. The
    // check after it covers all three attempts, none of which may reach the sender.
    number = kPoweredAmpSerial;
    EXPECT_FALSE(power->execute(sender, 7, ICmdGenModule::STATE_ONLINE)) << "no such direction";
    EXPECT_TRUE(sender.sent.empty());
}

} // namespace
