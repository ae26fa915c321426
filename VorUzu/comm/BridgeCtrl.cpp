/*
 * Keeps the bridge's mute switches and the node's properties in step through one shared message
 * object, which carries the request out and the reply back. In the synchronised online state
 * prepareMessage compares desired with confirmed and queues an update, and handleReply takes the
 * answer in. runCommand does the blocking upload or download and sets the state that gates those
 * updates.
 */
#include "VorUzu/comm/BridgeCtrl.h"

#include "VorUzu/comm/ISendSync.h"
#include "VorUzu/model/IUcaContainer.h"
#include "VorUzu/model/PropAddr.h"

CBridgeCtrl::CBridgeCtrl(IUcaContainer& bridge)
    : m_bridge(bridge)
{
}

void CBridgeCtrl::readDesired()
{
    bool soloActive = false;
    bool mute = false;
    bool allMute = false;
    m_bridge.getProperty(I_SOLO_ACTIVE, soloActive);
    m_bridge.getProperty(I_SUBNET_MUTE_IND, mute);
    m_bridge.getProperty(I_SUBNET_MUTE_ALL, allMute);
    m_desired.setSoloActive(soloActive);
    m_desired.setSubnetMute(mute);
    m_desired.setSubnetAllMute(allMute);
}

void CBridgeCtrl::writeBridgeProperties()
{
    m_bridge.setProperty(I_SUBNET_MUTE_IND, m_desired.getSubnetMute());
    m_bridge.setProperty(I_SUBNET_MUTE_ALL, m_desired.getSubnetAllMute());
}

void CBridgeCtrl::prepareMessage()
{
    // Outside this state updates are held back; runCommand has to bring the module here first.
    if (getState() != STATE_ONLINE_SYNC)
        return;
    readDesired();
    if (m_desired.isEqual(m_confirmed))
        return;
    m_message.setRequestValue(REQUEST_UPDATE);
    m_message.getSubnetCtrl().assign(m_desired);
    // An order number is drawn only when a message really goes out.
    setPrepared(&m_message, m_order.nextOrderNumber());
}

bool CBridgeCtrl::handleReply(bool failed)
{
    setBusy(false);
    // After a failure confirmed stays as it was, so the next prepareMessage still compares with
    // the bridge's last known state.
    if (failed || m_message.getRequestValue() != REQUEST_UPDATE)
        return true;
    const CSubnetCtrl& reply = m_message.getSubnetCtrl();
    switch (getState()) {
    case STATE_ONLINE:
        m_confirmed.assign(reply);
        break;
    case STATE_ONLINE_SYNC: {
        // The bridge raises its counter once for our update; any other step means another
        // change reached the bridge meanwhile.
        const bool onlyOurs = reply.getCounter() == m_desired.getCounter() + 1u;
        m_confirmed.assign(reply);
        m_desired.assign(reply);
        // With desired counter 7, a reply of 8 is our own update alone, while 9 shows another
        // change. Desired has by then taken the reply's counter, and readDesired replaces only the
        // switches, so the node's wishes go out again with the current counter.
        if (!onlyOurs)
            readDesired();
        break;
    }
    default:
        break;
    }
    return true;
}

bool CBridgeCtrl::exchange(ISendSync& sender, int32_t request)
{
    // After a successful send the message holds the bridge's reply, which is why both copies are
    // taken from it.
    m_message.setRequestValue(request);
    if (!sender.sendSync(m_message))
        return false;
    m_confirmed.assign(m_message.getSubnetCtrl());
    m_desired.assign(m_message.getSubnetCtrl());
    return true;
}

bool CBridgeCtrl::runCommand(ISendSync& sender, int32_t direction, int32_t newState)
{
    switch (direction) {
    case DIRECTION_UPLOAD:
        // The payload goes as it stands: the bridge only reads.
        if (!exchange(sender, REQUEST_READ))
            break;
        // Solo-active is not written back: for this module it is an input from the node only.
        writeBridgeProperties();
        setState(newState);
        return true;
    case DIRECTION_DOWNLOAD:
        readDesired();
        // From idle the download is sent even when both sides look equal, because confirmed may
        // then be out of date.
        if (getState() != STATE_IDLE && m_desired.isEqual(m_confirmed)) {
            setState(newState);
            return true;
        }
        m_message.getSubnetCtrl().assign(m_desired);
        if (!exchange(sender, REQUEST_DOWNLOAD))
            break;
        setState(newState);
        return true;
    default:
        break;
    }
    // A failed or unknown command falls back to idle, which also forces the next download to be
    // sent.
    setState(STATE_IDLE);
    return false;
}
