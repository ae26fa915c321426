/*
 * Keeps a mode and a view in range as plain values: a wrong mode is refused, while a wrong view is
 * replaced. assign copies both without a check, since the source state has passed the same
 * setters.
 */
#include "document/AppState.h"

bool CAppState::isEqual(const CAppState& other) const
{
    return m_mode == other.m_mode && m_view == other.m_view;
}

bool CAppState::isDifferent(const CAppState& other) const
{
    return !isEqual(other);
}

bool CAppState::setMode(const CMode& mode)
{
    if (mode == m_mode) return true;
    if (mode.getValue() != CMode::OFFLINE && mode.getValue() != CMode::ONLINE) return false;
    m_mode = mode;
    return true;
}

CAppState::CMode CAppState::getMode() const
{
    return m_mode;
}

void CAppState::setView(const CAppView& view)
{
    const int value = view.getValue();
    // Needs the view numbers to be contiguous: 4 is kept, while 5 or -1 becomes DEVICE_LIST.
    const bool known = value >= CAppView::CHANNEL_LIST && value <= CAppView::DEVICE_DETAILS;
    m_view = known ? view : CAppView(CAppView::DEVICE_LIST);
}

CAppState::CAppView CAppState::getView() const
{
    return m_view;
}

bool CAppState::assign(const CAppState& other)
{
    m_mode = other.m_mode;
    m_view = other.m_view;
    return true;
}

const CAppState& CAppState::getState() const
{
    return *this;
}
