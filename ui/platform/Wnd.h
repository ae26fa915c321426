#pragma once
// A window as the program's code addresses it: a handle that any thread may post messages to, a
// message procedure, timers by id and the destroy step that lets a window unsubscribe and save
// its settings while it is still whole.
//
// Mixed into a QWidget subclass:
//
//   class CSomeView : public QWidget, public ui::Wnd {
//   public:
//       explicit CSomeView(QWidget* parent) : QWidget(parent), ui::Wnd(this) {}
//       ui::LRESULT onMessage(unsigned message, ui::WPARAM w, ui::LPARAM l) override;
//   };
//
// Widgets are touched on the user-interface thread only; other threads hold the handle and post.
// Handles are never reused, so a message for a destroyed window can never reach a new one.
#include <cstdint>

#include "ui/platform/messages.h"

class QWidget;

namespace ui {

using WndHandle = uint32_t;  // 0: no window
class WndTimers;

class Wnd {
public:
    explicit Wnd(QWidget* widget);
    Wnd(const Wnd&) = delete;
    Wnd& operator=(const Wnd&) = delete;
    virtual ~Wnd();

    WndHandle handle() const { return m_handle; }
    QWidget* widget() const { return m_widget; }

    // The message procedure: posted and sent messages, WM_TIMER (wParam the timer id) and
    // WM_DESTROY arrive here on the user-interface thread. Unhandled messages give 0.
    virtual LRESULT onMessage(unsigned message, WPARAM wParam, LPARAM lParam);

    // Ends the window while it is whole: stops its timers, sends WM_DESTROY to it and then to its
    // child windows, retires the handles (later posts are dropped) and hides the widget. The
    // owner deletes the widget afterwards. Runs once; later calls do nothing.
    void destroyWindow();
    bool isDestroyed() const { return m_handle == 0; }

    // Starts or restarts timer id with the interval; returns the id, or 0 when the window is
    // destroyed or the id is 0.
    unsigned setTimer(unsigned id, unsigned intervalMs);
    // Named apart from QObject::killTimer, which a widget mixing this in also has.
    bool stopTimer(unsigned id);

    // The window of a handle, on the user-interface thread; none once destroyed.
    static Wnd* fromHandle(WndHandle handle);

private:
    void retire();

    QWidget* m_widget;
    WndHandle m_handle;
    WndTimers* m_timers = nullptr;  // created with the first timer, a child of the widget
};

// Whether the handle names a live window; callable from any thread.
bool isWindow(WndHandle handle);

} // namespace ui
