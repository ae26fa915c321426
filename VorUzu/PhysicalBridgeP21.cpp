/*
 * Opens a connection to one discovered bridge and can replace its security password over it.
 * Bridge data is looked up afresh through the identity factory for each connect, while the secure
 * flag is read once at construction.
 */
#include "VorUzu/PhysicalBridgeP21.h"

#include "VorUzu/comm/BridgeSecurityPasswordMsg.h"
#include "VorUzu/model/BridgeInfo.h"
#include "VorUzu/model/SubSysServices.h"
#include "VorUzu/model/UniqueIDFactory.h"

CPhysicalBridgeP21::CPhysicalBridgeP21(const CPhysBridgeInfo& bridge, CEthServer* server)
    : m_executer(server), m_info(bridge)
{
    CBridgeInfo info;
    // An unknown bridge counts as not secure, so setSecurityPassword returns RESULT_NOT_SECURE for
    // it.
    m_bSecure = findBridge(info) && info.m_bProtected;
}

CPhysicalBridgeP21::~CPhysicalBridgeP21()
{
    // A successful connect leaves the connection open; it ends here at the latest.
    if (m_executer.isConnected())
        m_executer.disconnect();
}

bool CPhysicalBridgeP21::findBridge(CBridgeInfo& info) const
{
    ISubSysServices* services = getSubSysServices();
    CUniqueIDFactory* identities = services ? services->getUniqueIDFactory() : nullptr;
    CBridgeUIDValue identity;
    if (!identities || !identities->findBridgeInfo(identity, m_info.m_uniqueID))
        return false;
    info = identity.m_info;
    return true;
}

int CPhysicalBridgeP21::connect(const CSTLString& password)
{
    CBridgeInfo info;
    if (!findBridge(info))
        return RESULT_FAILED;
    return m_executer.connectBridge(info, password);
}

int CPhysicalBridgeP21::setSecurityPassword(const CSTLString& current, const CSTLString& password)
{
    if (!m_bSecure)
        return RESULT_NOT_SECURE;
    // Checked before connecting: a password the message cannot carry never reaches the bridge.
    CBridgeSecurityPasswordMsg message;
    if (!message.getBridgeSecurityPassword().setPassword(password.c_str()))
        return RESULT_FAILED;
    const int connected = connect(current);
    if (connected != RESULT_CONNECTED) {
        // A result other than RESULT_CONNECTED can still leave the executer connected, hence the
        // separate check.
        if (m_executer.isConnected())
            m_executer.disconnect();
        return connected;
    }
    const bool answered = m_executer.sendSync(message);
    // Disconnecting before the reply is examined covers the unanswered case as well.
    m_executer.disconnect();
    if (!answered)
        return RESULT_FAILED;
    // Reply values are mapped, not passed on: 2 becomes 15, and an unlisted 3 becomes
    // RESULT_FAILED, 5.
    switch (message.getReplyValue()) {
    case 0:
        return RESULT_PASSWORD_SET;
    case 1:
        return RESULT_PASSWORD_ANSWER_1;
    case 2:
        return RESULT_PASSWORD_ANSWER_2;
    default:
        return RESULT_FAILED;
    }
}
