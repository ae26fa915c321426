// The synchronisation dialog: which requests it takes, how a burst becomes one batch run
// oldest first with one row per subnet, what the rows and the progress show when the batch
// ends, and a shutdown in the middle of a batch.
#include <atomic>
#include <chrono>
#include <optional>
#include <thread>

#include <QProgressBar>

#include "app/CSynchronizeDlg.h"
#include "tests/app/support/DialogTestBed.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace apptest {
namespace {

constexpr unsigned kAutomatic = 0x10000;
constexpr int kOffline = 1;
constexpr int kOnline = 2;
constexpr int kSynchronised = 3;

class SynchronizeDlgTest : public DialogTest {
protected:
    // What the dialog showed when it told the main window that the batch was done.
    struct Finished {
        int progress = -1;
        int progressEnd = -1;
        bool mainWindowEnabled = true;
        bool dialogEnabled = false;  // the dialog and its list and progress bar
        std::vector<std::vector<std::string>> rows;  // columns 1, 4, 5
        std::vector<int> statusImages;
        std::vector<int> rowProgress;
    };

    SynchronizeDlgTest()
    {
        bridge = addBridge(4);
        for (int i = 0; i < 2; ++i) {
            tagPROP_ADDR_BF device;
            EXPECT_TRUE(doc.getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridge));
            devices.push_back(device);
        }
        network.connectionStates = {{bridge.raw, kOnline}, {devices[0].raw, kOnline}, {devices[1].raw, kOnline}};
        frame.onReceive = [this](unsigned message, ui::WPARAM, ui::LPARAM) {
            if (message == ui::WM_USER_SYNC_DONE)
                finished.push_back(look());
        };
        // The requests a test posts together are one burst even on a loaded machine.
        dialog.setBurstQuietTime(std::chrono::milliseconds(300));
        EXPECT_TRUE(dialog.createHidden());
    }
    ~SynchronizeDlgTest() override { dialog.destroyWindow(); }

    void request(const tagPROP_ADDR_BF& node, unsigned direction = 1, bool automatic = true)
    {
        ui::postMessage(dialog.handle(), ui::WM_APP_SYNC_REQUEST, direction | (automatic ? kAutomatic : 0), node.raw);
    }
    Finished look()
    {
        Finished now;
        now.progress = dialog.progressBar()->value();
        now.progressEnd = dialog.progressBar()->maximum();
        now.mainWindowEnabled = frame.isEnabled();
        now.dialogEnabled = dialog.isEnabled() && dialog.subnetList()->isEnabled() && dialog.progressBar()->isEnabled();
        ui::CCustomListCtrl& list = *dialog.subnetList();
        for (int row = 0; row < list.getItemCount(); ++row) {
            now.rows.push_back({list.getItemText(row, 1), list.getItemText(row, 4), list.getItemText(row, 5)});
            now.statusImages.push_back(list.getSubItemImage(row, 3));
            now.rowProgress.push_back(list.progressBar(row) ? list.progressBar(row)->maximum() : -1);
        }
        return now;
    }
    bool batchesDone(int count) { return waitFor([&] { return dialog.batchesDone() >= count; }); }

    tagPROP_ADDR_BF bridge;
    std::vector<tagPROP_ADDR_BF> devices;
    uitest::RecordingWnd frame;
    CSynchronizeDlg dialog{&frame, &doc};
    std::vector<Finished> finished;
};

TEST_F(SynchronizeDlgTest, ABurstIsOneBatchRunOldestFirstWithOneRowPerSubnet)
{
    request(bridge);
    request(devices[0]);
    request(devices[1]);
    request(devices[0]);  // the same request again before the worker wakes: once
    ASSERT_TRUE(batchesDone(1));
    EXPECT_EQ(network.syncs, (std::vector<std::pair<uint32_t, int>>{{bridge.raw, 1}, {devices[0].raw, 1}, {devices[1].raw, 1}}));
    ASSERT_EQ(finished.size(), 1u);
    const Finished& end = finished[0];
    EXPECT_EQ(end.progress, 3);
    EXPECT_EQ(end.progressEnd, 3);
    EXPECT_FALSE(end.mainWindowEnabled);
    EXPECT_TRUE(end.dialogEnabled) << "the dialog over the blocked main window looks disabled";
    EXPECT_EQ(end.rows, (std::vector<std::vector<std::string>>{{"4", "2", "0"}}));
    EXPECT_EQ(end.rowProgress, std::vector<int>{2});
    EXPECT_EQ(end.statusImages, std::vector<int>{1});
    // Afterwards the dialog is hidden and empty, and the main window usable again.
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_FALSE(dialog.isShown());
    EXPECT_EQ(dialog.subnetList()->getItemCount(), 0);
    EXPECT_FALSE(doc.isSynchronising());
}

TEST_F(SynchronizeDlgTest, ABatchDuringANetworkCallLooksEnabledAndLeavesTheMainWindowToTheCall)
{
    std::optional<CWindowBlock> call(std::in_place, &frame);
    ASSERT_FALSE(dialog.isEnabled()) << "disabled with the main window";
    request(bridge);
    ASSERT_TRUE(batchesDone(1));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_TRUE(finished[0].dialogEnabled);
    EXPECT_FALSE(frame.isEnabled()) << "the call still runs";
    call.reset();
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_TRUE(dialog.isEnabled());
}

TEST_F(SynchronizeDlgTest, ADeviceWhoseBridgeIsOfflineFailsAndIsMarked)
{
    network.connectionStates[bridge.raw] = kOffline;
    request(devices[0], 0);
    request(devices[1], 0);
    ASSERT_TRUE(batchesDone(1));
    EXPECT_TRUE(network.syncs.empty());
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].rows, (std::vector<std::vector<std::string>>{{"4", "0", "2"}}));
    EXPECT_EQ(finished[0].statusImages, std::vector<int>{2});
    EXPECT_EQ(finished[0].progress, 2);
}

TEST_F(SynchronizeDlgTest, RequestsForOtherNodesOrStatesAreIgnored)
{
    const tagPROP_ADDR_BF channel = withChannel(devices[0], 1);
    network.connectionStates[channel.raw] = kOnline;
    network.connectionStates[devices[1].raw] = kOffline;
    request(channel);
    request(devices[1]);                    // offline
    request(devices[0], 1, false);          // a request by hand needs the synchronised state
    network.syncResults[bridge.raw] = false;
    request(bridge, 0);                     // the one that stands
    ASSERT_TRUE(batchesDone(1));
    EXPECT_EQ(network.syncs, (std::vector<std::pair<uint32_t, int>>{{bridge.raw, 0}}));
    // A bridge alone finishes its row, whatever its result.
    EXPECT_EQ(finished[0].statusImages, std::vector<int>{1});

    network.connectionStates[devices[0].raw] = kSynchronised;
    request(devices[0], 1, false);
    ASSERT_TRUE(batchesDone(2));
    EXPECT_EQ(network.syncs.back(), std::make_pair(devices[0].raw, 1));
}

TEST_F(SynchronizeDlgTest, TheUserInterfaceTakesARequestWithoutReadingTheTree)
{
    // The tree may be held by a synchronisation for as long as its bridge takes to answer: the
    // states are read on the worker, when its batch begins.
    const std::thread::id uiThread = std::this_thread::get_id();
    std::atomic<int> readOnUiThread{0};
    network.beforeStateRead = [&](const tagPROP_ADDR_BF&) {
        if (std::this_thread::get_id() == uiThread)
            ++readOnUiThread;
    };
    network.connectionStates[devices[1].raw] = kOffline;
    request(devices[0]);
    request(devices[1]);
    ASSERT_TRUE(batchesDone(1));
    EXPECT_EQ(readOnUiThread.load(), 0);
    EXPECT_EQ(network.syncs, (std::vector<std::pair<uint32_t, int>>{{devices[0].raw, 1}}));
    ASSERT_EQ(finished.size(), 1u);
    EXPECT_EQ(finished[0].progressEnd, 1) << "the offline device's request left before the batch";
}

TEST_F(SynchronizeDlgTest, ShutdownInTheMiddleOfABatchStopsBeforeTheNextItem)
{
    // The first item goes on only once the shutdown has begun: a shutdown that waited for the
    // item before saying it stops would hold it until the bound, which only ends a hung test.
    std::atomic<bool> inFirst{false};
    std::atomic<bool> sawStopping{false};
    network.beforeSync = [&](const tagPROP_ADDR_BF&) {
        if (inFirst.exchange(true))
            return;
        for (int wait = 0; !dialog.isStopping() && wait < 3000; ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        sawStopping = dialog.isStopping();
    };
    request(bridge);
    request(devices[0]);
    request(devices[1]);
    ASSERT_TRUE(waitFor([&] { return inFirst.load(); }));
    dialog.destroyWindow();
    EXPECT_TRUE(sawStopping.load()) << "the item in progress was not told of the shutdown";
    EXPECT_EQ(network.syncs.size(), 1u);
    EXPECT_TRUE(frame.isEnabled());
    EXPECT_FALSE(doc.isSynchronising());
}

} // namespace
} // namespace apptest
