/*
 * Fetches the bridge's topology in one round trip, then parses it, hands it on and counts it.
 * runCommand does both steps for an upload; any other direction only enters the new state. The
 * reply stays in m_message between fetch and take, so take must follow a successful fetch.
 */
#include "VorUzu/comm/Topology.h"

#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/model/IUcaContainer.h"
#include "VorUzu/model/UCBridgeP21.h"

CTopology::CTopology(IUcaContainer& bridge, CPublish publish)
    : m_bridge(bridge),
      m_publish(std::move(publish))
{
}

bool CTopology::handleReply(bool)
{
    setBusy(false);
    return true;
}

void CTopology::reset()
{
    CCmdGenModule::reset();
    clear();
}

bool CTopology::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    if (direction == DIRECTION_UPLOAD) {
        if (!fetch(sender))
            return false;
        take(newState);
        return true;
    }
    setState(newState);
    return true;
}

bool CTopology::fetch(ISendSync& sender)
{
    if (sender.sendSync(m_message))
        return true;
    setState(STATE_IDLE);
    return false;
}

void CTopology::take(int32_t newState)
{
    parse(m_message);
    publish();
    setState(newState);
}

void CTopology::publish()
{
    if (m_publish)
        m_publish(getTopologyData());
    int counter = 0;
    // The unsigned addition avoids signed overflow: after 2147483647 comes -2147483648.
    m_bridge.getProperty(CUCBridgeP21::I_BRIDGE_COUNTER, counter);
    // Counts on across the top of the range.
    m_bridge.setProperty(CUCBridgeP21::I_BRIDGE_COUNTER, static_cast<int>(static_cast<uint32_t>(counter) + 1u));
}
