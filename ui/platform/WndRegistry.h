#pragma once
// The table of live window handles: written on the user-interface thread as windows come and
// go, read from any thread to tell whether a handle is still alive.
#include <mutex>
#include <unordered_map>

#include "ui/platform/Wnd.h"

namespace ui {

class WndRegistry {
public:
    static WndRegistry& instance();

    WndHandle add(Wnd* window);
    void remove(WndHandle handle);
    bool contains(WndHandle handle) const;
    Wnd* find(WndHandle handle) const;

private:
    mutable std::mutex m_mutex;
    std::unordered_map<WndHandle, Wnd*> m_windows;
    WndHandle m_lastHandle = 0;
};

} // namespace ui
