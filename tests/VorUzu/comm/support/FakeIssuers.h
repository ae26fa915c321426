#pragma once
// Issuers for the tests of the command generator: a fixed issuer that reports a given order
// number, and a command module whose model "differs" while a test says so, which records what
// it is asked into a shared log.
#include "VorUzu/comm/CmdGenModule.h"
#include "VorUzu/comm/OrderNumber.h"
#include "VorUzu/comm/ReqMeterDataMsg.h"

#include <string>
#include <vector>

namespace cmdtest {

using Log = std::vector<std::string>;

class CFixedIssuer : public IMsgIssuer {
public:
    explicit CFixedIssuer(uint32_t orderNumber) : m_nOrderNumber(orderNumber) {}
    uint32_t hasMessage() override { return m_nOrderNumber; }
    IComMsg* peekMessage() override { return m_nOrderNumber ? &m_message : nullptr; }
    IComMsg* takeMessage() override { return peekMessage(); }
    bool handleReply(bool) override { return true; }

private:
    uint32_t m_nOrderNumber;
    CReqMeterDataMsg m_message;
};

class CFakeModule : public CCmdGenModule {
public:
    CFakeModule(std::string name, Log& log, bool succeeds = true)
        : m_name(std::move(name)), m_log(log), m_bSucceeds(succeeds)
    {
    }

    void prepareMessage() override
    {
        if (wants)
            setPrepared(&message, m_order.nextOrderNumber());
    }
    bool handleReply(bool failed) override
    {
        setBusy(false);
        m_log.push_back(m_name + (failed ? " failed" : " replied"));
        return true;
    }
    bool runCommand(ISendSync&, int32_t direction, int32_t newState) override
    {
        m_log.push_back(m_name + " run " + std::to_string(direction));
        setState(m_bSucceeds ? newState : STATE_IDLE);
        return m_bSucceeds;
    }
    void reset() override
    {
        m_log.push_back(m_name + " reset");
        CCmdGenModule::reset();
    }
    void forceState(int32_t state) { setState(state); }

    bool wants = false;  // the model differs from the confirmed state
    CReqMeterDataMsg message;

private:
    std::string m_name;
    Log& m_log;
    bool m_bSucceeds;
    COrderNumber m_order;
};

} // namespace cmdtest
