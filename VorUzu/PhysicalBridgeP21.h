#pragma once
// A bridge found on the network but not part of the configuration, with a connection of its own
// so that it can connect once, for instance to change the bridge's security password.
#include "VorUzu/comm/CmdExecuter.h"
#include "VorUzu/model/PhysBridgeInfo.h"
#include "core/STLString.h"

class CEthServer;

class CPhysicalBridgeP21 {
public:
    // Result codes beyond the executer's connect results.
    enum : int {
        RESULT_FAILED = 5,         // failure, an unknown bridge, or a refused password
        RESULT_NOT_SECURE = 12,    // the bridge offers no secure connection
        RESULT_CONNECTED = 18,
        // The bridge's answers to a new password.
        RESULT_PASSWORD_SET = 1,
        RESULT_PASSWORD_ANSWER_1 = 8,
        RESULT_PASSWORD_ANSWER_2 = 15,
    };

    // The identity of the record must be one the network service's identity factory knows.
    CPhysicalBridgeP21(const CPhysBridgeInfo& bridge, CEthServer* server);
    ~CPhysicalBridgeP21();
    CPhysicalBridgeP21(const CPhysicalBridgeP21&) = delete;
    CPhysicalBridgeP21& operator=(const CPhysicalBridgeP21&) = delete;

    // RESULT_CONNECTED, RESULT_FAILED for a bridge the identity factory does not know, or the
    // executer's connect result.
    int connect(const CSTLString& password);
    // Connects with the current password, sends the new one and disconnects again in every
    // case. A new password of more than 10 characters is refused before anything is sent.
    int setSecurityPassword(const CSTLString& current, const CSTLString& password);

    bool offersSecureConnection() const { return m_bSecure; }

private:
    // The bridge's discovery answer by the record's identity; false when unknown.
    bool findBridge(CBridgeInfo& info) const;

    CCmdExecuter m_executer;
    CPhysBridgeInfo m_info;
    bool m_bSecure = false;
};
