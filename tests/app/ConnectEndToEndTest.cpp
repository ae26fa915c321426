// The connect path against the bridge simulator: the bridge selection finds the simulated
// bridge, the connect dialog connects it with the program's password, and a wrong password or
// a bridge that goes away while the dialog waits ends in the connect error and leaves the
// configured bridge unconnected.
#include <QAbstractButton>
#include <QTest>

#include "app/CConnectBridgeDlg.h"
#include "app/CUploadConfigDlg.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/document/support/SimulatedShow.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

// Drives the dialogs through a search and a connection to the simulator instead of scripted
// answers. startShow comes first, with the simulator's options, because the tests then rely on
// bridges; goOnline follows, and the dialog runs with its steps queued beforehand. Outcomes are
// read from the dialog's result, the recorded message boxes and the bridge's I_CONN_STATE, where
// kOnline and above counts as connected.
class ConnectEndToEndTest : public doctest::SimulatedShow {
protected:
    void goOnline() { ASSERT_TRUE(doc->changeMode(CAppState::CMode(CAppState::CMode::ONLINE), false)); }
    static void press(ui::CDialog& dialog, unsigned id)
    {
        QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.getDlgItem(id)), Qt::LeftButton);
    }
    // Runs the connect dialog for the first configured bridge with the steps.
    int runConnect(const std::function<void(CConnectBridgeDlg&)>& steps)
    {
        CConnectBridgeDlg dialog(doc.get(), nullptr);
        scriptBridgeDialog(ui, [&](QDialog&) { steps(dialog); });
        // The 1 is the subnet number of the first bridge, the one the error texts name.
        return dialog.connectBridge(bridges[0].node, 1);
    }

    // scope is given ui, so ui is declared first: it is built before scope and destroyed after it.
    uitest::ScriptedUiServices ui;
    ui::ScopedUiServices scope{ui};
};

TEST_F(ConnectEndToEndTest, ConnectsTheSimulatedBridgeWithTheProgramsPassword)
{
    startShow({"--password", "stage"});
    goOnline();
    doc->setConnectionPassword("stage");
    const int result = runConnect([&](CConnectBridgeDlg& dialog) {
        ASSERT_EQ(dialog.bridgeList()->getItemCount(), 1);
        EXPECT_EQ(dialog.bridgeList()->getItemText(0, 2), bridges[0].ip);
        // The simulator was started with a password, and the list shows that as the locked image
        // beside the IP address.
        EXPECT_EQ(dialog.bridgeList()->getSubItemImage(0, 2), CBridgeSelectionDlg::IMG_LOCKED);
        EXPECT_EQ(dialog.selection().size(), 1u);
        press(dialog, ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDOK);
    EXPECT_TRUE(ui.messageBoxes.empty());
    // The online state may be reached only after the dialog has ended, so it is waited for rather
    // than read once.
    EXPECT_TRUE(waitFor([&] { return intAt(bridges[0].node, I_CONN_STATE) >= kOnline; }));
}

TEST_F(ConnectEndToEndTest, AWrongPasswordEndsInTheConnectError)
{
    startShow({"--password", "stage"});
    goOnline();
    doc->setConnectionPassword("wrong");
    const int result = runConnect([&](CConnectBridgeDlg& dialog) { press(dialog, ui::IDOK); });
    EXPECT_EQ(result, ui::IDCANCEL);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text,
              "Error connecting to subnet # 1 (" + bridges[0].ip + "): Incorrect authentication password.\n");
    EXPECT_LT(intAt(bridges[0].node, I_CONN_STATE), kOnline);
}

TEST_F(ConnectEndToEndTest, ABridgeThatGoesAwayWhileTheDialogWaitsIsNotConnected)
{
    startShow({});
    goOnline();
    const int result = runConnect([&](CConnectBridgeDlg& dialog) {
        ASSERT_EQ(dialog.selection().size(), 1u);
        // The search has already listed and ticked the bridge, so the failure has to come from the
        // connect itself. The tick is asserted first because OK without one leaves the dialog
        // open.
        command("down");
        press(dialog, ui::IDOK);
    });
    EXPECT_EQ(result, ui::IDCANCEL);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text.rfind("Error connecting to subnet # 1 (" + bridges[0].ip + "): ", 0), 0u)
        << ui.messageBoxes[0].text;
    EXPECT_LT(intAt(bridges[0].node, I_CONN_STATE), kOnline);
}

TEST_F(ConnectEndToEndTest, UploadTakesTheNetworksBridgeAndDevicesIntoAnEmptyConfiguration)
{
    startShow({});
    // The show starts with this bridge configured; it is removed so that whatever is configured at
    // the end came from the upload. Its old node is not used after this.
    ASSERT_TRUE(facade().removeBridge(bridges[0].node));
    goOnline();
    CUploadConfigDlg dialog(doc.get(), nullptr);
    scriptBridgeDialog(ui, [&](QDialog&) { press(dialog, ui::IDOK); });
    EXPECT_EQ(dialog.doModal(), ui::IDOK);
    EXPECT_TRUE(ui.messageBoxes.empty());
    CSTLVector<tagPROP_ADDR_BF> configured;
    ASSERT_TRUE(facade().getBridges(configured, PA_ROOT));
    ASSERT_EQ(configured.size(), 1);
    CSTLVector<tagPROP_ADDR_BF> devices;
    ASSERT_TRUE(facade().getDevices(devices, configured[0]));
    // Only the number of devices is compared, not which they are.
    EXPECT_EQ(static_cast<std::size_t>(devices.size()), std::size(bridgesim::kDefaultAmps));
}

} // namespace
} // namespace apptest
