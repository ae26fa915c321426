// The bridge dialogs' query on a slow network: the operator can always leave the dialog while it
// runs, a second refresh never starts a second query, and a query that spans a synchronisation
// batch (which disables the main window, and with it the dialog) leaves the dialog usable.
#include <chrono>
#include <thread>

#include <QAbstractButton>
#include <QApplication>
#include <QTest>
#include <QTimer>

#include "app/CConnectBridgeDlg.h"
#include "app/CMessageDlg.h"
#include "app/CSynchronizeDlg.h"
#include "res/ResourceIds.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

constexpr int kOnlineState = 2;
constexpr unsigned kAutomaticRequest = 0x10000;

class BridgeQueryTest : public DialogTest {
protected:
    BridgeQueryTest()
    {
        bridge = addBridge(1);
        network.bridgesOnNetwork = {ScriptedNetwork::found(1, "127.0.0.2")};
        network.holdSearches();
    }
    ~BridgeQueryTest() override { network.releaseSearches(); }

    // Runs the action once the condition holds, polled by a timer: the dialog's query waits in
    // an event loop of its own, so the test acts from events too. The actions belong to the next
    // dialog run: those still waiting when it ends are dropped.
    void once(std::function<bool()> condition, std::function<void()> action)
    {
        auto* timer = new QTimer(&m_timers);
        QObject::connect(timer, &QTimer::timeout, timer, [timer, condition = std::move(condition), action = std::move(action)] {
            if (!condition())
                return;
            timer->stop();
            action();
        });
        timer->start(5);
    }
    void whileSearching(std::function<void()> action)
    {
        once([this] { return network.searchesRunning() > 0; }, std::move(action));
    }
    // Runs the connect dialog (modal, shown as a modal run shows it) until it has gone, with the
    // test's actions coming from events; its result, or -1 when it stays.
    int runConnectDialog(CConnectBridgeDlg& dialog)
    {
        ui.modalRuns.push_back([](QDialog& shown) {
            shown.setResult(-1);
            shown.setWindowModality(Qt::ApplicationModal);
            shown.show();
            waitFor([&] { return !shown.isVisible(); }, 8000);
            const int result = shown.result();
            shown.hide();
            return result;
        });
        const int result = dialog.connectBridge(bridge, 1);
        qDeleteAll(m_timers.findChildren<QTimer*>());
        return result;
    }
    static bool waitWindowShown()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (dynamic_cast<CMessageDlg*>(window) && window->isVisible())
                return true;
        return false;
    }

    tagPROP_ADDR_BF bridge;

private:
    QObject m_timers;
};

TEST_F(BridgeQueryTest, TheOperatorLeavesTheDialogWhileItsQueryRuns)
{
    const std::vector<std::pair<const char*, std::function<void(CConnectBridgeDlg&)>>> ways = {
        {"Escape", [](CConnectBridgeDlg& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); }},
        {"Cancel", [](CConnectBridgeDlg& dialog) {
             QTest::mouseClick(qobject_cast<QAbstractButton*>(dialog.getDlgItem(ui::IDCANCEL)), Qt::LeftButton);
         }},
        {"Escape on the wait window", [](CConnectBridgeDlg& dialog) {
             for (QObject* child : dialog.children())
                 if (auto* waitWindow = dynamic_cast<CMessageDlg*>(child))
                     QTest::keyClick(waitWindow, Qt::Key_Escape);
         }},
    };
    for (const auto& [way, leave] : ways) {
        SCOPED_TRACE(way);
        network.holdSearches();
        CConnectBridgeDlg dialog(&doc, nullptr);
        bool goneAtOnce = false;
        whileSearching([&, leave = leave] {
            ASSERT_TRUE(waitWindowShown());
            leave(dialog);
            // Gone, with its wait window, while the network still has not answered.
            goneAtOnce = !dialog.isVisible() && !waitWindowShown() && network.searchesRunning() == 1;
            network.releaseSearches();
        });
        EXPECT_EQ(runConnectDialog(dialog), ui::IDCANCEL);
        EXPECT_TRUE(goneAtOnce);
        // The late answer is neither listed nor reported, and nothing was connected.
        EXPECT_EQ(dialog.bridgeList()->getItemCount(), 0);
        EXPECT_TRUE(ui.messageBoxes.empty());
        EXPECT_TRUE(network.connects.empty());
    }
}

TEST_F(BridgeQueryTest, ARefreshAskedForWhileTheQueryRunsStartsNoSecondQuery)
{
    CConnectBridgeDlg dialog(&doc, nullptr);
    whileSearching([&] {
        // The dialog shown again (which asks for a refresh), and Refresh itself.
        dialog.hide();
        dialog.show();
        ui::postMessage(dialog.handle(), ui::WM_COMMAND, res::IDC_REFRESH, 0);
        QTimer::singleShot(100, [&] { network.releaseSearches(); });
    });
    once([&] { return dialog.bridgeList()->getItemCount() > 0 && dialog.isEnabled(); },
         [&] { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_EQ(runConnectDialog(dialog), ui::IDCANCEL);
    EXPECT_EQ(network.mostSearchesAtOnce(), 1);
    EXPECT_EQ(dialog.foundBridges().size(), 1u);
}

// Going online: the first bridge connects and the connect dialog of the second opens; the first
// bridge's synchronisation batch disables the main window, and with it the dialog, before the
// dialog's query starts. The batch ends during the query; afterwards the dialog is usable and
// has the keyboard back.
TEST_F(BridgeQueryTest, AQueryThatSpansASynchronisationBatchLeavesTheDialogUsable)
{
    const tagPROP_ADDR_BF synchronised = addBridge(2);
    network.connectionStates = {{synchronised.raw, kOnlineState}};
    uitest::RecordingWnd mainWindow;
    mainWindow.show();
    CSynchronizeDlg synchronisation(&mainWindow, &doc);
    ASSERT_TRUE(synchronisation.createHidden());
    // The batch lasts until the dialog's query has started.
    network.beforeSync = [this](const tagPROP_ADDR_BF&) {
        for (int tries = 0; tries < 800 && network.searchesRunning() == 0; ++tries)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    };
    CConnectBridgeDlg dialog(&doc, &mainWindow);
    ui::postMessage(synchronisation.handle(), ui::WM_APP_SYNC_REQUEST, 1 | kAutomaticRequest, synchronised.raw);
    ASSERT_TRUE(waitFor([&] { return synchronisation.isShown(); }));
    ASSERT_FALSE(dialog.isEnabled());

    once([&] { return synchronisation.batchesDone() > 0; }, [&] { network.releaseSearches(); });
    bool usable = false;
    bool hasKeyboard = false;
    once([&] { return dialog.bridgeList()->getItemCount() > 0; },
         [&] {
             usable = dialog.isEnabled();
             hasKeyboard = QApplication::activeWindow() == &dialog;
             QTest::keyClick(&dialog, Qt::Key_Escape);
         });
    EXPECT_EQ(runConnectDialog(dialog), ui::IDCANCEL);
    EXPECT_TRUE(usable);
    EXPECT_TRUE(hasKeyboard);
    EXPECT_TRUE(mainWindow.isEnabled());
    synchronisation.destroyWindow();
}

} // namespace
} // namespace apptest
