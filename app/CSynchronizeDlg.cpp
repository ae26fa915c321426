#include "app/CSynchronizeDlg.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include <QApplication>
#include <QCursor>
#include <QProgressBar>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "platform/Heap.h"
#include "res/ResourceIds.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace {

constexpr int kSynchronizeOnline = 2;
constexpr int kSynchronised = 3;
constexpr std::size_t kQueueReserve = 1024;
// How often the shutdown looks whether the worker has finished its item.
constexpr auto kStopPollStep = std::chrono::milliseconds(10);

// Pictures of the list: the network symbol of every row, and the status of a finished subnet.
enum : int { IMG_NETWORK = 0, IMG_SUCCEEDED = 1, IMG_FAILED = 2 };

QWidget* makeSubnetList(const res::DialogControl& control, QWidget* parent)
{
    return control.id == res::IDC_SYNC_LIST ? new ui::CCustomListCtrl(parent) : nullptr;
}

bool isBridgeNode(const tagPROP_ADDR_BF& node) { return node.bridge() >= 1 && node.device() == 0 && node.channel() == 0; }
bool isDeviceNode(const tagPROP_ADDR_BF& node) { return node.bridge() >= 1 && node.device() >= 1 && node.channel() == 0; }
tagPROP_ADDR_BF bridgeOf(const tagPROP_ADDR_BF& node) { return tagPROP_ADDR_BF(node.raw & tagPROP_ADDR_BF::BRIDGE_MASK); }

} // namespace

CSynchronizeDlg::CSynchronizeDlg(QWidget* parent, CTarnixDoc* document)
    : ui::CDialog(res::IDD_SYNCHRONIZE, parent, makeSubnetList), m_document(document)
{
    m_list = dynamic_cast<ui::CCustomListCtrl*>(getDlgItem(res::IDC_SYNC_LIST));
    m_incoming.reserve(kQueueReserve);
    m_working.reserve(kQueueReserve);
    createSemaphore(m_wakeUps.handle(), 1, "SyncDlg");
    if (auto* frame = dynamic_cast<ui::Wnd*>(parent))
        m_mainWindow = frame->handle();
}

CSynchronizeDlg::~CSynchronizeDlg()
{
    // A dialog deleted without its window being destroyed first stops its worker here, and
    // gives back the cursor of a batch it was showing.
    stopWorker();
    if (m_shown)
        QApplication::restoreOverrideCursor();
}

bool CSynchronizeDlg::createHidden()
{
    if (!m_windowCreated) {
        m_windowCreated = true;
        return onInitDialog();
    }
    return m_worker != INVALID_THREAD_HANDLE;
}

bool CSynchronizeDlg::onInitDialog()
{
    ui::CDialog::onInitDialog();
    m_stopRequested = false;
    m_worker = startThread(&CSynchronizeDlg::SyncThreadProc, 0, this, THREAD_LEVEL_NORMAL, "SyncDlg");
    if (m_worker == INVALID_THREAD_HANDLE) {
        ui::uiServices().messageBox("Failed to create the synchronize thread!\n\nApplication will now terminate...",
                                    ui::MB_ICONSTOP, parentWidget());
        ui::postMessage(m_mainWindow, ui::WM_CLOSE);
        return false;
    }
    if (m_list) {
        m_images = std::make_shared<ui::ImageList>(QSize(16, 16));
        for (unsigned icon : {449u, 429u, 394u})
            m_images->addIcon(icon);
        m_list->setImageList(nullptr, m_images);
        m_list->setExtendedStyle(m_list->getExtendedStyle() | ui::LVS_EX_GRIDLINES);
        m_list->setAlternateRowColor(true, -1);
        // The client width of the list as the template places it (the window is not shown yet).
        const int rest = std::max(0, m_list->width() - 2 * m_list->frameWidth() - 250);
        m_list->insertColumn(0, "Subnet", ui::LVCFMT_LEFT, 110, 0, true, "Subnet");
        m_list->insertColumn(1, "#", ui::LVCFMT_CENTER, 25, 1, true, "Subnet Number");
        m_list->insertColumn(2, "Progress", ui::LVCFMT_CENTER, 65, 2, true, "Synchronization progress");
        m_list->insertColumn(3, "Status", ui::LVCFMT_CENTER, 50, 3, true, "Synchronization status");
        m_list->insertColumn(4, "OK", ui::LVCFMT_CENTER, rest / 2, 4, true, "Number of successful");
        m_list->insertColumn(5, "Failed", ui::LVCFMT_CENTER, rest - rest / 2, 5, true, "Number of failures");
    }
    if (QProgressBar* progress = progressBar())
        progress->setValue(0);
    return true;
}

QProgressBar* CSynchronizeDlg::progressBar() const { return qobject_cast<QProgressBar*>(getDlgItem(res::IDC_PROGRESS)); }

ui::LRESULT CSynchronizeDlg::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case ui::WM_APP_SYNC_REQUEST:
        OnSyncRequest(wParam, lParam);
        return 0;
    case WM_SYNC_BATCH_BEGIN: {
        std::unique_ptr<std::vector<CQueueItem>> batch(reinterpret_cast<std::vector<CQueueItem>*>(lParam));
        BuildSubnetRows(*batch);
        ShowSyncDialog();
        return 0;
    }
    case WM_SYNC_ITEM_DONE:
        UpdateSubnetRow(tagPROP_ADDR_BF(static_cast<uint32_t>(wParam)), lParam != 0);
        return 0;
    case WM_SYNC_BATCH_END:
        clearRows();
        HideSyncDialog();
        ++m_batchesDone;
        return 0;
    case ui::WM_DESTROY:
        stopWorker();
        HideSyncDialog();
        break;
    default:
        break;
    }
    return ui::CDialog::onMessage(message, wParam, lParam);
}

void CSynchronizeDlg::OnSyncRequest(ui::WPARAM wParam, ui::LPARAM lParam)
{
    CQueueItem item;
    item.address = tagPROP_ADDR_BF(static_cast<uint32_t>(lParam)).nodeAddr();
    item.direction = static_cast<int>(wParam & 0xFFFF);
    item.automatic = static_cast<int>((wParam >> 16) & 0xFFFF);
    if (!m_document || !(isBridgeNode(item.address) || isDeviceNode(item.address)))
        return;
    // Whether the node still asks for it is read by the worker: this thread would wait here for
    // the tree, which a bridge's synchronisation holds through its answers.
    if (EnqueueSyncRequest(item))
        signalSempaphore(m_wakeUps.handle());
}

bool CSynchronizeDlg::EnqueueSyncRequest(const CQueueItem& item)
{
    std::lock_guard lock(m_queueLock);
    if (std::find(m_incoming.begin(), m_incoming.end(), item) != m_incoming.end())
        return false;
    m_incoming.insert(m_incoming.begin(), item);
    return true;
}

void CSynchronizeDlg::stopWorker()
{
    if (m_worker == INVALID_THREAD_HANDLE)
        return;
    m_stopRequested = true;
    signalSempaphore(m_wakeUps.handle());
    // The worker only posts to this window, so it finishes its item and stops without any help
    // of this thread.
    while (m_workerRunning)
        std::this_thread::sleep_for(kStopPollStep);
    joinThread(m_worker);
    m_worker = INVALID_THREAD_HANDLE;
}

// ---- Worker ------------------------------------------------------------------------------------

unsigned CSynchronizeDlg::SyncThreadProc(void* self)
{
    auto& dialog = *static_cast<CSynchronizeDlg*>(self);
    dialog.m_workerRunning = true;
    while (!dialog.WaitAndTakeRequests()) {
    }
    dialog.m_workerRunning = false;
    return 0;
}

bool CSynchronizeDlg::WaitAndTakeRequests()
{
    if (waitSemaphore(m_wakeUps.handle()) != SEM_OK)
        return m_stopRequested;
    // Requests come in bursts as a subnet comes online: wait until none has arrived for 10 ms.
    std::size_t count = 0;
    for (;;) {
        {
            std::lock_guard lock(m_queueLock);
            count = m_incoming.size();
        }
        std::this_thread::sleep_for(m_quietTime);
        std::lock_guard lock(m_queueLock);
        if (m_incoming.size() == count || m_stopRequested)
            break;
    }
    // Every request signalled once; they are all taken now, and so are their signals, or the
    // worker would go round again for each of them after the batch, waiting out the quiet time
    // every time (a few thousand rounds after a large network came online). Taken before the
    // requests: a request queued after this signals again and is taken in the next round.
    drainSemaphore(m_wakeUps.handle());
    {
        std::lock_guard lock(m_queueLock);
        m_working = m_incoming;
        m_incoming.clear();
    }
    ProcessSyncQueue();
    return m_stopRequested;
}

void CSynchronizeDlg::ProcessSyncQueue()
{
    if (m_working.empty() || m_stopRequested || !m_document)
        return;
    CTarnixDoc& document = *m_document;
    std::erase_if(m_working, [&](const CQueueItem& item) { return !stillAsks(document, item); });
    if (m_working.empty())
        return;
    // The document holds polling still while it synchronises; the main window starts it again
    // when it hears that the batch is done.
    document.setSynchronising(true);
    ui::postRecord(handle(), WM_SYNC_BATCH_BEGIN, std::make_unique<std::vector<CQueueItem>>(m_working), false);

    while (!m_stopRequested && !m_working.empty()) {
        const CQueueItem item = m_working.back();  // the oldest request
        m_working.pop_back();
        const bool result = syncItem(document, item);
        ui::postMessage(handle(), WM_SYNC_ITEM_DONE, item.address.raw, result ? 1 : 0);
    }
    m_working.clear();

    document.setSynchronising(false);
    // The batch's copies of the configuration are freed; giving their pages back here keeps
    // the walk of the heap off the user-interface thread.
    platform::giveBackFreedHeap();
    ui::postMessage(m_mainWindow, ui::WM_USER_SYNC_DONE, 1, 0);
    ui::postMessage(handle(), WM_SYNC_BATCH_END);
}

bool CSynchronizeDlg::stillAsks(CTarnixDoc& document, const CQueueItem& item)
{
    // A request stands while its node is in the state that asks for it: online for an
    // automatic one, synchronised for one by hand.
    int state = 0;
    return document.getFacade().getProperty(makePA(item.address, I_CONN_STATE), state) &&
           state == (item.automatic ? kSynchronizeOnline : kSynchronised);
}

bool CSynchronizeDlg::syncItem(CTarnixDoc& document, const CQueueItem& item)
{
    CVorUzuFacade& facade = document.getFacade();
    tagPROP_ADDR_BF bridge = item.address;
    if (isDeviceNode(item.address) && !facade.getContBridge(bridge, item.address))
        return false;
    int state = 0;
    if (!facade.getProperty(makePA(bridge, I_CONN_STATE), state) || (state != kSynchronizeOnline && state != kSynchronised))
        return false;
    return item.direction == 0 ? facade.uploadNode(item.address, item.automatic != 0)
                               : facade.downloadNode(item.address, item.automatic != 0);
}

// ---- User-interface thread ---------------------------------------------------------------------

void CSynchronizeDlg::BuildSubnetRows(const std::vector<CQueueItem>& batch)
{
    clearRows();
    for (const CQueueItem& item : batch)
        if (isBridgeNode(item.address))
            m_rows[item.address] = SubnetRow{};
    for (const CQueueItem& item : batch)
        if (isDeviceNode(item.address))
            ++m_rows[bridgeOf(item.address)].deviceRequests;

    int row = 0;
    for (auto& [bridge, entry] : m_rows) {
        entry.row = row;
        if (m_list) {
            CCfgBridgeInfo info;
            if (m_document)
                m_document->getFacade().getBridgeInfo(info, bridge);
            m_list->insertItem(row, formatResourceText("%s", info.m_strModel.c_str()), IMG_NETWORK);
            m_list->setItemText(row, 1, formatResourceText("%d", info.m_nSubnet));
            m_list->setProgress(row, 2, 0, std::max(1, entry.deviceRequests), 60);
            m_list->setItemText(row, 4, "0");
            m_list->setItemText(row, 5, "0");
        }
        ++row;
    }
    if (QProgressBar* progress = progressBar()) {
        progress->setRange(0, static_cast<int>(batch.size()));
        progress->setValue(0);
    }
}

void CSynchronizeDlg::UpdateSubnetRow(const tagPROP_ADDR_BF& item, bool result)
{
    const auto found = m_rows.find(bridgeOf(item));
    if (found != m_rows.end()) {
        SubnetRow& entry = found->second;
        if (isBridgeNode(item)) {
            // A bridge alone finishes its row; with devices, they decide.
            if (entry.deviceRequests == 0 && m_list) {
                m_list->setProgressPos(entry.row, 1);
                m_list->setSubItemImage(entry.row, 3, IMG_SUCCEEDED);
            }
        } else {
            ++entry.processed;
            ++(result ? entry.successes : entry.failures);
            if (m_list) {
                m_list->setProgressPos(entry.row, entry.processed);
                const int status = entry.processed < entry.deviceRequests ? -1
                                   : entry.failures == 0                  ? IMG_SUCCEEDED
                                                                          : IMG_FAILED;
                m_list->setSubItemImage(entry.row, 3, status);
                m_list->setItemText(entry.row, 4, formatResourceText("%d", entry.successes));
                m_list->setItemText(entry.row, 5, formatResourceText("%d", entry.failures));
            }
        }
        if (m_list)
            m_list->scrollTo(m_list->model()->index(entry.row, 0));
        update();
    }
    if (QProgressBar* progress = progressBar())
        progress->setValue(progress->value() + 1);
}

void CSynchronizeDlg::ShowSyncDialog()
{
    if (m_shown)
        return;
    m_shown = true;
    if (QWidget* main = parentWidget())
        m_mainWindowBlock.emplace(main->window());
    // Disabling the main window disables the windows it parents too, this one with them; it
    // would show its progress greyed out. It follows the main window again once that is back.
    setEnabled(true);
    centerWindow();
    show();
    activateWindow();
    repaint();
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
}

void CSynchronizeDlg::HideSyncDialog()
{
    if (!m_shown)
        return;
    m_shown = false;
    QApplication::restoreOverrideCursor();
    m_mainWindowBlock.reset();
    if (QWidget* main = parentWidget()) {
        // A modal dialog the operator works in (the bridge selection on the way online) gets
        // the keyboard back, not the main window it blocks.
        QWidget* modal = QApplication::activeModalWidget();
        (modal && modal != this ? modal : main->window())->activateWindow();
        main->window()->update();
    }
    hide();
}

void CSynchronizeDlg::clearRows()
{
    if (m_list)
        m_list->deleteAllItems();
    m_rows.clear();
    if (QProgressBar* progress = progressBar())
        progress->setValue(0);
}
