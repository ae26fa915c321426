#pragma once
// "Upgrade": the firmware upgrade progress of a list of devices. The operator ticks devices and
// starts; a worker advances each ticked device's progress in 25 ms steps, one device after the
// other, or all together with "Broadcast". It shows the timing only: nothing is sent to any
// device. No command of the program opens it.
//
// The worker writes each row's progress and remaining time (atomic words) and posts
// WM_USER_UPGRADE_PROGRESS; every window call is made by the user-interface thread. The
// dialog cannot be closed while the worker runs.
#include <atomic>
#include <memory>
#include <string>
#include <vector>

#include "core/Threads.h"
#include "ui/platform/CDialog.h"

class QProgressBar;
namespace ui {
class CCustomListCtrl;
class ImageList;
}

class CUpgradeDlg : public ui::CDialog {
public:
    struct Device {
        std::string name;
        int estimatedSeconds;  // also the number of 25 ms steps
    };
    // wParam of WM_USER_UPGRADE_PROGRESS.
    enum Progress : unsigned { PROGRESS_REFRESH = 0, PROGRESS_STEP = 1, PROGRESS_FINISHED = 2 };
    static constexpr int STEP_MS = 25;

    CUpgradeDlg(std::vector<Device> devices, QWidget* parent);
    ~CUpgradeDlg() override;

    // Row state, for the views of tests.
    bool isSelected(int row) const { return m_rows[static_cast<std::size_t>(row)]->selected; }
    int progress(int row) const { return m_rows[static_cast<std::size_t>(row)]->progress; }
    int estimatedTime(int row) const { return m_rows[static_cast<std::size_t>(row)]->estimatedTime; }
    bool isWorkerRunning() const { return m_workerRunning; }
    ui::CCustomListCtrl* deviceList() const { return m_list; }
    ui::CCustomListCtrl* summaryList() const { return m_summary; }
    QProgressBar* progressBar() const;

    // "%02dh %02dm %02ds", "%02dm %02ds", "%02ds" or empty, by the size of the time.
    static std::string formatTime(int seconds);

protected:
    bool onInitDialog() override;
    // The "Abort (after this device)" button.
    void onOK() override { m_abortRequested = true; }
    void onCancel() override;
    ui::LRESULT onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Row {
        std::atomic<bool> selected{false};
        std::atomic<int> estimatedTime{0};
        std::atomic<int> progress{-1};  // percent; negative: none
    };

    void refresh();
    void onRowClick(const QPoint& point);
    void onStart();
    void onFinished(bool succeeded);
    static unsigned workerMain(void* self);
    void runUpgrade();
    // n rounds of progress for the rows, then each row done.
    void advance(const std::vector<Row*>& rows, int steps);
    void setCellText(ui::CCustomListCtrl& list, int row, int column, const std::string& text);

    std::vector<Device> m_devices;
    std::vector<std::unique_ptr<Row>> m_rows;
    ui::CCustomListCtrl* m_list = nullptr;
    ui::CCustomListCtrl* m_summary = nullptr;
    std::shared_ptr<ui::ImageList> m_images;
    bool m_broadcast = false;
    std::atomic<bool> m_workerRunning{false};
    std::atomic<bool> m_abortRequested{false};
    ThreadHandle m_worker = INVALID_THREAD_HANDLE;
};
