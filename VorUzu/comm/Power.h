#pragma once
// Keeps the amplifier's power in agreement with the device's desired power (I_DESIRED_PWR_ON).
// The module keeps the power state the amplifier last reported (CActual) and the token of its
// last power reply, which goes back with every power command. When the amplifier reports another
// state than requested, the model follows the amplifier.
//
// An upload queries the power state; an amplifier that does not answer (status -1) is asked again
// after 750 ms, at most five more times. The wait blocks the calling thread.
#include "VorUzu/comm/CmdModuleAmp.h"

#include <functional>

class IUcaContainer;

class CPower : public CCmdModuleAmp {
public:
    static constexpr uint32_t RETRY_WAIT_MS = 750;
    static constexpr int32_t RETRY_BUDGET = 5;

    // The power state the amplifier reported (true = on).
    using CActual = bool;
    // Blocks the caller for the given milliseconds between power queries.
    using CWait = std::function<void(uint32_t milliseconds)>;

    // device: the amplifier node whose I_DESIRED_PWR_ON is read and written.
    CPower(IUcaContainer& device, const uint32_t& deviceNumber);

    CActual getActual() const { return m_bActual; }
    uint32_t getPowerToken() const { return m_nToken; }
    // The desired power equals the reported one.
    bool isInStep();
    // Replaces the real wait between power queries (tests count the waits instead).
    void setRetryWait(CWait wait) { m_wait = std::move(wait); }

    void prepareMessage() override;
    // The prepared command carries the desired power and the token as they are when the message
    // goes out: while it waited for the executer, the model may have changed, or a download may
    // have sent the newer state and brought a newer token. The older command sent after it would
    // put the older power state back on the amplifier.
    IComMsg* takeMessage() override;
    bool handleReply(bool failed) override;
    bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) override;

private:
    bool readDesired(bool& on);
    // The power-set command for the desired state, with the token of the last reply.
    CP1NLDevCmd powerCommand(bool on) const;
    // The amplifier's answer: the reported state and the token; the model follows when asked.
    void takeAnswer(uint32_t token, int32_t value, bool modelFollows);
    bool download(ISendSync& sender, int32_t newState);
    bool upload(ISendSync& sender, int32_t newState);

    IUcaContainer& m_device;
    CActual m_bActual = false;
    uint32_t m_nToken = 0;
    CWait m_wait;
};
