/*
 * Takes the oldest queued bridge at each step, checks that it still exists and is still
 * unconnected, and asks the user about it. The answer decides whether the views are told of a
 * changed configuration or the document may go offline. The lock covers the queue alone and is
 * free again before the dialog opens, so other threads can queue bridges meanwhile.
 */
#include "document/ReconnectManager.h"

#include <algorithm>
#include <mutex>

#include "VorUzu/model/CfgBridgeInfo.h"
#include "core/STLVector.h"
#include "document/AppShell.h"
#include "document/IView.h"
#include "document/TarnixDoc.h"

namespace {

constexpr int I_CONNECTION_STATE = 9;
// Connection states of a bridge that count as connected.
constexpr int STATE_CONNECTED = 2;
constexpr int STATE_SYNCHRONISED = 3;

// Clears the busy flag on every way out of a step.
class CBusy {
public:
    explicit CBusy(bool& flag) : m_flag(flag) { m_flag = true; }
    ~CBusy() { m_flag = false; }
    CBusy(const CBusy&) = delete;
    CBusy& operator=(const CBusy&) = delete;

private:
    bool& m_flag;
};

} // namespace

bool CReconnectManager::addBridge(const tagPROP_ADDR_BF& address)
{
    const tagPROP_ADDR_BF bridge = address.nodeAddr();
    std::lock_guard<CGenericMutex> guard(*this);
    if (std::find(m_queue.begin(), m_queue.end(), bridge) != m_queue.end()) return true;
    // New entries go in front and takeNext takes from the back: A queued before B gives [B, A],
    // and A is offered first.
    m_queue.insert(m_queue.begin(), bridge);
    return true;
}

void CReconnectManager::clear()
{
    std::lock_guard<CGenericMutex> guard(*this);
    m_queue.clear();
}

bool CReconnectManager::takeNext(tagPROP_ADDR_BF& address)
{
    std::lock_guard<CGenericMutex> guard(*this);
    if (m_queue.empty()) return false;
    address = m_queue.back();
    m_queue.pop_back();
    return true;
}

bool CReconnectManager::isEmpty()
{
    std::lock_guard<CGenericMutex> guard(*this);
    return m_queue.empty();
}

bool CReconnectManager::isConnected(const tagPROP_ADDR_BF& bridge)
{
    int state = 0;
    // A state that cannot be read counts as not connected.
    return m_document.getFacade().getProperty(makePA(bridge, I_CONNECTION_STATE), state) &&
           (state == STATE_CONNECTED || state == STATE_SYNCHRONISED);
}

bool CReconnectManager::anyBridgeConnected()
{
    CSTLVector<tagPROP_ADDR_BF> bridges;
    m_document.getFacade().getBridges(bridges, PA_ROOT);
    for (int32_t i = 0; i < bridges.size(); ++i)
        if (isConnected(bridges[i])) return true;
    return false;
}

void CReconnectManager::step()
{
    if (m_bBusy) return;
    CBusy busy(m_bBusy);

    tagPROP_ADDR_BF bridge;
    if (!takeNext(bridge)) return;
    CCfgBridgeInfo info;
    if (!m_document.getFacade().getBridgeInfo(info, bridge)) return;
    if (isConnected(bridge)) return;

    IAppShell* shell = m_document.getShell();
    // Without a shell there is nobody to ask, which counts as a refusal.
    const int answer = shell ? shell->runReconnectDialog(bridge) : shell::IDCANCEL;
    if (answer == shell::IDOK) {
        if (m_document.isDocumentOnline()) m_document.changeMode(CAppState::CMode(CAppState::CMode::ONLINE), true);
        m_document.notifyViews(nullptr, IView::E_CONFIG_CHANGED, PA_ROOT);
    } else if (isEmpty() && !anyBridgeConnected()) {
        // While other bridges wait in the queue the mode stays as it is, since one of them may yet
        // be reconnected.
        m_document.changeMode(CAppState::CMode(CAppState::CMode::OFFLINE), true);
    }
}
