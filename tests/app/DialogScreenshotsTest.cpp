// Every dialog rendered once with content, as the operator sees it: each grab must show its
// controls (not an empty window), and is kept as dialog-<name>.png in the build tree, from
// where docs/screenshots takes its copies.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include <QAbstractButton>
#include <QImage>
#include <QPixmap>
#include <QProgressBar>

#include "app/CAboutDlg.h"
#include "app/CAddDevice.h"
#include "app/CChangePwInBridgeDlg.h"
#include "core/STLVector.h"
#include "app/CConnectBridgeDlg.h"
#include "app/CLockSelectionDialog.h"
#include "app/CLogWindow.h"
#include "app/CMessageDlg.h"
#include "app/CPropertyPage.h"
#include "app/CReconnectBridgeDlg.h"
#include "app/CSettings.h"
#include "app/CSynchronisationAction.h"
#include "app/CSynchronizeDlg.h"
#include "app/CUpgradeDlg.h"
#include "app/CUploadConfigDlg.h"
#include "app/ISettingsPasswords.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

// Runs each dialog through its usual entry call and photographs it while it is open. The bridge
// dialogs go through grabBridgeDialog, and the other modal ones through a callback queued on
// ui.modalRuns; either way the callback must be in place before the call that opens the dialog,
// because that call returns only when the dialog ends. The message, log and synchronisation
// windows are grabbed directly. Every picture ends in keep, which checks it for content and saves
// it. The scripted network set up in the constructor gives the bridge dialogs something to find.
class DialogScreenshotsTest : public DialogTest {
protected:
    DialogScreenshotsTest()
    {
        network.bridgesOnNetwork = {ScriptedNetwork::found(1, "192.168.1.21"), ScriptedNetwork::found(2, "192.168.1.22"),
                                    ScriptedNetwork::found(2, "192.168.1.23", false)};
        // Changes the entry for subnet 1 by its position, so that entry must stay first in the
        // list above.
        network.bridgesOnNetwork[0].m_bProtected = true;
        network.bridgesOnNetwork[0].m_strExtra = "Stage";
        // Creates missing parent folders too and accepts a folder that exists already.
        // QImage::save creates no folders, so without this every save would fail on a fresh build
        // tree.
        std::filesystem::create_directories(uitest::kScreenshotFolder);
    }
    // Grabs the window; it must hold more than its background.
    static void keep(QWidget& window, const std::string& name)
    {
        // Gives the window the size its contents ask for before it is drawn; grab renders a widget
        // even if it was never shown.
        window.adjustSize();
        const QImage image = window.grab().toImage();
        // A failed ASSERT leaves only keep, not the calling test, so the remaining dialogs are
        // still grabbed. It also protects the pixel reads below from a null image.
        ASSERT_FALSE(image.isNull()) << name;
        int colours = 0;
        QRgb first = image.pixel(0, 0);
        // Samples every third pixel in both directions and counts changes from one sample to the
        // next, since the compared colour moves along with each change. Samples A, A, B, A, C
        // count 1 at B, 2 at the second A and 3 at C, which ends both loops; a window of one flat
        // colour stays at 0.
        for (int y = 0; y < image.height() && colours < 3; y += 3)
            for (int x = 0; x < image.width() && colours < 3; x += 3)
                if (image.pixel(x, y) != first) {
                    first = image.pixel(x, y);
                    ++colours;
                }
        // Only an EXPECT, so a picture that looks empty is still saved and can be looked at.
        EXPECT_GE(colours, 3) << name << " looks empty";
        const std::string path = std::string(uitest::kScreenshotFolder) + "/dialog-" + name + ".png";
        EXPECT_TRUE(image.save(QString::fromStdString(path))) << path;
    }
    void grabBridgeDialog(ui::CDialog& dialog, const std::string& name, const std::function<int()>& run)
    {
        // Scripted before run() is called, since run() blocks inside the dialog. The reject() ends
        // that modal run; without it run() would not come back from an open dialog.
        scriptBridgeDialog([&](QDialog&) {
            keep(dialog, name);
            dialog.reject();
        });
        run();
    }
    tagPROP_ADDR_BF configuredBridge(int subnet)
    {
        const auto bridge = addBridge(subnet);
        for (int i = 0; i < 3; ++i) {
            tagPROP_ADDR_BF device;
            // The new device's address is not kept: a test that needs it asks the facade for the
            // devices of the returned bridge.
            doc.getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge);
        }
        return bridge;
    }
};

TEST_F(DialogScreenshotsTest, BridgeDialogs)
{
    // Must exist before the dialogs open: the connect and reconnect dialogs are handed this
    // address.
    const auto bridge = configuredBridge(1);
    {
        CUploadConfigDlg dialog(&doc, nullptr);
        grabBridgeDialog(dialog, "upload", [&] { return dialog.doModal(); });
    }
    {
        CConnectBridgeDlg dialog(&doc, nullptr);
        grabBridgeDialog(dialog, "connect", [&] { return dialog.connectBridge(bridge, 1); });
    }
    {
        CReconnectBridgeDlg dialog(&doc, nullptr);
        grabBridgeDialog(dialog, "reconnect", [&] { return dialog.reconnectBridge(bridge); });
    }
    {
        CSetPwInBridgeDlg dialog(&doc, "stage", nullptr);
        grabBridgeDialog(dialog, "set-bridge-password", [&] { return dialog.doModal(); });
    }
    {
        CChangePwInBridgeDlg dialog(&doc, "stage", nullptr);
        grabBridgeDialog(dialog, "change-bridge-password", [&] { return dialog.doModal(); });
    }
    CMessageDlg wait(nullptr);
    wait.setText("Connecting, please wait...");
    // No modal run is needed here, so the window is grabbed straight from the test.
    keep(wait, "message");
}

TEST_F(DialogScreenshotsTest, LogWindow)
{
    CLogWindow window(nullptr);
    window.show();
    window.addLine("Subnet # 1: the bridge with serial number 00500001 answered from 302 addresses, among them "
                   "127.1.0.7, then 127.0.0.2, 127.1.0.8, 127.1.0.9, 127.1.0.10. Another device on the network may "
                   "be repeating its identity.");
    window.addLine("Subnet # 2: the bridge with serial number 00500002 answered from several addresses: 127.0.0.9, "
                   "then 127.0.0.3. Another device on the network may be repeating its identity.");
    keep(window, "log-window");
}

TEST_F(DialogScreenshotsTest, Synchronisation)
{
    const auto first = configuredBridge(1);
    const auto second = configuredBridge(2);
    // The order matters: both bridges first, then the devices of the first and of the second
    // bridge. nodes.back() is thus a device of the second bridge, and the failing result, the
    // worker's stop and the progress value below all rely on it being synchronised last.
    std::vector<tagPROP_ADDR_BF> nodes = {first, second};
    for (const auto& bridge : {first, second}) {
        CSTLVector<tagPROP_ADDR_BF> devices;
        doc.getFacade().getDevices(devices, bridge);
        for (int32_t i = 0; i < devices.size(); ++i)
            nodes.push_back(devices[i]);
    }
    for (const auto& node : nodes)
        network.connectionStates[node.raw] = 2;
    // The one failing result belongs to the node that is held back, so the picture is taken before
    // any failure is reported.
    network.syncResults[nodes.back().raw] = false;
    // The worker stops before the last device until the picture is taken.
    std::atomic<bool> grabbed{false};
    // Called on the worker's thread, hence the atomic flag. The hold ends by itself after 4000
    // waits of 5 ms, at least 20 s: longer than the 15 s the test waits for its picture, yet not
    // endless if that wait fails.
    network.beforeSync = [&](const tagPROP_ADDR_BF& node) {
        for (int wait = 0; node == nodes.back() && !grabbed && wait < 4000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    };
    uitest::RecordingWnd frame;
    CSynchronizeDlg dialog(&frame, &doc);
    dialog.setBurstQuietTime(std::chrono::milliseconds(300));  // one batch, however loaded the machine
    // The dialog needs its handle before requests can be posted to it; it is expected to show
    // itself once the batch is under way.
    ASSERT_TRUE(dialog.createHidden());
    // One request per node. They arrive well within the quiet time of 300 ms, so they are gathered
    // into a single batch, which batchesDone() == 1 relies on.
    for (const auto& node : nodes)
        ui::postMessage(dialog.handle(), ui::WM_APP_SYNC_REQUEST, 0x10001, node.raw);
    // All nodes but the held one are done: with 8 nodes the bar stands at 7. The picture therefore
    // shows a batch in progress, the same on each run.
    ASSERT_TRUE(waitFor([&] { return dialog.isShown() && dialog.progressBar()->value() == static_cast<int>(nodes.size()) - 1; }, 15000));
    keep(dialog, "synchronize");
    // Releases the worker, and only after the grab; set earlier, the batch could finish before the
    // picture is taken.
    grabbed = true;
    // Lets the batch end before the window goes, because the worker's callback refers to nodes and
    // grabbed in this function.
    waitFor([&] { return dialog.batchesDone() == 1; }, 15000);
    dialog.destroyWindow();
}

TEST_F(DialogScreenshotsTest, DeviceAndSettingsDialogs)
{
    configuredBridge(3);
    {
        CAddDevice dialog(&doc, nullptr);
        // Queued before addDevice() opens the dialog. The callback returns 0, the value of
        // QDialog::Rejected, so the dialog ends as cancelled and the address in added is of no
        // interest.
        ui.modalRuns.push_back([&](QDialog&) {
            keep(dialog, "add-device");
            return 0;
        });
        tagPROP_ADDR_BF added;
        dialog.addDevice(added);
    }
    {
        CAboutDlg dialog(nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            keep(dialog, "about");
            return 0;
        });
        dialog.doModal();
    }
    {
        CUpgradeDlg dialog({{"Amp 1001 (P34)", 42}, {"Amp 1002 (P34)", 42}, {"Amp 1003 (P1)", 75}}, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            keep(dialog, "upgrade");
            return 0;
        });
        dialog.doModal();
    }
    {
        CLockSelectionDialog dialog(&doc, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            keep(dialog, "confirm-lock-type");
            return 0;
        });
        dialog.doModal();
    }
    {
        CSynchronisationAction dialog(&doc, nullptr);
        ui.modalRuns.push_back([&](QDialog&) {
            keep(dialog, "confirm-sync-direction");
            return 0;
        });
        dialog.doModal();
    }
    // The settings need some password service, but no password is asked for while the pages are
    // grabbed. Each request therefore reports failure, and scramble hands the text back unchanged.
    class NoPasswords : public ISettingsPasswords {
        bool getNewPassword(QWidget*, int, int, int, int, CSTLString&) override { return false; }
        bool changePassword(QWidget*, int, int, int, int, const CSTLString&, CSTLString&) override { return false; }
        bool changeScrambledPassword(QWidget*, int, int, int, int, const CSTLString&, CSTLString&) override { return false; }
        bool validatePassword(QWidget*, int, int, const CSTLString&) override { return false; }
        bool validateScrambledPassword(QWidget*, int, int, const CSTLString&) override { return false; }
        CSTLString scramble(const CSTLString& clearText) override { return clearText; }
    } passwords;
    // Set before the settings are built from the document, so that the connection password is
    // there when the pages are filled.
    doc.setConnectionPassword("stage");
    ui.modalRuns.push_back([&](QDialog& dialog) {
        // The sheet is not a variable of this test as the dialogs above are, so it is taken from
        // the argument. A cast to a reference throws if some other dialog is running.
        auto& sheet = dynamic_cast<CSettingsSheet&>(dialog);
        const char* names[] = {"settings-general", "settings-locks", "settings-security", "settings-synchronization"};
        // names is indexed by page number, so it must follow the sheet's page order and hold a
        // name for each page; a page added to the sheet needs one here.
        for (int page = 0; page < sheet.pageCount(); ++page) {
            sheet.setActivePage(page);
            keep(sheet, names[page]);
        }
        return 0;
    });
    CSettings(&doc, passwords, nullptr).doModal();
}

} // namespace
} // namespace apptest
