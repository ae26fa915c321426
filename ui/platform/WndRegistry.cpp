#include "ui/platform/WndRegistry.h"

namespace ui {

WndRegistry& WndRegistry::instance()
{
    static WndRegistry registry;
    return registry;
}

WndHandle WndRegistry::add(Wnd* window)
{
    std::lock_guard lock(m_mutex);
    // Never reused: a stale handle kept by another thread must not reach a new window.
    WndHandle handle = ++m_lastHandle;
    if (handle == 0)
        handle = ++m_lastHandle;
    m_windows.emplace(handle, window);
    return handle;
}

void WndRegistry::remove(WndHandle handle)
{
    std::lock_guard lock(m_mutex);
    m_windows.erase(handle);
}

bool WndRegistry::contains(WndHandle handle) const
{
    std::lock_guard lock(m_mutex);
    return m_windows.count(handle) != 0;
}

Wnd* WndRegistry::find(WndHandle handle) const
{
    std::lock_guard lock(m_mutex);
    const auto found = m_windows.find(handle);
    return found == m_windows.end() ? nullptr : found->second;
}

} // namespace ui
