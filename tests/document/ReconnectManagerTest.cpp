/*
 * Runs the reconnect queue against a document built on a scripted shell and a simulated network,
 * with each timer tick replaced by a direct call of step. A test queues lost bridges with
 * addBridge, sets the dialog answers, then steps and reads back which dialogs the shell recorded
 * and which mode the document is in. The answers have to be in place before the step, because the
 * dialog is answered inside it.
 */
#include "document/ReconnectManager.h"

#include <vector>

#include <gtest/gtest.h>

#include "document/IView.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/document/support/TreeNetwork.h"

namespace {

using doctest::ScriptedShell;
using doctest::TreeNetwork;
using PA = tagPROP_ADDR_BF;
using CMode = CAppState::CMode;

class ReconnectManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        doc.setShell(&shell);
        // The loop takes each element by reference because addBridge fills in its address; the
        // subnets become 1, 2 and 3.
        for (PA& bridge : bridges) ASSERT_TRUE(doc.getFacade().addBridge(bridge, TreeNetwork::BRIDGE_TYPE, ++subnet));
        ASSERT_TRUE(doc.changeMode(CMode(CMode::ONLINE), false));
    }
    void setConnectionState(const PA& bridge, int state) { network.setConnectionState(bridge, state); }

    int subnet = 0;
    // The order matters: doc is built from network and manager from doc, and destruction in
    // reverse keeps the shell alive longer than the doc that was given its pointer.
    TreeNetwork network;
    ScriptedShell shell;
    CTarnixDoc doc{network};
    PA bridges[3];
    CReconnectManager manager{doc};
};

TEST_F(ReconnectManagerTest, BridgesAreOfferedInTheOrderTheyWereLost)
{
    // Queued with index 9 in the address, yet the dialog is expected with the plain bridge
    // address.
    ASSERT_TRUE(manager.addBridge(makePA(bridges[1], 9)));
    ASSERT_TRUE(manager.addBridge(bridges[0]));
    shell.reconnectAnswers = {shell::IDOK, shell::IDOK};
    manager.step();
    manager.step();
    manager.step();  // nothing left
    EXPECT_EQ(shell.reconnectDialogs, (std::vector<uint32_t>{bridges[1].raw, bridges[0].raw}));
    ASSERT_FALSE(shell.broadcasts.empty());
    EXPECT_EQ(shell.broadcasts.back().kind, IView::E_CONFIG_CHANGED);
    EXPECT_EQ(doc.getMode().getValue(), CMode::ONLINE);
}

TEST_F(ReconnectManagerTest, AFlappingBridgeIsOfferedOnce)
{
    // Repeated losses still return true, though they add no further dialog.
    for (int loss = 0; loss < 3; ++loss) ASSERT_TRUE(manager.addBridge(bridges[2]));
    shell.reconnectAnswers = {shell::IDOK};
    manager.step();
    manager.step();
    EXPECT_EQ(shell.reconnectDialogs, std::vector<uint32_t>{bridges[2].raw});
}

TEST_F(ReconnectManagerTest, BridgesThatNeedNoDialogAreDropped)
{
    ASSERT_TRUE(manager.addBridge(bridges[0]));
    ASSERT_TRUE(manager.addBridge(bridges[1]));
    setConnectionState(bridges[1], 2);  // connected again before its turn
    // Removed only after it was queued, so the step meets an entry whose bridge no longer exists.
    ASSERT_TRUE(doc.getFacade().removeBridge(bridges[0]));
    manager.step();
    manager.step();
    EXPECT_TRUE(shell.reconnectDialogs.empty());
    EXPECT_TRUE(manager.isEmpty());
}

TEST_F(ReconnectManagerTest, CancellingTheLastGoesOfflineOnlyWithoutConnectedBridges)
{
    // Only states 2 and 3 keep the document online; 4 ends offline like 0 and 1, so a test for "2
    // or more" would fail here.
    const struct {
        int otherState;
        int mode;
    } cases[] = {{0, CMode::OFFLINE}, {1, CMode::OFFLINE}, {2, CMode::ONLINE}, {3, CMode::ONLINE}, {4, CMode::OFFLINE}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.otherState);
        // The case before may have ended offline, so each one goes online again first.
        ASSERT_TRUE(doc.changeMode(CMode(CMode::ONLINE), false));
        setConnectionState(bridges[2], c.otherState);
        ASSERT_TRUE(manager.addBridge(bridges[0]));
        shell.reconnectAnswers = {shell::IDCANCEL};
        manager.step();
        EXPECT_EQ(doc.getMode().getValue(), c.mode);
    }
}

TEST_F(ReconnectManagerTest, ClearEmptiesTheQueue)
{
    ASSERT_TRUE(manager.addBridge(bridges[0]));
    manager.clear();
    PA next;
    EXPECT_FALSE(manager.takeNext(next));
    manager.step();
    EXPECT_TRUE(shell.reconnectDialogs.empty());
}

// A dialog that runs the next timer tick while it is shown, as the modal loop would.
class ReentrantShell : public ScriptedShell {
public:
    CReconnectManager* manager = nullptr;
    int runReconnectDialog(const tagPROP_ADDR_BF& bridge) override
    {
        // The nested tick comes before the outer dialog is recorded, so a second dialog started
        // here would show up in the list ahead of the first.
        manager->step();
        return ScriptedShell::runReconnectDialog(bridge);
    }
};

TEST(ReconnectManagerReentry, ATickDuringTheDialogStartsNoSecondStep)
{
    TreeNetwork network;
    ReentrantShell shell;
    CTarnixDoc doc(network);
    doc.setShell(&shell);
    CReconnectManager manager(doc);
    // Must be set before the first step, since the dialog uses the pointer unchecked.
    shell.manager = &manager;
    PA first, second;
    ASSERT_TRUE(doc.getFacade().addBridge(first, TreeNetwork::BRIDGE_TYPE, 1));
    ASSERT_TRUE(doc.getFacade().addBridge(second, TreeNetwork::BRIDGE_TYPE, 2));
    manager.addBridge(first);
    manager.addBridge(second);
    shell.reconnectAnswers = {shell::IDOK, shell::IDOK};
    manager.step();
    EXPECT_EQ(shell.reconnectDialogs, std::vector<uint32_t>{first.raw});
    // The second bridge is still queued after the nested tick, and stepping works again once the
    // first dialog has returned.
    manager.step();
    EXPECT_EQ(shell.reconnectDialogs, (std::vector<uint32_t>{first.raw, second.raw}));
}

} // namespace
