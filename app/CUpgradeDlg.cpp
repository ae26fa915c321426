/*
 * Runs a timed progress display on a worker thread and draws it from the user-interface thread.
 * onStart fixes the length of the progress bar and starts the worker; runUpgrade and advance write
 * the rows' atomics and post messages, which onMessage turns into refresh calls and bar steps. The
 * last message leads to onFinished, which joins the thread and posts the command that closes the
 * dialog. m_workerRunning blocks ticking and closing in the meantime, and m_abortRequested carries
 * the wish to stop over to the worker.
 */
#include "app/CUpgradeDlg.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <thread>

#include <QMouseEvent>
#include <QPainter>
#include <QProgressBar>

#include "app/DialogData.h"
#include "app/ResourceText.h"
#include "res/ResourceIds.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CCustomListCtrl.h"

namespace {

// Images: 0 blank, 1 ticked, 2 unticked, 3 to 8 the progress pictures from none done to done.
constexpr int IMG_TICKED = 1;
constexpr int IMG_UNTICKED = 2;
constexpr int IMG_PROGRESS_FIRST = 3;
constexpr int kProgressPictures = 6;
constexpr int kSubItemProgress = 5;
constexpr int kSubItemTime = 4;

// Supplies the custom list control for the two list ids and null for other controls; the
// constructor relies on this when it casts the dialog items to CCustomListCtrl.
QWidget* makeLists(const res::DialogControl& control, QWidget* parent)
{
    return control.id == res::IDC_DEVICE_LIST || control.id == res::IDC_SUMMARY_LIST ? new ui::CCustomListCtrl(parent)
                                                                                     : nullptr;
}

// A bar filled to fifths of its width, in the list's 16 x 16 size; full is green.
QImage progressPicture(int filledFifths)
{
    QImage image(16, 16, QImage::Format_RGB32);
    image.fill(QColor(255, 0, 255));
    QPainter painter(&image);
    painter.setPen(QColor(64, 64, 64));
    painter.drawRect(1, 5, 13, 5);
    // The integer division gives widths of 2, 4, 7, 9 and 12 pixels for one to five fifths, so the
    // full bar just fills the inside of the frame.
    if (filledFifths > 0)
        painter.fillRect(2, 6, 12 * filledFifths / 5, 4, filledFifths >= 5 ? QColor(0, 160, 0) : QColor(0, 96, 200));
    return image;
}

// Negative means no picture. 0 gives image 3 and 100 or more gives image 8; between them each
// quarter has its own, so 1 to 24 give 4 and 75 to 99 give 7. The empty and full pictures are thus
// kept for exactly none and done.
int progressImage(int percent)
{
    if (percent < 0)
        return -1;
    if (percent == 0)
        return IMG_PROGRESS_FIRST;
    if (percent >= 100)
        return IMG_PROGRESS_FIRST + 5;
    return IMG_PROGRESS_FIRST + 1 + percent / 25;
}

} // namespace

CUpgradeDlg::CUpgradeDlg(std::vector<Device> devices, QWidget* parent)
    : ui::CDialog(res::IDD_UPGRADE, parent, makeLists), m_devices(std::move(devices))
{
    m_list = dynamic_cast<ui::CCustomListCtrl*>(getDlgItem(res::IDC_DEVICE_LIST));
    m_summary = dynamic_cast<ui::CCustomListCtrl*>(getDlgItem(res::IDC_SUMMARY_LIST));
    // Row i belongs to device i and to line i of the list, so the three must stay in the same
    // order. The rows are held by pointer because atomics can be neither copied nor moved, and the
    // worker keeps plain pointers to them.
    for (const Device& device : m_devices) {
        auto row = std::make_unique<Row>();
        row->estimatedTime = device.estimatedSeconds;
        m_rows.push_back(std::move(row));
    }
    onCommand(res::IDC_UPGRADE_SELECTED, [this] { onStart(); });
    onCommand(res::IDC_BROADCAST, [this] {
        m_broadcast = dialogdata::isChecked(controls(), res::IDC_BROADCAST);
        refresh();
    });
    if (m_list)
        m_list->viewport()->installEventFilter(this);
}

// The worker uses this object, so it must have ended before the members go. The abort request
// comes first so that a one-by-one run stops after its present device; a broadcast run goes
// through its remaining rounds.
CUpgradeDlg::~CUpgradeDlg()
{
    m_abortRequested = true;
    if (m_worker != INVALID_THREAD_HANDLE)
        joinThread(m_worker);
}

QProgressBar* CUpgradeDlg::progressBar() const { return qobject_cast<QProgressBar*>(getDlgItem(res::IDC_PROGRESS)); }

// 3725 gives "01h 02m 05s", 65 gives "01m 05s" and 5 gives "05s"; zero or less gives an empty
// text.
std::string CUpgradeDlg::formatTime(int seconds)
{
    if (seconds >= 3600)
        return formatResourceText("%02dh %02dm %02ds", seconds / 3600, seconds / 60 % 60, seconds % 60);
    if (seconds >= 60)
        return formatResourceText("%02dm %02ds", seconds / 60, seconds % 60);
    if (seconds >= 1)
        return formatResourceText("%02ds", seconds);
    return {};
}

bool CUpgradeDlg::onInitDialog()
{
    ui::CDialog::onInitDialog();
    m_images = std::make_shared<ui::ImageList>(QSize(16, 16));
    // The order of adding makes the image numbers: the three icons take 0 to 2 and the progress
    // pictures follow from IMG_PROGRESS_FIRST. Another icon here would shift the constants above.
    for (unsigned icon : {402u, 395u, 450u})
        m_images->addIcon(icon);
    for (int fifths = 0; fifths < kProgressPictures; ++fifths)
        m_images->add(progressPicture(fifths));
    for (ui::CCustomListCtrl* list : {m_list, m_summary}) {
        if (!list)
            continue;
        list->setImageList(nullptr, m_images);
        list->insertColumn(0, "Upgrade", ui::LVCFMT_LEFT, 80, 0, false, nullptr);
        list->insertColumn(1, "Device", ui::LVCFMT_LEFT, 150, 1, false, nullptr);
        // Columns 2 and 3 have no width or title; they keep the time at column 4 and the progress
        // at column 5, as the constants expect.
        list->insertColumn(2, "", ui::LVCFMT_LEFT, 0, 2, false, nullptr);
        list->insertColumn(3, "", ui::LVCFMT_LEFT, 0, 3, false, nullptr);
        list->insertColumn(kSubItemTime, "ETI", ui::LVCFMT_LEFT, 90, kSubItemTime, false, nullptr);
        list->insertColumn(kSubItemProgress, "Progress", ui::LVCFMT_CENTER, 60, kSubItemProgress, false, nullptr);
    }
    if (m_list) {
        for (std::size_t i = 0; i < m_devices.size(); ++i) {
            const int row = static_cast<int>(i);
            m_list->insertItem(row, "", IMG_UNTICKED);
            m_list->setItemText(row, 1, m_devices[i].name);
            m_list->setItemText(row, kSubItemTime, formatTime(m_devices[i].estimatedSeconds));
        }
    }
    if (m_summary)
        m_summary->insertItem(0, "");
    refresh();
    return true;
}

// Writes only a changed text, since refresh runs for every step message, about every 25 ms, and
// goes over the whole list.
void CUpgradeDlg::setCellText(ui::CCustomListCtrl& list, int row, int column, const std::string& text)
{
    if (list.getItemText(row, column) != text)
        list.setItemText(row, column, text);
}

void CUpgradeDlg::refresh()
{
    int selected = 0;
    int total = 0;
    for (std::size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = *m_rows[i];
        const int index = static_cast<int>(i);
        if (row.selected) {
            ++selected;
            // Ticked times of 40 and 60 add up to 100 one after the other, but to 60 in broadcast,
            // where they run together. A finished row counts as 0, so the total falls as devices
            // are done.
            total = m_broadcast ? std::max(total, row.estimatedTime.load()) : total + row.estimatedTime;
        }
        if (!m_list)
            continue;
        setCellText(*m_list, index, 0, "Upgrade");
        const int image = row.selected ? IMG_TICKED : IMG_UNTICKED;
        if (m_list->getItemImage(index) != image)
            m_list->setItemImage(index, image);
        const int progressPicture = progressImage(row.progress);
        if (m_list->getSubItemImage(index, kSubItemProgress) != progressPicture)
            m_list->setSubItemImage(index, kSubItemProgress, progressPicture);
    }
    if (m_summary) {
        setCellText(*m_summary, 0, 0, formatResourceText("%d of %d", selected, static_cast<int>(m_rows.size())));
        setCellText(*m_summary, 0, kSubItemTime, formatTime(total));
    }
    update();
}

bool CUpgradeDlg::eventFilter(QObject* watched, QEvent* event)
{
    // The click is only observed: the event still goes on to the base class. The position is
    // relative to the viewport, as it was the viewport that received it.
    if (m_list && watched == m_list->viewport() && event->type() == QEvent::MouseButtonRelease)
        onRowClick(static_cast<QMouseEvent*>(event)->position().toPoint());
    return ui::CDialog::eventFilter(watched, event);
}

// Only a click on the tick picture itself changes the row. Ticks are frozen during a run because
// the worker reads them as it goes and the bar's range was counted from them.
void CUpgradeDlg::onRowClick(const QPoint& point)
{
    if (m_workerRunning)
        return;
    const int row = m_list->hitTest(point);
    if (row < 0)
        return;
    ui::Rect icon;
    m_list->getSubItemRect(row, 0, ui::LVIR_ICON, icon);
    if (point.x() >= icon.left && point.x() < icon.right && point.y() >= icon.top && point.y() < icon.bottom)
        m_rows[static_cast<std::size_t>(row)]->selected = !m_rows[static_cast<std::size_t>(row)]->selected;
    refresh();
}

void CUpgradeDlg::onStart()
{
    for (unsigned id : {unsigned(res::IDC_BROADCAST), unsigned(res::IDC_UPGRADE_SELECTED), unsigned(ui::IDCANCEL)})
        controls().enableItem(id, false);
    // The progress bar counts the worker's steps: the first selected device's in broadcast,
    // every selected device's one after the other.
    int steps = 0;
    for (const auto& row : m_rows) {
        if (!row->selected)
            continue;
        if (m_broadcast) {
            steps = row->estimatedTime;
            break;
        }
        steps += std::max(0, row->estimatedTime.load());
    }
    if (QProgressBar* bar = progressBar()) {
        // The maximum is at least 1, because a QProgressBar with the range 0 to 0 shows a busy
        // indicator instead of an empty bar.
        bar->setRange(0, std::max(1, steps));
        bar->setValue(0);
    }
    // Both flags must be set before the thread starts. A short run could otherwise clear
    // m_workerRunning before it is set here, and onCancel would then refuse to close for good.
    m_abortRequested = false;
    m_workerRunning = true;
    m_worker = startThread(&CUpgradeDlg::workerMain, 0, this, THREAD_LEVEL_NORMAL, "Upgrade");
    if (m_worker == INVALID_THREAD_HANDLE) {
        m_workerRunning = false;
        ui::uiServices().messageBox("Failed to create worker thread ! \n\nPlease restart the application.",
                                    ui::MB_ICONSTOP, this);
        controls().enableItem(ui::IDCANCEL, true);
        endDialog(ui::IDCANCEL);
    }
}

unsigned CUpgradeDlg::workerMain(void* self)
{
    static_cast<CUpgradeDlg*>(self)->runUpgrade();
    return 0;
}

// The value is stored before it is raised: 4 steps show 0, 25, 50 and 75, and 100 is written only
// after the loop. With no steps the rows are done at once. Widgets are left alone here, as this
// runs on the worker; the posted message makes the other thread redraw.
void CUpgradeDlg::advance(const std::vector<Row*>& rows, int steps)
{
    const double step = steps > 0 ? 100.0 / steps : 0.0;
    double value = 0;
    for (int round = 0; round < steps; ++round) {
        for (Row* row : rows)
            row->progress = static_cast<int>(std::lround(value));
        value += step;
        ui::postMessage(handle(), ui::WM_USER_UPGRADE_PROGRESS, PROGRESS_STEP);
        std::this_thread::sleep_for(std::chrono::milliseconds(STEP_MS));
    }
    for (Row* row : rows) {
        row->estimatedTime = 0;
        row->progress = 100;
    }
}

// In broadcast the ticked rows share the rounds of the first one, whatever their own times, and an
// abort request is not looked at. Otherwise the request is checked after each device, so the
// present one is always completed; a request during the last device still counts as aborted.
// Ticked rows without a positive time are skipped and keep their progress of -1.
void CUpgradeDlg::runUpgrade()
{
    bool aborted = false;
    if (m_broadcast) {
        std::vector<Row*> selected;
        for (const auto& row : m_rows)
            if (row->selected)
                selected.push_back(row.get());
        if (!selected.empty())
            advance(selected, std::max(0, selected.front()->estimatedTime.load()));
    } else {
        for (const auto& row : m_rows) {
            if (!row->selected || row->estimatedTime <= 0)
                continue;
            advance({row.get()}, row->estimatedTime);
            if (m_abortRequested) {
                aborted = true;
                break;
            }
        }
    }
    // The final 100 percent is written after the last step message, so one more refresh is needed
    // to show it before the finish is handled.
    ui::postMessage(handle(), ui::WM_USER_UPGRADE_PROGRESS, PROGRESS_REFRESH);
    ui::postMessage(handle(), ui::WM_USER_UPGRADE_PROGRESS, PROGRESS_FINISHED, aborted ? 0 : 1);
    m_workerRunning = false;
}

ui::LRESULT CUpgradeDlg::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == ui::WM_USER_UPGRADE_PROGRESS) {
        if (wParam == PROGRESS_FINISHED) {
            onFinished(lParam != 0);
            return 0;
        }
        refresh();
        if (wParam == PROGRESS_STEP)
            if (QProgressBar* bar = progressBar())
                bar->setValue(std::min(bar->maximum(), bar->value() + 1));
        return 0;
    }
    // This is also how the dialog closes after a run: onFinished posts this command, and onCancel
    // decides.
    if (message == ui::WM_COMMAND && wParam == ui::IDCANCEL) {
        onCancel();
        return 0;
    }
    return ui::CDialog::onMessage(message, wParam, lParam);
}

// The worker clears m_workerRunning only after posting the finish, so the flag may still be set on
// entry. The join makes sure it is cleared before the posted cancel reaches onCancel, which would
// otherwise ignore it and leave the dialog open. An aborted run closes without a message.
void CUpgradeDlg::onFinished(bool succeeded)
{
    if (succeeded)
        ui::uiServices().messageBox("Upgrade was successful ! ", ui::MB_ICONINFORMATION, this);
    controls().enableItem(ui::IDCANCEL, true);
    // The worker posted this as its last step and ends without waiting on this thread.
    if (m_worker != INVALID_THREAD_HANDLE) {
        joinThread(m_worker);
        m_worker = INVALID_THREAD_HANDLE;
    }
    ui::postMessage(handle(), ui::WM_COMMAND, ui::IDCANCEL);
}

void CUpgradeDlg::onCancel()
{
    // The worker writes the rows of this dialog: closing waits until it is done.
    if (m_workerRunning)
        return;
    endDialog(ui::IDCANCEL);
}
