/*
 * Passes mode and view changes through assign, which calls take and then notes the replaced values
 * in m_previous. setMode stores the mode before it moves the network, and puts both states back
 * when going online fails.
 */
#include "document/DocAppState.h"

#include "document/INetworkSession.h"
#include "document/VorUzuFacade.h"

bool CCDocAppState::setMode(const CMode& mode)
{
    const CAppState before(getState());
    const CAppState previousBefore(m_previous);
    CAppState requested(before);
    if (!requested.setMode(mode) || !assign(requested)) return false;
    INetworkSession& network = m_facade.network();
    if (mode.getValue() == CMode::ONLINE) {
        if (!network.isOnline() && !m_facade.goOnline()) {
            // The network stayed offline, and so does the state: nothing changed.
            take(before);
            // take leaves m_previous alone, so what assign noted there is undone separately;
            // assign(before) would instead have noted ONLINE as the previous mode.
            m_previous.assign(previousBefore);
            return false;
        }
    } else if (network.isOnline()) {
        network.goOffline();
    }
    return true;
}

void CCDocAppState::setView(const CAppView& view)
{
    CAppState requested(getState());
    requested.setView(view);
    assign(requested);
}

bool CCDocAppState::assign(const CAppState& other)
{
    const CAppState before(getState());
    take(other);
    if (!(before.getMode() == getMode())) m_previous.setMode(before.getMode());
    if (!(before.getView() == getView())) m_previous.setView(before.getView());
    return true;
}

void CCDocAppState::take(const CAppState& other)
{
    // The qualified call bypasses the override, which would call take again without end.
    CAppState::assign(other);
    m_bOnline.store(getMode().getValue() == CMode::ONLINE, std::memory_order_release);
}
