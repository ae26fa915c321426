#pragma once
// Brings configured bridges and devices into agreement with the network while online, in the
// direction the document holds (0 upload: network to PC, 1 download: PC to network).
// Requests arrive as WM_APP_SYNC_REQUEST whenever a bridge or device comes online; a worker
// thread "SyncDlg" collects them, waits until none has arrived for 10 ms, and runs them one by
// one through the facade, oldest first, while the dialog shows one progress row per subnet and
// the main window is disabled.
//
// The main frame owns the dialog, creates it hidden when it initialises and destroys it on
// exit. The worker never touches a window and never waits on the user-interface thread: it
// posts its progress to the dialog, which shows, updates and hides itself. So the shutdown,
// which waits for the worker, can never wait on a thread that waits on it.
#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "VorUzu/model/PropAddr.h"
#include "app/WindowBlock.h"
#include "core/GenericSemaphore.h"
#include "core/Threads.h"
#include "ui/platform/CDialog.h"

class CTarnixDoc;
class QProgressBar;
namespace ui {
class CCustomListCtrl;
class ImageList;
}

class CSynchronizeDlg : public ui::CDialog {
public:
    class CQueueItem {
    public:
        tagPROP_ADDR_BF address;  // a bridge or device node
        int direction = 0;        // 0 upload, 1 download
        int automatic = 0;        // 1 for a request posted on an online-state change
        bool operator==(const CQueueItem&) const = default;
    };

    // What one subnet's row shows.
    struct SubnetRow {
        int deviceRequests = 0;
        int processed = 0;
        int successes = 0;
        int failures = 0;
        int row = 0;
    };

    // The worker's progress, posted to the dialog.
    static constexpr unsigned WM_SYNC_BATCH_BEGIN = ui::WM_USER + 0x180;  // record: the batch's items
    static constexpr unsigned WM_SYNC_ITEM_DONE = ui::WM_USER + 0x181;    // wParam item address, lParam result
    static constexpr unsigned WM_SYNC_BATCH_END = ui::WM_USER + 0x182;

    // The main window is the parent: it is disabled while a batch runs and hears
    // WM_USER_SYNC_DONE after each.
    CSynchronizeDlg(QWidget* parent, CTarnixDoc* document);
    ~CSynchronizeDlg() override;

    // Creates the window hidden and starts the worker; false (after the message and a close
    // request to the main window) when the worker cannot be started.
    bool createHidden();

    // Queues the request unless the same one is waiting already; true when queued.
    bool EnqueueSyncRequest(const CQueueItem& item);

    // For the frame and tests: whether a batch is on the screen, and its rows by bridge.
    bool isShown() const { return m_shown; }
    const std::map<tagPROP_ADDR_BF, SubnetRow>& subnetRows() const { return m_rows; }
    ui::CCustomListCtrl* subnetList() const { return m_list; }
    QProgressBar* progressBar() const;
    // Batches done since the dialog was created (ended, their rows cleared).
    int batchesDone() const { return m_batchesDone; }
    // The dialog is shutting down: the worker stops before its next item. Any thread.
    bool isStopping() const { return m_stopRequested; }
    // How long the worker waits for the next request of a burst (10 ms). Tests lengthen it so
    // that a burst they post stays one batch however loaded the machine is. Before createHidden.
    void setBurstQuietTime(std::chrono::milliseconds quietTime) { m_quietTime = quietTime; }

protected:
    bool onInitDialog() override;
    void onOK() override {}
    void onCancel() override {}
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;

private:
    void OnSyncRequest(ui::WPARAM wParam, ui::LPARAM lParam);
    void stopWorker();

    // Worker thread.
    static unsigned SyncThreadProc(void* self);
    bool WaitAndTakeRequests();
    void ProcessSyncQueue();
    // Whether the item's node is still in the state its request needs.
    static bool stillAsks(CTarnixDoc& document, const CQueueItem& item);
    bool syncItem(CTarnixDoc& document, const CQueueItem& item);

    // User-interface thread, on the worker's messages.
    void BuildSubnetRows(const std::vector<CQueueItem>& batch);
    void UpdateSubnetRow(const tagPROP_ADDR_BF& item, bool result);
    void ShowSyncDialog();
    void HideSyncDialog();
    void clearRows();

    CTarnixDoc* m_document;
    ui::WndHandle m_mainWindow = 0;
    ui::CCustomListCtrl* m_list = nullptr;
    std::shared_ptr<ui::ImageList> m_images;

    std::mutex m_queueLock;                // guards the incoming queue
    std::vector<CQueueItem> m_incoming;    // newest first
    std::vector<CQueueItem> m_working;     // the worker's batch
    CGenericSemaphore m_wakeUps;
    std::atomic<bool> m_stopRequested{false};
    std::atomic<bool> m_workerRunning{false};
    std::chrono::milliseconds m_quietTime{10};
    ThreadHandle m_worker = INVALID_THREAD_HANDLE;

    std::map<tagPROP_ADDR_BF, SubnetRow> m_rows;
    // The main window's block while a batch shows; other blocks of it (a network call) nest.
    std::optional<CWindowBlock> m_mainWindowBlock;
    bool m_shown = false;
    bool m_windowCreated = false;
    int m_batchesDone = 0;
};
