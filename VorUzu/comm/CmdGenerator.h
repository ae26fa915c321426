#pragma once
// The command modules of one node gathered into one issuer: its prepared message is always the
// oldest prepared message of its modules, and it hands the reply to the module that issued it.
// Its synchronous command runs every module's command in turn. The generator does not own its
// modules.
//
// Amplifier nodes add power, mute, solo and memory read; bridge nodes add topology and then
// bridge control.
#include "VorUzu/comm/CmdGenModule.h"
#include "VorUzu/comm/MsgIssuerVec.h"

#include <vector>

class CCmdGenerator : public CCmdGenModule {
public:
    // Appends the module; modules are asked in the order they were added.
    void addModule(ICmdGenModule& module);

    IComMsg* takeMessage() override;
    // False when no message of the generator is in flight.
    bool handleReply(bool failed) override;
    // The state all modules report, STATE_MIXED as soon as two differ; the generator's own
    // state while it has no module.
    int32_t getState() override;
    void reset() override;
    // Every module runs, even after one has failed; true when all succeeded.
    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;
    void prepareMessage() override;

private:
    CMsgIssuerVec m_issuers;                // the modules as issuers
    std::vector<ICmdGenModule*> m_modules;  // the same modules, same order
    ICmdGenModule* m_pCurrent = nullptr;    // the module whose message the generator prepared last
};
