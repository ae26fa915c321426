#include "app/CLogWindow.h"

#include <mutex>

#include <QGuiApplication>
#include <QListWidget>
#include <QScreen>

#include "res/ResourceIds.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Profile.h"

namespace {

constexpr const char* kSection = "Log Window";
// The log window's own message: lines are waiting.
constexpr unsigned kLinesPending = ui::WM_USER + 0x100;

} // namespace

CLogWindow::CLogWindow(QWidget* parent) : ui::CDialog(res::IDD_LOG_WINDOW, parent)
{
    setWindowFlag(Qt::Tool, true);
    setWindowFlag(Qt::WindowSystemMenuHint, false);
    setWindowFlag(Qt::WindowCloseButtonHint, false);
    if (QListWidget* logList = list()) {
        // A log line is a sentence whose end matters as much as its start: wrapped at the
        // window's width it reads whole, where a sideways scroll bar would hide its end.
        logList->setWordWrap(true);
        logList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // A wrapped line may be taller than a small window: scrolling by whole lines would
        // never bring its last rows into view.
        logList->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    }
    // Placed at once, so that the position stored at the end is always a real one, also for a
    // window that was never shown.
    CLogWindow::onInitDialog();
}

bool CLogWindow::onInitDialog()
{
    int x = ui::Profile::getInt(kSection, "XPos", NO_POSITION);
    int y = ui::Profile::getInt(kSection, "YPos", NO_POSITION);
    if (x == NO_POSITION || y == NO_POSITION) {
        // Lower right of the desktop's work area.
        QScreen* screen = QGuiApplication::primaryScreen();
        const QRect desktop = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
        x = desktop.width() - width() - 1;
        y = desktop.height() - height() - 40;
    }
    move(x, y);
    return true;
}

void CLogWindow::resizeEvent(QResizeEvent* event)
{
    ui::CDialog::resizeEvent(event);
    if (QListWidget* logList = list())
        logList->setGeometry(rect());
}

ui::LRESULT CLogWindow::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    if (message == kLinesPending) {
        showPendingLines();
        return 0;
    }
    if (message == ui::WM_DESTROY) {
        ui::Profile::writeInt(kSection, "XPos", pos().x());
        ui::Profile::writeInt(kSection, "YPos", pos().y());
    }
    return ui::CDialog::onMessage(message, wParam, lParam);
}

void CLogWindow::addLine(const std::string& line)
{
    {
        std::lock_guard<CGenericMutex> hold(*this);
        m_pending.push_back(line);
    }
    if (ui::onUiThread())
        showPendingLines();
    else
        ui::postMessageOnce(handle(), kLinesPending);
}

void CLogWindow::showPendingLines()
{
    std::vector<std::string> lines;
    {
        std::lock_guard<CGenericMutex> hold(*this);
        lines.swap(m_pending);
    }
    if (QListWidget* logList = list())
        for (const std::string& line : lines) logList->addItem(QString::fromStdString(line));
}

QListWidget* CLogWindow::list() const { return qobject_cast<QListWidget*>(getDlgItem(res::IDC_LOG_LIST)); }
