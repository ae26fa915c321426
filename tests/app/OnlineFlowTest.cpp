// Going online and offline: the configured bridges connected to the ones found, the devices
// paired, the failures reported, the operations lock asked to be left first, and the profile's
// "Online" following the mode.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QListWidget>
#include <QTest>
#include <QTimer>

#include "VorUzu/model/CfgDevInfo.h"
#include "app/CConnectBridgeDlg.h"
#include "app/CEncryptedPasswordValidationDlg.h"
#include "app/CLogWindow.h"
#include "app/CMessageDlg.h"
#include "app/CDestructiveCrypt.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "tests/app/support/DialogTestBed.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"

using namespace apptest;
using CMode = CAppState::CMode;

namespace {

// Drives the document from offline to online against a scripted network and scripted message
// boxes, then reads back what was tried, said and stored. A test adds the configured bridges, puts
// what the search is to find into network.bridgesOnNetwork, and then calls goOnline(), whose
// result says whether the mode was reached. The evidence is what the network recorded in connects
// and associations, the boxes in ui.messageBoxes and the profile entry. Answers to boxes and
// dialogs have to be queued before goOnline(), because the questions come up inside that call.
class OnlineFlowTest : public FrameFixture {
protected:
    void SetUp() override
    {
        FrameFixture::SetUp();
        // Started: the state handler asks and writes from now on.
        ui::sendMessage(frame->handle(), ui::WM_APP_STARTUP, CMainFrame::STARTUP_FILE_OPENED, 0);
        document->setConfirmSyncDirection(false);
        // Boxes recorded while starting up are dropped, since the tests count from zero.
        ui.messageBoxes.clear();
    }
    bool goOnline() { return document->changeMode(CMode(CMode::ONLINE), true); }
    // The connects tried: configured bridge, IP address of the found one.
    std::vector<std::pair<uint32_t, std::string>> triedBridges() const
    {
        // Keeps the order of the connects and any repeats, so comparing with an expected list also
        // catches a second try or a wrong order.
        std::vector<std::pair<uint32_t, std::string>> tried;
        for (const ScriptedNetwork::Call& call : network.connects) tried.emplace_back(call.bridge, call.ip);
        return tried;
    }
    // The identity is what shows up in network.associations; the number and the serial are the two
    // keys a device can be paired by.
    static CPhysDevInfo foundDevice(uint32_t identity, int number, const char* serial)
    {
        CPhysDevInfo info;
        info.m_uniqueID = CUniqueID(identity);
        info.m_nDeviceNumber = number;
        info.m_strSerialNo = serial;
        return info;
    }
};

TEST_F(OnlineFlowTest, EveryConfiguredBridgeIsConnectedToTheBridgeOfItsSubnet)
{
    const PA first = addBridge(1);
    const PA second = addBridge(2);
    // Found in the reverse of the configured order: pairing by position would give subnet 1 the
    // address 127.0.0.3. The connects themselves are expected in configured order.
    network.bridgesOnNetwork = {ScriptedNetwork::found(2, "127.0.0.3"), ScriptedNetwork::found(1, "127.0.0.2")};
    EXPECT_TRUE(goOnline());
    EXPECT_EQ(document->getMode().getValue(), CMode::ONLINE);
    const std::vector<std::pair<uint32_t, std::string>> expected = {{first.raw, "127.0.0.2"}, {second.raw, "127.0.0.3"}};
    EXPECT_EQ(triedBridges(), expected);
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_FALSE(frame->logWindow().isVisible());
    // The -1 is what getInt hands back when the entry is absent, so 1 here and 0 below prove that
    // each change of mode wrote it.
    EXPECT_EQ(ui::Profile::getInt("View Mode", "Online", -1), 1);

    EXPECT_TRUE(document->changeMode(CMode(CMode::OFFLINE), true));
    EXPECT_EQ(ui::Profile::getInt("View Mode", "Online", -1), 0);
}

TEST_F(OnlineFlowTest, ABridgeThatRefusesIsReportedAndNothingConnectedLeavesTheProgramOffline)
{
    addBridge(3);
    network.bridgesOnNetwork = {ScriptedNetwork::found(3, "127.0.0.4")};
    // The result 9 is what the report below words as an incorrect authentication password.
    network.connectResults[3] = 9;
    EXPECT_FALSE(goOnline());
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text,
              "Error connecting to subnet # 3 (127.0.0.4): Incorrect authentication password.\n");
    // The mask keeps the icon bits only, so the choice of buttons is not part of this check.
    EXPECT_EQ(ui.messageBoxes[0].flags & 0xF0, ui::MB_ICONEXCLAMATION);
    // The bridge was tried once: it does not come back in the manual pass.
    EXPECT_EQ(network.connects.size(), 1u);
}

TEST_F(OnlineFlowTest, OfTwoBridgesOnOneSubnetTheFirstIsTakenAndTheUserWarnedOnce)
{
    addBridge(1);
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2"), ScriptedNetwork::found(1, "127.0.0.5"),
                                ScriptedNetwork::found(1, "127.0.0.6")};
    EXPECT_TRUE(goOnline());
    ASSERT_EQ(network.connects.size(), 1u);
    EXPECT_EQ(network.connects[0].ip, "127.0.0.2");
    // Two surplus bridges answered, yet there is one box: the warning is per subnet, not per extra
    // bridge.
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text,
              "There are more than one bridge with subnet number 1 on the network. \n"
              "Connected to bridge with IP address 127.0.0.2. ");
}

// Anyone on the network can repeat a bridge's identity: the operator reads in the log that it
// came from several addresses, and how many when the search named fewer, and the log stays shut
// for a bridge that answered alone.
TEST_F(OnlineFlowTest, AnIdentityClaimedFromSeveralAddressesIsLogged)
{
    // Reads the log from top to bottom. Without a list widget it returns no lines, so the
    // comparison fails instead of crashing.
    const auto logLines = [this] {
        std::vector<std::string> lines;
        if (auto* list = frame->logWindow().findChild<QListWidget*>())
            for (int i = 0; i < list->count(); ++i) lines.push_back(list->item(i)->text().toStdString());
        return lines;
    };
    const struct {
        uint32_t count;
        bool more;
        const char* answered;
    } claims[] = {
        {3, false, "answered from several addresses: "},
        {400, false, "answered from 400 addresses, among them "},
        {4097, true, "answered from at least 4097 addresses, among them "},
    };
    addBridge(1);
    // Subnet 1 answers from one address and adds nothing to the expected lines.
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    std::vector<std::string> expected;
    for (int32_t subnet = 2; subnet <= 4; ++subnet) {
        // Subnets 2, 3 and 4 take rows 0, 1 and 2.
        const auto& claim = claims[subnet - 2];
        addBridge(subnet);
        CPhysBridgeInfo claimed = ScriptedNetwork::found(subnet, "127.0.0.9");
        claimed.m_strOtherAddresses = "127.0.0.3, 127.0.0.4";
        claimed.m_nAddressCount = claim.count;
        claimed.m_bMoreAddresses = claim.more;
        network.bridgesOnNetwork.push_back(claimed);
        expected.push_back("Subnet # " + std::to_string(subnet) + ": the bridge with serial number " +
                           claimed.m_strSerialNo.c_str() + " " + claim.answered +
                           "127.0.0.9, then 127.0.0.3, 127.0.0.4. Another device on the network may be repeating "
                           "its identity.");
    }
    EXPECT_TRUE(goOnline());
    // A repeated identity is logged but does not stop the connect: all four bridges are tried.
    EXPECT_EQ(network.connects.size(), 4u);
    EXPECT_TRUE(frame->logWindow().isVisible());
    EXPECT_EQ(logLines(), expected);
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(OnlineFlowTest, BridgesTheProgramCannotDriveAreNeverTried)
{
    addBridge(1);
    CPhysBridgeInfo unsupported = ScriptedNetwork::found(1, "127.0.0.2");
    // The subnet matches the configured bridge, so this flag is the one reason left for not trying
    // it.
    unsupported.m_bSupported = false;
    network.bridgesOnNetwork = {unsupported};
    EXPECT_FALSE(goOnline());
    EXPECT_TRUE(network.connects.empty());
}

// While a connect runs the window it started from is blocked, and the wait window over it says
// why: in the colours of a window in use, not greyed with the blocked one.
TEST_F(OnlineFlowTest, TheConnectingWindowIsDrawnEnabledOverTheWindowItWaitsFor)
{
    addBridge(1);
    addBridge(2);
    // Subnet 1 connects in the automatic pass, over the main window; subnet 2 has no candidate,
    // so its connect dialog connects the bridge of a subnet no configured bridge uses.
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2"), ScriptedNetwork::found(9, "127.0.0.9")};
    scriptBridgeDialog(ui, [](QDialog& dialog) {
        auto& connect = dynamic_cast<CConnectBridgeDlg&>(dialog);
        connect.SelectBridgeRow(0);
        // The connect is started through the dialog's own button, so the wait window comes up over
        // this dialog.
        QTest::mouseClick(qobject_cast<QAbstractButton*>(connect.getDlgItem(ui::IDOK)), Qt::LeftButton);
    });
    // Each connect waits on its thread until the user-interface thread has looked at the
    // screen, as the operator would while it runs.
    std::mutex lock;
    std::condition_variable lookedAt;
    // Connects begun and connects looked at, both guarded by the mutex. Equal counts mean that no
    // connect is waiting for a look.
    int connecting = 0;
    int looked = 0;
    network.beforeConnect = [&](const PA&) {
        std::unique_lock hold(lock);
        // Each connect waits for its own number: the second needs looked to reach 2, so the look
        // that released the first cannot release it too.
        const int mine = ++connecting;
        // The time limit keeps a look that never comes from hanging the test; the comparison of
        // what was seen then fails instead.
        lookedAt.wait_for(hold, std::chrono::seconds(10), [&] { return looked >= mine; });
    };
    std::vector<std::string> seen;
    QTimer look;
    // The timer belongs to this thread and fires only while goOnline() lets events be processed
    // here, which is also what lets the wait window be drawn.
    look.callOnTimeout([&] {
        {
            const std::lock_guard hold(lock);
            // Ticks before, between and after the connects record nothing, so the 5 ms interval
            // does not add duplicates to the list.
            if (looked == connecting)
                return;
        }
        // Qt counts a dialog as top-level even when it has a parent, so the wait window is found
        // here. Widgets may be read only on this thread, not from the connect's.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            auto* wait = dynamic_cast<CMessageDlg*>(window);
            if (!wait || !wait->isVisible())
                continue;
            const bool enabled = wait->isEnabled() && wait->getDlgItem(res::IDC_MESSAGE_TEXT)->isEnabled();
            seen.push_back(wait->text() + (enabled ? " enabled" : " greyed") +
                           (wait->parentWidget()->isEnabled() ? "" : " over a blocked window"));
        }
        {
            // Counted only after the windows were read: until then the connect is held back and
            // the wait window cannot close under the loop.
            const std::lock_guard hold(lock);
            ++looked;
        }
        lookedAt.notify_all();
    });
    look.start(5);
    EXPECT_TRUE(goOnline());
    look.stop();
    // The hook refers to locals of this test, while the network belongs to the fixture and
    // outlives them.
    network.beforeConnect = nullptr;
    ASSERT_EQ(network.connects.size(), 2u);
    const std::string shown = "Connecting, please wait... enabled over a blocked window";
    EXPECT_EQ(seen, (std::vector<std::string>{shown, shown})) << "over the main window, then over the dialog";
}

TEST_F(OnlineFlowTest, DevicesOfAnOfflineConfigurationArePairedByTheirNumber)
{
    const PA bridge = addBridge(1, 2);
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    // Listed in reverse, so pairing by position would fail: number 1 has identity 70 and must go
    // to the first configured device, number 2 has 71 and goes to the second.
    network.foundDevices[bridge.raw] = {foundDevice(71, 2, "00001002"), foundDevice(70, 1, "00001001")};
    EXPECT_TRUE(goOnline());
    CSTLVector<PA> devices;
    document->getFacade().getDevices(devices, bridge);
    // The indexes 0 and 1 below depend on this.
    ASSERT_EQ(devices.size(), 2);
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{devices[0].raw, 70}, {devices[1].raw, 71}};
    EXPECT_EQ(network.associations, expected);
}

TEST_F(OnlineFlowTest, DevicesWithSerialNumbersArePairedBySerialFirst)
{
    const PA bridge = addBridge(1, 2);
    CSTLVector<PA> devices;
    document->getFacade().getDevices(devices, bridge);
    ASSERT_EQ(devices.size(), 2);
    // The first device knows its serial number; the second is paired by its number.
    network.editDevInfo[devices[0].raw] = [](CCfgDevInfo& info) { info.m_strSerialNo = "00001005"; };
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    // Identity 81 has the number 7, which no configured device uses, so only its serial can pair
    // it; "1005" has to equal "00001005", leading zeros aside. Identity 80 has an unknown serial
    // and goes to the second device by its number 2.
    network.foundDevices[bridge.raw] = {foundDevice(80, 2, "00000077"), foundDevice(81, 7, "1005")};
    EXPECT_TRUE(goOnline());
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {{devices[0].raw, 81}, {devices[1].raw, 80}};
    EXPECT_EQ(network.associations, expected);
}

TEST_F(OnlineFlowTest, GoingOnlineWhileOperationsAreLockedNeedsTheUsersConsent)
{
    addBridge(1);
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    // Asserted because without the lock there would be no question to answer.
    ASSERT_TRUE(document->lockOperations(false));

    ui.messageBoxAnswers.push_back(ui::IDNO);
    EXPECT_FALSE(goOnline());
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
    EXPECT_TRUE(document->isOperationsLocked());
    EXPECT_EQ(ui::Profile::getInt("View Mode", "Online", -1), -1) << "a refusal writes nothing";
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Unlock operations? ");

    // The refusal left the lock in place, so the second attempt asks again, and Yes releases it
    // before the mode changes.
    ui.messageBoxAnswers.push_back(ui::IDYES);
    EXPECT_TRUE(goOnline());
    EXPECT_FALSE(document->isOperationsLocked());
    EXPECT_EQ(document->getMode().getValue(), CMode::ONLINE);
}

TEST_F(OnlineFlowTest, WithPasswordProtectionTheLockIsLeftOnlyWithTheRightPassword)
{
    addBridge(1);
    network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
    // Encrypt writes as many bytes as the clear text has, plus a terminating zero: 7 for "secret".
    char scrambled[16];
    CDestructiveCrypt().Encrypt(scrambled, "secret");
    document->setLockPassword(scrambled);
    document->setPasswordProtection(true);
    ASSERT_TRUE(document->lockOperations(false));

    answerDialog<CEncryptedPasswordValidationDlg>(ui::IDCANCEL);
    EXPECT_FALSE(goOnline());
    EXPECT_TRUE(document->isOperationsLocked());

    // Only the dialog's result is scripted, no password is typed: IDOK stands for a password the
    // dialog accepted.
    answerDialog<CEncryptedPasswordValidationDlg>(ui::IDOK);
    EXPECT_TRUE(goOnline());
    EXPECT_FALSE(document->isOperationsLocked());
}

TEST_F(OnlineFlowTest, AnEmptyConfigurationOffersTheStartupChoiceOnTheWayOnline)
{
    // No bridge was added, so a dialog comes up on the way; cancelling it leaves the mode as it
    // was.
    ui.modalRuns.push_back([](QDialog&) { return ui::IDCANCEL; });
    EXPECT_FALSE(goOnline());
    EXPECT_EQ(ui.modalTitles.size(), 1u);
    EXPECT_EQ(document->getMode().getValue(), CMode::OFFLINE);
}

} // namespace
