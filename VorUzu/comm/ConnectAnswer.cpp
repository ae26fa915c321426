/*
 * Translates a control datagram into the outcome of a connect attempt. read first checks the
 * sender and target addresses, then looks the code up in a table that supplies the kind, the
 * result and the trace line.
 */
#include "VorUzu/comm/ConnectAnswer.h"

#include "VorUzu/comm/ISlotServer.h"

CConnectAnswer CConnectAnswer::read(const CEthCtrlDatagram& datagram, uint32_t sender, uint32_t bridgeIp,
                                    uint32_t adapterIp)
{
    CConnectAnswer answer;
    // The default answer is IGNORED with result -1 and port 0, and a code that is not in the table
    // ends the same way.
    if (sender != bridgeIp || datagram.getTarget() != adapterIp)
        return answer;
    struct CMeaning {
        uint32_t code;
        EKind kind;
        int result;
        const char* traceLine;
    };
    static constexpr CMeaning MEANINGS[] = {
        {K_IPMSG_CONNECTOK, EKind::OFFERED, -1, "\nK_IPMSG_CONNECTOK  "},
        {K_IPMSG_CONNECTPORTERROR, EKind::PORT_ERROR, -1, "\nK_IPMSG_CONNECTPORTERROR  "},
        {K_IPMSG_CONNECTDENIED, EKind::REFUSED, ISlotServer::CONNECT_DENIED, "\nK_IPMSG_CONNECTDENIED  "},
        {K_IPMSG_CANTALLOCPORTS, EKind::REFUSED, ISlotServer::CONNECT_NO_PORT, "\nK_IPMSG_CANTALLOCPORTS  "},
        {K_IPMSG_SECURE_CONNECTION_DISABLED, EKind::REFUSED, ISlotServer::CONNECT_SECURE_DISABLED,
         "\nK_IPMSG_SECURE_CONNECTION_DISABLED  "},
        {K_IPMSG_INCORRECT_PWD, EKind::REFUSED, ISlotServer::CONNECT_INCORRECT_PWD, "\nK_IPMSG_INCORRECT_PWD  "},
    };
    for (const CMeaning& meaning : MEANINGS) {
        if (datagram.getCode() != meaning.code)
            continue;
        answer.kind = meaning.kind;
        answer.result = meaning.result;
        answer.traceLine = meaning.traceLine;
        // A refusal keeps port 0, so the datagram's port field is not passed on as something to
        // connect to.
        if (meaning.kind != EKind::REFUSED)
            answer.port = datagram.getPort();
        break;
    }
    return answer;
}
