#include "ui/platform/MessageQueue.h"

#include <QCoreApplication>
#include <QDebug>
#include <QThread>
#include <QWidget>

namespace ui {

MessageQueue& MessageQueue::instance()
{
    static MessageQueue queue;
    return queue;
}

MessageQueue::~MessageQueue()
{
    for (Entry& entry : m_queue)
        if (entry.release)
            entry.release();
}

bool onUiThread()
{
    const QCoreApplication* application = QCoreApplication::instance();
    return application && QThread::currentThread() == application->thread();
}

void MessageQueue::wake()
{
    // The queue itself carries the messages; Qt only carries the wake-up, so the hand-over
    // between threads is the queue's own lock.
    if (QCoreApplication* application = QCoreApplication::instance())
        QMetaObject::invokeMethod(application, [] { MessageQueue::instance().deliver(); }, Qt::QueuedConnection);
}

bool MessageQueue::enqueue(std::unique_lock<std::mutex>& lock, Entry entry)
{
    if (!QCoreApplication::instance() || !isWindow(entry.target))
        return false;
    if (!entry.repaint)
        ++m_waiting[{entry.target, entry.message}];
    m_queue.push_back(std::move(entry));
    const bool mustWake = !std::exchange(m_wakePending, true);
    lock.unlock();
    if (mustWake)
        wake();
    return true;
}

bool MessageQueue::post(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam, Release release)
{
    std::unique_lock lock(m_mutex);
    Entry entry{target, message, wParam, lParam, std::move(release), false};
    Release keep = entry.release;
    if (enqueue(lock, std::move(entry)))
        return true;
    // Refused at once: the caller's record is released as if dropped.
    if (keep)
        keep();
    return false;
}

int MessageQueue::postOnce(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    std::unique_lock lock(m_mutex);
    const auto waiting = m_waiting.find({target, message});
    if (waiting != m_waiting.end() && waiting->second > 0)
        return 1;
    return enqueue(lock, Entry{target, message, wParam, lParam, {}, false}) ? 1 : 0;
}

bool MessageQueue::invalidate(WndHandle target, const std::optional<QRect>& area)
{
    std::unique_lock lock(m_mutex);
    const auto dirty = m_dirty.find(target);
    if (dirty != m_dirty.end()) {
        if (dirty->second && area)
            *dirty->second += *area;
        else
            dirty->second.reset();
        return true;
    }
    if (!QCoreApplication::instance() || !isWindow(target))
        return false;
    m_dirty.emplace(target, area ? std::optional<QRegion>(QRegion(*area)) : std::nullopt);
    return enqueue(lock, Entry{target, 0, 0, 0, {}, true});
}

std::size_t MessageQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size();
}

void MessageQueue::deliver()
{
    std::size_t count;
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
        count = m_queue.size();
    }
    // Messages posted while these are handled wait for the next wake, so a window that posts to
    // itself cannot hold the user-interface thread here.
    for (; count > 0; --count) {
        Entry entry;
        {
            std::unique_lock lock(m_mutex);
            if (m_queue.empty())
                return;
            entry = std::move(m_queue.front());
            m_queue.pop_front();
            if (!entry.repaint) {
                const auto waiting = m_waiting.find({entry.target, entry.message});
                if (waiting != m_waiting.end() && --waiting->second <= 0)
                    m_waiting.erase(waiting);
            }
            // A handler that throws leaves the rest for another wake.
            if (count > 1 && !m_wakePending) {
                m_wakePending = true;
                lock.unlock();
                wake();
            }
        }
        deliverOne(entry);
    }
}

void MessageQueue::deliverOne(Entry& entry)
{
    Wnd* window = Wnd::fromHandle(entry.target);
    if (entry.repaint) {
        std::optional<QRegion> area;
        {
            std::lock_guard lock(m_mutex);
            const auto dirty = m_dirty.find(entry.target);
            if (dirty == m_dirty.end())
                return;
            area = std::move(dirty->second);
            m_dirty.erase(dirty);
        }
        if (window && window->widget()) {
            if (area)
                window->widget()->update(*area);
            else
                window->widget()->update();
        }
        return;
    }
    if (!window) {
        if (entry.release)
            entry.release();
        return;
    }
    window->onMessage(entry.message, entry.wParam, entry.lParam);
}

bool postMessage(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    return MessageQueue::instance().post(target, message, wParam, lParam);
}

int postMessageOnce(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    return MessageQueue::instance().postOnce(target, message, wParam, lParam);
}

LRESULT sendMessage(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (!onUiThread()) {
        qWarning("sendMessage(%#x) from outside the user-interface thread ignored; post instead", message);
        return 0;
    }
    Wnd* window = Wnd::fromHandle(target);
    return window ? window->onMessage(message, wParam, lParam) : 0;
}

bool invalidateAsync(WndHandle target, const std::optional<QRect>& area)
{
    return MessageQueue::instance().invalidate(target, area);
}

} // namespace ui
