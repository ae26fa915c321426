#include "ui/platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <new>

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QObject>
#include <QRegion>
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

namespace {

// The wake-up posted to the user-interface thread. The toolkit deletes an event once delivered,
// so its storage is one of a few slots kept for it: a poll thread that asks for a repaint every
// cycle then allocates nothing. One wake waits at a time; a few more stay alive while nested
// event loops deliver inside a handler, and only beyond the slots does one come from the heap.
class WakeEvent final : public QEvent {
public:
    WakeEvent() : QEvent(type()) {}
    static QEvent::Type type()
    {
        static const auto registered = static_cast<QEvent::Type>(QEvent::registerEventType());
        return registered;
    }
    static void* operator new(std::size_t size);
    static void operator delete(void* memory) noexcept;
};

constexpr std::size_t kWakeSlots = 4;
alignas(WakeEvent) std::byte g_wakeStorage[kWakeSlots][sizeof(WakeEvent)];
std::atomic<bool> g_wakeSlotTaken[kWakeSlots];
// A wake-up is made on one thread and deleted by the toolkit on the user-interface thread: the
// toolkit's own hand-over of the event does order the two, but out of sight of the thread
// checker, so the making is published here and taken up before the event is handled.
std::atomic<unsigned> g_wakeUpsMade{0};

void* WakeEvent::operator new(std::size_t size)
{
    if (size == sizeof(WakeEvent))
        for (std::size_t slot = 0; slot < kWakeSlots; ++slot)
            if (!g_wakeSlotTaken[slot].exchange(true, std::memory_order_acquire))
                return g_wakeStorage[slot];
    return ::operator new(size);
}

void WakeEvent::operator delete(void* memory) noexcept
{
    for (std::size_t slot = 0; slot < kWakeSlots; ++slot)
        if (memory == g_wakeStorage[slot]) {
            g_wakeSlotTaken[slot].store(false, std::memory_order_release);
            return;
        }
    ::operator delete(memory);
}

// Receives the wake-ups on the user-interface thread.
class WakeReceiver final : public QObject {
public:
    bool event(QEvent* event) override
    {
        if (event->type() != WakeEvent::type())
            return QObject::event(event);
        g_wakeUpsMade.load(std::memory_order_acquire);
        MessageQueue::instance().deliver();
        return true;
    }
};

} // namespace

void MessageQueue::wake()
{
    // The queue itself carries the messages; Qt only carries the wake-up, so the hand-over
    // between threads is the queue's own lock.
    QCoreApplication* application = QCoreApplication::instance();
    if (!application)
        return;
    std::call_once(m_receiverMade, [this, application] {
        m_receiver = std::make_unique<WakeReceiver>();
        m_receiver->moveToThread(application->thread());
    });
    auto* wakeUp = new WakeEvent;
    g_wakeUpsMade.fetch_add(1, std::memory_order_release);
    QCoreApplication::postEvent(m_receiver.get(), wakeUp);
}

bool MessageQueue::enqueue(std::unique_lock<std::mutex>& lock, Entry entry)
{
    if (!QCoreApplication::instance() || !isWindow(entry.target))
        return false;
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
    Entry entry{target, message, wParam, lParam, std::move(release)};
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
    return enqueue(lock, Entry{target, message, wParam, lParam, {}}) ? 1 : 0;
}

bool MessageQueue::invalidate(WndHandle target, const std::optional<QRect>& area)
{
    std::unique_lock lock(m_mutex);
    auto dirty = std::find_if(m_dirty.begin(), m_dirty.end(), [target](const Dirty& d) { return d.target == target; });
    if (dirty == m_dirty.end() || !dirty->waiting) {
        if (!QCoreApplication::instance() || !isWindow(target))
            return false;
        if (dirty == m_dirty.end())
            dirty = m_dirty.insert(m_dirty.end(), Dirty{target, false, false, {}});
        dirty->waiting = true;
        dirty->whole = false;
        dirty->areas.clear();
        ++m_dirtyWaiting;
    }
    if (!area || dirty->whole) {
        dirty->whole = true;
    } else if (std::none_of(dirty->areas.begin(), dirty->areas.end(),
                            [&area](const QRect& known) { return known.contains(*area); })) {
        if (dirty->areas.size() < kMaxAreas) {
            dirty->areas.push_back(*area);
        } else {
            QRect bounds = *area;
            for (const QRect& known : dirty->areas)
                bounds |= known;
            dirty->areas.assign(1, bounds);
        }
    }
    const bool mustWake = !std::exchange(m_wakePending, true);
    lock.unlock();
    if (mustWake)
        wake();
    return true;
}

std::size_t MessageQueue::pending() const
{
    std::lock_guard lock(m_mutex);
    return m_queue.size() + m_dirtyWaiting;
}

void MessageQueue::deliver()
{
    std::size_t count;
    {
        std::lock_guard lock(m_mutex);
        m_wakePending = false;
        count = m_queue.size();
    }
    deliverRepaints();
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
            const auto waiting = m_waiting.find({entry.target, entry.message});
            if (waiting != m_waiting.end() && --waiting->second <= 0)
                m_waiting.erase(waiting);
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

void MessageQueue::deliverRepaints()
{
    m_repaints.clear();
    m_repaintAreas.clear();
    {
        std::lock_guard lock(m_mutex);
        if (m_dirtyWaiting == 0)
            return;
        for (Dirty& dirty : m_dirty) {
            if (!dirty.waiting)
                continue;
            dirty.waiting = false;
            m_repaints.push_back({dirty.target, dirty.whole, m_repaintAreas.size(), dirty.areas.size()});
            if (!dirty.whole)
                m_repaintAreas.insert(m_repaintAreas.end(), dirty.areas.begin(), dirty.areas.end());
        }
        m_dirtyWaiting = 0;
        // Windows that are gone give their entries back.
        std::erase_if(m_dirty, [](const Dirty& dirty) { return !isWindow(dirty.target); });
    }
    std::erase_if(m_keptAreas, [](const KeptArea& kept) { return !isWindow(kept.target); });
    for (const Repaint& repaint : m_repaints) {
        Wnd* window = Wnd::fromHandle(repaint.target);
        QWidget* widget = window ? window->widget() : nullptr;
        if (!widget)
            continue;
        if (repaint.whole) {
            widget->update();
        } else if (repaint.count == 1) {
            widget->update(keptArea(repaint.target, m_repaintAreas[repaint.first]));
        } else {
            // The toolkit merges the areas into the window's one repaint.
            for (std::size_t n = repaint.first; n < repaint.first + repaint.count; ++n)
                widget->update(m_repaintAreas[n]);
        }
    }
}

const QRegion& MessageQueue::keptArea(WndHandle target, const QRect& area)
{
    auto kept = std::find_if(m_keptAreas.begin(), m_keptAreas.end(),
                             [target](const KeptArea& k) { return k.target == target; });
    if (kept == m_keptAreas.end())
        kept = m_keptAreas.insert(m_keptAreas.end(), KeptArea{target, QRegion()});
    if (kept->area.rectCount() != 1 || kept->area.boundingRect() != area)
        kept->area = QRegion(area);
    return kept->area;
}

void MessageQueue::deliverOne(Entry& entry)
{
    Wnd* window = Wnd::fromHandle(entry.target);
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
