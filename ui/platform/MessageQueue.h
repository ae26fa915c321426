#pragma once
// Messages to windows by handle. Any thread may post; delivery happens on the user-interface
// thread, in the order of posting across all windows (one queue), through the target's message
// procedure. A message whose window is gone by then is dropped, and what it owned is released.
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include <QObject>
#include <QRect>
#include <QRegion>

#include "ui/platform/Wnd.h"
#include "ui/platform/messages.h"

namespace ui {

class MessageQueue {
public:
    static MessageQueue& instance();
    ~MessageQueue();

    // Called instead of delivery when the message is dropped (the window is gone or the program
    // ends first): frees a record that the message carried.
    using Release = std::function<void()>;

    bool post(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam, Release release = {});
    // Posts unless a message of that number is already waiting for the window: then 1 without
    // posting; otherwise 1 when posted and 0 when not.
    int postOnce(WndHandle target, unsigned message, WPARAM wParam, LPARAM lParam);
    // Marks the area (the whole window when none) for repainting; areas asked for before the
    // repaint runs are merged into one. Once a window has asked before, a request allocates
    // nothing, so a poll thread can ask every cycle.
    bool invalidate(WndHandle target, const std::optional<QRect>& area);

    // Messages and repaints waiting, for tests.
    std::size_t pending() const;

    // Delivers the messages that were waiting when it began; called on the user-interface thread.
    void deliver();

private:
    struct Entry {
        WndHandle target = 0;
        unsigned message = 0;
        WPARAM wParam = 0;
        LPARAM lParam = 0;
        Release release;
    };
    // A window's repaint request. The entry and the room of its areas stay once the repaint has
    // run: the next request of the window reuses them.
    struct Dirty {
        WndHandle target = 0;
        bool waiting = false;
        bool whole = false;
        std::vector<QRect> areas;
    };
    // Beyond this many separate areas a request takes their bounding rectangle.
    static constexpr std::size_t kMaxAreas = 64;
    // A repaint taken from the requests for the user-interface thread: the whole window, or
    // count areas of m_repaintAreas from first.
    struct Repaint {
        WndHandle target;
        bool whole;
        std::size_t first;
        std::size_t count;
    };

    // The last single area a window was asked to repaint, as the toolkit's region: the toolkit
    // takes a region of its own for every rectangle it is asked to repaint, but only shares
    // one it is given, so a window repainting the same area cycle after cycle makes none.
    struct KeptArea {
        WndHandle target;
        QRegion area;
    };

    // Appends under the lock and wakes the user-interface thread when no wake is pending.
    bool enqueue(std::unique_lock<std::mutex>& lock, Entry entry);
    void wake();
    void deliverOne(Entry& entry);
    // Turns the waiting repaint requests into the toolkit's updates.
    void deliverRepaints();
    // The window's kept region, made the area when it holds another.
    const QRegion& keptArea(WndHandle target, const QRect& area);

    mutable std::mutex m_mutex;
    std::deque<Entry> m_queue;
    std::map<std::pair<WndHandle, unsigned>, int> m_waiting;  // messages queued per window and number
    std::vector<Dirty> m_dirty;
    std::size_t m_dirtyWaiting = 0;  // entries of m_dirty waiting for their repaint
    // The user-interface thread's copies of the waiting repaints, their room kept.
    std::vector<Repaint> m_repaints;
    std::vector<QRect> m_repaintAreas;
    std::vector<KeptArea> m_keptAreas;  // user-interface thread
    bool m_wakePending = false;
    // Lives on the user-interface thread and takes the wake-ups there; made at the first wake.
    std::once_flag m_receiverMade;
    std::unique_ptr<QObject> m_receiver;
};

// The program's calls.
bool postMessage(WndHandle target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Posts a record that the receiver takes over (as the wParam or lParam, the other being given);
// a dropped message deletes it.
template <typename Record>
bool postRecord(WndHandle target, unsigned message, std::unique_ptr<Record> record, bool inWParam, intptr_t other = 0)
{
    Record* raw = record.release();
    const auto value = reinterpret_cast<intptr_t>(raw);
    return MessageQueue::instance().post(target, message,
                                         inWParam ? static_cast<WPARAM>(value) : static_cast<WPARAM>(other),
                                         inWParam ? other : value, [raw] { delete raw; });
}
int postMessageOnce(WndHandle target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
// Calls the window's message procedure at once and returns its result; on the user-interface
// thread only (elsewhere, and for a window that is gone, nothing happens and the result is 0).
LRESULT sendMessage(WndHandle target, unsigned message, WPARAM wParam = 0, LPARAM lParam = 0);
bool invalidateAsync(WndHandle target, const std::optional<QRect>& area = std::nullopt);
// Whether the caller runs on the user-interface thread.
bool onUiThread();

} // namespace ui
