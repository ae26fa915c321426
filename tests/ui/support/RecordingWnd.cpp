/*
 * Logs each message before the test's hook runs, so a hook that throws or destroys the window
 * still leaves its message recorded. The pump helpers run Qt's event delivery on the calling
 * thread.
 */
#include "tests/ui/support/RecordingWnd.h"

#include <QCoreApplication>
#include <QElapsedTimer>

namespace uitest {

// QWidget is the first base, so it is already constructed when Wnd receives the pointer.
RecordingWnd::RecordingWnd(QWidget* parent) : QWidget(parent), ui::Wnd(this) {}

RecordingWnd::~RecordingWnd() = default;

ui::LRESULT RecordingWnd::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    received.push_back({message, wParam, lParam});
    if (onReceive)
        onReceive(message, wParam, lParam);
    return result;
}

std::vector<ReceivedMessage> RecordingWnd::receivedOf(unsigned message) const
{
    std::vector<ReceivedMessage> out;
    for (const ReceivedMessage& m : received)
        if (m.message == message)
            out.push_back(m);
    return out;
}

bool pumpUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        // The condition is tested before the clock, so one that already holds succeeds even with a
        // zero timeout.
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

void pumpPosted()
{
    // Delivery of one batch may post the next (a wake for the rest): a few rounds settle it.
    for (int round = 0; round < 4; ++round)
        QCoreApplication::sendPostedEvents();
}

} // namespace uitest
