#pragma once
// The common part of the command modules of an amplifier: the owning device's number on its
// subnet (0 while the device is bound to no physical amplifier: then the module sends nothing),
// the module's own amplifier command message with exactly one command once the module has used
// it, prepared in place (the session copies the reply's command back into it), and its order
// numbers.
#include "VorUzu/comm/CmdGenModule.h"
#include "VorUzu/comm/OrderNumber.h"
#include "VorUzu/comm/P1CmdMsg.h"

class CCmdModuleAmp : public CCmdGenModule {
public:
    // The module's message, as the session sends it and fills in the reply.
    CP1CmdMsg& getMessage() { return m_message; }

protected:
    // deviceNumber belongs to the device and lives as long as the module.
    explicit CCmdModuleAmp(const uint32_t& deviceNumber);

    uint32_t deviceNumber() const { return m_nDeviceNumber; }
    // The one command of the module's message, made on first use.
    CP1NLDevCmd& command();
    // Puts the command into the module's message and marks it prepared with a new order number.
    void prepareCommand(const CP1NLDevCmd& request);
    // Sends the command alone in a message of its own and waits; reply receives the command as
    // the bridge answered it. False when the session failed.
    static bool sendCommand(ISendSync& sender, const CP1NLDevCmd& request, CP1NLDevCmd& reply);

    bool succeed(int32_t newState);
    // The failure step of a synchronous command: back to idle.
    bool fail();
    // A download may skip the send when the module only changes between its online states (or
    // leaves them) while the amplifier is in step with the model; coming from idle, or staying
    // in the same state, it always sends.
    bool mayKeepInStep(int32_t newState);

private:
    const uint32_t& m_nDeviceNumber;
    CP1CmdMsg m_message;
    COrderNumber m_order;
};
