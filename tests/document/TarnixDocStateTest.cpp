// The document's state: modified flag from model changes, selection, lock modes, the
// application state with and without a state controller, and going online or offline.
#include "document/TarnixDoc.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "core/STLString.h"
#include "core/STLVector.h"
#include "document/DocStrings.h"
#include "document/IPollSubscriber.h"
#include "document/IView.h"
#include "document/PollPause.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/VorUzu/model/support/AmpTestDevice.h"
#include "tests/document/support/TreeNetwork.h"
#include "VorUzu/model/IUcaChangeNotify.h"

namespace {

using doctest::ScriptedShell;
using doctest::TreeNetwork;
using PA = tagPROP_ADDR_BF;
using CMode = CAppState::CMode;
using CAppView = CAppState::CAppView;

class TarnixDocStateTest : public ::testing::Test {
protected:
    void SetUp() override { doc.setShell(&shell); }

    TreeNetwork network;
    ScriptedShell shell;
    CTarnixDoc doc{network};
};

TEST_F(TarnixDocStateTest, ConfigurationChangesMarkModifiedStatusChangesDoNot)
{
    PA bridge, amp;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addDevice(amp, TreeNetwork::AMP_TYPE, bridge));
    EXPECT_TRUE(doc.IsModified());
    CSTLVector<PA> channels;
    doc.getFacade().getChannels(channels, amp);

    // Adding nodes has already set the modified flag, so it is cleared before each group of
    // checks; only then does a flag that is set or still clear say anything about the step just
    // made.
    doc.SetModifiedFlag(false);
    // Property 9 of the device and 12 of the bridge are dispatched straight from the root, not set
    // through the facade, and must leave the flag alone.
    network.root().dispatchChange(makePA(amp, 9), 0);
    network.root().dispatchChange(makePA(bridge, 12), 0);
    EXPECT_FALSE(doc.IsModified());
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(channels[0], I_MUTE_IND), true));
    EXPECT_TRUE(doc.IsModified());
    doc.SetModifiedFlag(false);
    ASSERT_TRUE(doc.getFacade().removeDevice(amp));
    EXPECT_TRUE(doc.IsModified());
}

TEST_F(TarnixDocStateTest, SelectionOfARemovedNodeReadsAsNothing)
{
    PA bridge, amp;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addDevice(amp, TreeNetwork::AMP_TYPE, bridge));
    doc.setSelection(amp, true);
    ASSERT_EQ(shell.broadcasts.size(), 1u);
    EXPECT_EQ(shell.broadcasts[0].kind, IView::E_SELECTION_CHANGED);
    EXPECT_EQ(doc.getSelection(), amp);
    ASSERT_TRUE(doc.getFacade().removeDevice(amp));
    // The test does not reset the selection itself; a selected address whose node is gone must
    // come back as the root.
    EXPECT_EQ(doc.getSelection(), PA_ROOT);
}

TEST_F(TarnixDocStateTest, LocksExcludeEachOther)
{
    EXPECT_TRUE(doc.lockOperations(true));
    EXPECT_EQ(shell.broadcasts.size(), 1u);
    EXPECT_TRUE(doc.lockOperations(true));  // already locked: nothing more
    EXPECT_EQ(shell.broadcasts.size(), 1u);
    // The second lock is refused with a message and leaves the first one in force, so both can't
    // be held together.
    EXPECT_FALSE(doc.lockConfiguration(true));
    ASSERT_EQ(shell.messages.size(), 1u);
    EXPECT_EQ(shell.messages[0].text, docstrings::UNLOCK_OPERATIONS_FIRST.text);
    EXPECT_EQ(shell.messages[0].flags, shell::MB_ICONEXCLAMATION);
    EXPECT_TRUE(doc.isOperationsLocked());
    EXPECT_FALSE(doc.isConfigurationLocked());
}

TEST_F(TarnixDocStateTest, LeavingALock)
{
    // The fields up to passwordAnswer set up the run, the last three say what must come of it:
    // whether the lock is left, how many questions are asked and how many password dialogs appear.
    // A 0 as questionAnswer belongs to rows where no question may come.
    struct Case {
        const char* name;
        bool protection;
        const char* password;
        int questionAnswer;
        bool passwordAnswer;
        bool left;
        size_t questions;
        size_t passwordDialogs;
    };
    // Protection decides the way out: without it the user is asked yes or no, with it a password
    // is demanded instead. Protection with an empty password asks for neither and lets go at once,
    // so its row has 0 questions, 0 dialogs and left set.
    const Case cases[] = {
        {"question answered yes", false, "", shell::IDYES, false, true, 1, 0},
        {"question answered no", false, "", shell::IDNO, false, false, 1, 0},
        {"right password", true, "xyz", 0, true, true, 0, 1},
        {"wrong password", true, "xyz", 0, false, false, 0, 1},
        {"protection without password", true, "", 0, false, true, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Both locks must follow the same rules, so each row runs twice. Each run has a document
        // and shell of its own, because the counts below start from zero.
        for (bool configuration : {false, true}) {
            TreeNetwork treeNetwork;
            ScriptedShell script;
            CTarnixDoc document(treeNetwork);
            document.setShell(&script);
            document.setPasswordProtection(c.protection);
            document.setLockPassword(c.password);
            script.messageAnswers.push_back(c.questionAnswer);
            script.passwordAnswers.push_back(c.passwordAnswer);
            if (configuration) {
                ASSERT_TRUE(document.lockConfiguration(false));
                EXPECT_EQ(document.unlockConfiguration(false), c.left);
                EXPECT_EQ(document.isConfigurationLocked(), !c.left);
            } else {
                ASSERT_TRUE(document.lockOperations(false));
                EXPECT_EQ(document.unlockOperations(false), c.left);
                EXPECT_EQ(document.isOperationsLocked(), !c.left);
            }
            EXPECT_EQ(script.messages.size(), c.questions);
            if (!script.messages.empty()) {
                EXPECT_EQ(script.messages[0].text, configuration ? docstrings::ASK_UNLOCK_CONFIGURATION.text
                                                                 : docstrings::ASK_UNLOCK_OPERATIONS.text);
            }
            EXPECT_EQ(script.passwordPrompts.size(), c.passwordDialogs);
        }
    }
}

// A state controller that reaches only the views and the modes it is allowed to.
class LimitedController : public CTarnixDoc::IAppStateChangeCtrl {
public:
    // While false, a request for online leaves the mode as it was; the view asked for is still
    // taken.
    bool onlineReachable = true;
    int calls = 0;
    void onAppStateChange(const CAppState&, const CAppState& requested, CCDocAppState& state) override
    {
        ++calls;
        state.setView(requested.getView());
        // Offline is granted in every case. A refusal is simply not calling setMode: the mode then
        // stays unchanged and changeMode returns false.
        if (requested.getMode().getValue() == CMode::OFFLINE || onlineReachable) state.setMode(requested.getMode());
    }
};

TEST_F(TarnixDocStateTest, StateGoesThroughTheController)
{
    LimitedController controller;
    doc.setStateCtrl(&controller);
    controller.onlineReachable = false;
    EXPECT_FALSE(doc.changeMode(CMode(CMode::ONLINE), true));
    EXPECT_EQ(doc.getMode().getValue(), CMode::OFFLINE);
    EXPECT_TRUE(shell.broadcasts.empty());  // nothing changed, nothing told

    EXPECT_TRUE(doc.changeView(CAppView(CAppView::GROUP_OVERVIEW), true));
    ASSERT_EQ(shell.broadcasts.size(), 1u);
    EXPECT_EQ(shell.broadcasts[0].kind, IView::E_STATE_CHANGED);

    controller.onlineReachable = true;
    EXPECT_TRUE(doc.changeMode(CMode(CMode::ONLINE), false));
    EXPECT_EQ(network.goOnlineCalls, 1);
    EXPECT_EQ(doc.getSavedView().getValue(), CAppView::DEVICE_LIST);
    EXPECT_EQ(doc.getAppState().getPrevious().getMode().getValue(), CMode::OFFLINE);
}

TEST_F(TarnixDocStateTest, ModeChangesReachTheNetworkOnlyWhenNeeded)
{
    CCDocAppState& state = doc.getAppState();
    // The value 2 is turned down without a call to goOnline: the count of 2 below is made up of
    // the failed attempt and the successful one.
    EXPECT_FALSE(state.setMode(CMode(2)));
    EXPECT_EQ(state.getMode().getValue(), CMode::OFFLINE);

    network.goOnlineSucceeds = false;
    // When the network fails to go online, the state keeps both its mode and its previous mode, as
    // if no change had been tried.
    EXPECT_FALSE(state.setMode(CMode(CMode::ONLINE)));
    EXPECT_EQ(state.getMode().getValue(), CMode::OFFLINE);
    EXPECT_EQ(state.getPrevious().getMode().getValue(), CMode::OFFLINE);

    network.goOnlineSucceeds = true;
    EXPECT_TRUE(state.setMode(CMode(CMode::ONLINE)));
    EXPECT_EQ(network.goOnlineCalls, 2);
    state.setMode(CMode(CMode::OFFLINE));
    network.online = true;  // the network is already online: no second goOnline
    EXPECT_TRUE(state.setMode(CMode(CMode::ONLINE)));
    EXPECT_EQ(network.goOnlineCalls, 2);
    // The one call so far comes from the switch to offline above; the next switch makes it 2, and
    // a further one with the network offline adds none.
    EXPECT_EQ(network.goOfflineCalls, 1);
    EXPECT_TRUE(state.setMode(CMode(CMode::OFFLINE)));
    EXPECT_EQ(network.goOfflineCalls, 2);
    EXPECT_TRUE(state.setMode(CMode(CMode::OFFLINE)));  // the network is offline already
    EXPECT_EQ(network.goOfflineCalls, 2);
}

// The synchronisation worker raises the synchronising flag for a batch and lowers it after, on a
// thread of its own, while the user-interface thread may hold polling stopped to subscribe a view:
// polling stands still through the batch, whoever would start it, and the batch's end starts
// nothing, so the subscription is never refused. The main frame starts polling again.
TEST_F(TarnixDocStateTest, ASynchronisationHoldsPollingStillAndItsEndStartsNothing)
{
    struct Idle : IPollSubscriber {
        void onPollData(IMeterDataService::CSetHandle*) override {}
        void onPollCycle() override {}
    } view;
    // Runs the work on a second thread and waits for it, so the flag changes off the test's thread
    // but is settled before the next check.
    const auto onWorker = [](const std::function<void()>& work) { std::thread(work).join(); };
    PA bridge, amp;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addDevice(amp, TreeNetwork::AMP_TYPE, bridge));
    ASSERT_TRUE(doc.changeMode(CMode(CMode::ONLINE), false));
    IPollEngine& polling = doc.getPollEngine();
    ASSERT_TRUE(polling.start());

    {
        // The pause lasts to the end of the block. Within it a whole batch begins and ends, and
        // the subscription that follows must still be accepted, which needs polling at rest.
        const CPollPause subscribing(&doc);
        onWorker([this] {
            doc.setSynchronising(true);
            doc.setSynchronising(false);
        });
        EXPECT_FALSE(polling.isRunning()) << "started by the end of the batch";
        EXPECT_TRUE(polling.subscribe(&view));
    }
    EXPECT_TRUE(polling.isRunning()) << "the pause leaves polling as it found it";

    {
        // Held in an optional so that reset() can end the pause while the batch is still on, which
        // a plain scoped object would do only at the closing brace.
        std::optional<CPollPause> subscribing(std::in_place, &doc);
        onWorker([this] { doc.setSynchronising(true); });
        subscribing.reset();
        EXPECT_FALSE(polling.isRunning()) << "a pause that ends during the batch starts nothing";
        // During a batch start() reports success but polling stays at rest, so a true result is no
        // proof that it runs; isRunning() tells.
        EXPECT_TRUE(polling.start()) << "nothing to start meanwhile";
        EXPECT_FALSE(polling.isRunning()) << "started during the batch";
        onWorker([this] { doc.setSynchronising(false); });
        EXPECT_FALSE(polling.isRunning()) << "started by the end of the batch";
    }

    ASSERT_TRUE(polling.start()) << "as the main frame starts it";
    EXPECT_TRUE(polling.isRunning());
    // The view is a local of this test and the document is not, so polling is stopped before the
    // view goes out of scope.
    polling.stop();
}

TEST_F(TarnixDocStateTest, BoundDeviceIsHandedToTheSynchronisationWhileOnline)
{
    PA bridge, amp;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addDevice(amp, TreeNetwork::AMP_TYPE, bridge));
    doc.setSyncDirection(0);
    // The device is handed over in one case: online with connection state 2. State 2 while
    // offline, and states 1 and 3 while online, must request nothing.
    const struct {
        bool online;
        int state;
        bool handed;
    } cases[] = {{false, 2, false}, {true, 1, false}, {true, 2, true}, {true, 3, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        shell.syncRequests.clear();
        doc.changeMode(CMode(c.online ? CMode::ONLINE : CMode::OFFLINE), false);  // no controller: taken as it is
        auto* device = dynamic_cast<nodetest::CAmpTestDevice*>(network.root().findNode(amp));
        ASSERT_NE(device, nullptr);
        // Goes back to 0 first, so that setting the state of the case is a change whatever the
        // case before left behind.
        device->setConnState(0);
        device->setConnState(c.state);
        ASSERT_EQ(shell.syncRequests.size(), c.handed ? 1u : 0u);
        if (c.handed) {
            EXPECT_EQ(shell.syncRequests[0].first, 0x10000u);
            EXPECT_EQ(shell.syncRequests[0].second, makePA(amp, 9).raw);
        }
    }
}

TEST_F(TarnixDocStateTest, GoingOnlineFromTheNetworkClearsTheAllGroupSolo)
{
    PA bridge;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    doc.setSyncDirection(0);
    // Goes online through the facade, without the document's changeMode; the solo has to be off
    // all the same.
    ASSERT_TRUE(doc.getFacade().goOnline());
    EXPECT_EQ(network.goOnlineCalls, 1);
    CSTLVector<PA> groups;
    doc.getFacade().getGroups(groups);
    // Starts as true so that a read that leaves the variable untouched can't pass.
    bool soloed = true;
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(groups[0], I_SOLO_GRP_IND), soloed));
    EXPECT_FALSE(soloed);

    PA subnet;
    ASSERT_TRUE(doc.getFacade().getSubnetGroup(subnet, bridge));
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(subnet, I_SOLO_GRP_IND), true));
    // Uploading a bridge ends solos too: the subnet group soloed just before reads as not soloed
    // afterwards, and the bridge is the one upload recorded.
    ASSERT_TRUE(doc.getFacade().uploadNode(bridge, true));
    ASSERT_TRUE(doc.getFacade().getProperty(makePA(subnet, I_SOLO_GRP_IND), soloed));
    EXPECT_FALSE(soloed);
    EXPECT_EQ(network.uploads, std::vector<uint32_t>{bridge.raw});
}

// Counts the announced changes of each solo property, by full address.
class SoloChanges : public IUcaChangeNotify {
public:
    // Other properties are ignored, the root's solo-active value among them. The key is the raw
    // address with the property in it, so two solo properties of one channel count separately.
    void onPropertyChanged(const PA& address, uint32_t) override
    {
        const int index = address.propIndex();
        if (index == I_SOLO_GRP || index == I_SOLO_IND || index == I_SOLO_TOT || index == I_SOLO_GRP_IND)
            ++counts[address.raw];
    }
    void onNodeAdded(const PA&) override {}
    void onNodeRemoved(const PA&) override {}

    std::map<uint32_t, int> counts;
};

// The solo reset going online ends whatever is soloed, and changes only what was soloed: with
// nothing soloed it announces nothing (on a full network every channel announced would hold the
// user interface), and no channel's solo changes twice.
TEST_F(TarnixDocStateTest, SoloResetEndsEverySoloAndAnnouncesOnlyWhatChanges)
{
    PA bridge, amp;
    ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addDevice(amp, TreeNetwork::AMP_TYPE, bridge));
    CSTLVector<PA> channels, groups;
    doc.getFacade().getChannels(channels, amp);
    doc.getFacade().getGroups(groups);
    PA subnet;
    ASSERT_TRUE(doc.getFacade().getSubnetGroup(subnet, bridge));
    ASSERT_GT(channels.size(), 1);
    const PA all = groups[0];

    // Solos are exclusive: soloing one thing ends the solo before it, whose end passes through
    // the root's solo-active value too.
    const PA none = PA_ROOT;
    // A row solos before first, if given, then address, and says whether the reset must announce
    // something. PA_ROOT in either place leaves that step out; the first row leaves out both and
    // expects silence.
    const struct {
        const char* soloed;
        PA before;
        int beforeIndex;
        PA address;
        int index;
        bool announces;
    } cases[] = {
        {"nothing", none, 0, none, 0, false},
        {"a channel", none, 0, channels[1], I_SOLO_IND, true},
        {"the subnet group", none, 0, subnet, I_SOLO_GRP_IND, true},
        {"the All group", none, 0, all, I_SOLO_GRP_IND, true},
        {"a channel after another", channels[0], I_SOLO_IND, channels[1], I_SOLO_IND, true},
        {"a channel after the subnet group", subnet, I_SOLO_GRP_IND, channels[0], I_SOLO_IND, true},
        {"the subnet group after a channel", channels[1], I_SOLO_IND, subnet, I_SOLO_GRP_IND, true},
    };
    // The rows share one document: each starts with nothing soloed because the reset of the row
    // before it has been checked to end everything.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.soloed);
        if (c.before != none) {
            ASSERT_TRUE(doc.getFacade().setProperty(makePA(c.before, c.beforeIndex), true));
        }
        if (c.address != none) {
            ASSERT_TRUE(doc.getFacade().setProperty(makePA(c.address, c.index), true));
        }
        // Subscribed after the solos are set, so just the changes made by resetSolos are counted,
        // and unsubscribed before the counter is destroyed at the end of the round.
        SoloChanges changes;
        ASSERT_TRUE(network.subscribe(&changes, PA_ROOT));
        doc.getFacade().resetSolos();
        network.unsubscribeAll(&changes);

        bool soloed = true;
        ASSERT_TRUE(doc.getFacade().getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), soloed));
        EXPECT_FALSE(soloed);
        for (const PA& group : {all, subnet}) {
            ASSERT_TRUE(doc.getFacade().getProperty(makePA(group, I_SOLO_GRP_IND), soloed));
            EXPECT_FALSE(soloed);
        }
        for (int32_t i = 0; i < channels.size(); ++i) {
            ASSERT_TRUE(doc.getFacade().getProperty(makePA(channels[i], I_SOLO_TOT), soloed));
            EXPECT_FALSE(soloed) << "channel " << i;
        }
        // Holds both ways round: a reset with nothing soloed must leave the map empty, and a real
        // solo must leave at least one entry.
        EXPECT_EQ(!changes.counts.empty(), c.announces);
        for (const auto& [address, count] : changes.counts)
            EXPECT_EQ(count, 1) << "changes of " << std::hex << address;
    }
}

} // namespace
