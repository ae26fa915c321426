#pragma once
// Discovery, connection and the latest unsolicited data of one bridge connection.
#include "VorUzu/comm/ISlot.h"

#include <vector>

class CBridgeInfo;
class CSTLString;
class CFastMeterDataMsg;
class CIndicatorDataMsg;
class CBridgeStatusMsg;

class ISlotServer : public ISlot {
public:
    // Result codes of connect and reconnect.
    enum : int {
        CONNECT_OK = 0,
        CONNECT_NO_ANSWER = 1,       // every try timed out, or the TCP connection failed
        CONNECT_DENIED = 2,          // denied, or (connect only) already connected
        CONNECT_SECURE_DISABLED = 3,
        CONNECT_INCORRECT_PWD = 4,
        CONNECT_NO_PORT = 5,         // no free local port, or the bridge has none
        CONNECT_NO_ADAPTER = 6,      // no server, or the bridge's adapter is gone
    };

    virtual int connect(const CBridgeInfo& bridge, const CSTLString& password) = 0;
    virtual int reconnect(const CSTLString& password) = 0;
    // Queries every adapter; false (nothing queried) while connected.
    virtual bool queryForBridges(std::vector<CBridgeInfo>& out) = 0;
    // The node's latest message of each kind. The listener rewrites it only after the events of
    // the datagram that brought it have returned; the handler of a meter event may take the
    // message's content (CMeterRecordsMsg::takeFrom), leaving other records in its place.
    virtual void getFastMeterData(CFastMeterDataMsg*& out) = 0;
    virtual void getIndicatorData(CIndicatorDataMsg*& out) = 0;
    virtual void getBridgeStatus(CBridgeStatusMsg*& out) = 0;
};
