/*
 * Ties a widget to a registered handle and undoes that tie in a fixed order. Construction
 * registers the handle; destroyWindow() or, failing that, the destructor withdraws it. A handle of
 * 0 then marks the window as destroyed and refuses new timers.
 */
#include "ui/platform/Wnd.h"

#include <utility>

#include <QWidget>

#include "ui/platform/WndRegistry.h"
#include "ui/platform/WndTimers.h"

namespace ui {

Wnd::Wnd(QWidget* widget) : m_widget(widget), m_handle(WndRegistry::instance().add(this)) {}

// Sends no WM_DESTROY: the derived class is already gone, so its onMessage could no longer be
// reached.
Wnd::~Wnd() { retire(); }

LRESULT Wnd::onMessage(unsigned, WPARAM, LPARAM) { return 0; }

void Wnd::retire()
{
    if (m_timers)
        m_timers->stopAll();
    if (m_handle != 0)
        WndRegistry::instance().remove(std::exchange(m_handle, 0));
}

void Wnd::destroyWindow()
{
    if (isDestroyed())
        return;
    if (m_timers)
        m_timers->stopAll();
    // The handle is still registered while the handler runs, so the handler can even start a
    // timer; retire() stops timers a second time for that reason.
    onMessage(WM_DESTROY, 0, 0);
    if (m_widget) {
        for (QWidget* child : m_widget->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (auto* childWnd = dynamic_cast<Wnd*>(child))
                childWnd->destroyWindow();
    }
    retire();
    if (m_widget)
        m_widget->hide();
}

unsigned Wnd::setTimer(unsigned id, unsigned intervalMs)
{
    if (isDestroyed() || id == 0 || !m_widget)
        return 0;
    if (!m_timers)
        m_timers = new WndTimers(*this, m_widget);
    return m_timers->start(id, intervalMs);
}

bool Wnd::stopTimer(unsigned id) { return m_timers && m_timers->stop(id); }

Wnd* Wnd::fromHandle(WndHandle handle) { return WndRegistry::instance().find(handle); }

bool isWindow(WndHandle handle) { return handle != 0 && WndRegistry::instance().contains(handle); }

} // namespace ui
