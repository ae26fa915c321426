#pragma once
// The common part of every command module: the prepared message with its order number, the busy
// flag while a taken message is in flight, the module state, and the idle event that mirrors the
// busy flag. A concrete module says how it prepares a message, how it takes a reply and how it
// runs its synchronous command.
//
// The issuer calls run on the network service's periodic thread and a synchronous command on its
// caller's thread; the state and the busy flag are atomic so that either side may look at them.
#include "VorUzu/comm/ICmdGenModule.h"
#include "core/GenericEvent.h"

#include <atomic>

class CCmdGenModule : public ICmdGenModule {
public:
    CCmdGenModule() = default;
    CCmdGenModule(const CCmdGenModule&) = delete;
    CCmdGenModule& operator=(const CCmdGenModule&) = delete;

    uint32_t hasMessage() override;
    IComMsg* peekMessage() override;
    IComMsg* takeMessage() override;
    bool execute(ISendSync& sender, int32_t direction, int32_t newState) override;
    int32_t getState() override;
    void reset() override;

    // The synchronous command behind execute.
    virtual bool runCommand(ISendSync& sender, int32_t direction, int32_t newState) = 0;
    // Prepares a message (setPrepared) when the model asks for one; otherwise leaves nothing.
    virtual void prepareMessage() = 0;

    bool isBusy() const { return m_bBusy.load(); }
    // Set exactly while no message of the module is in flight.
    CGenericEvent& getIdleEvent() { return m_idle; }

protected:
    void setState(int32_t state) { m_nState.store(state); }
    void setPrepared(IComMsg* message, uint32_t orderNumber);
    void clearPrepared();
    void setBusy(bool busy);

private:
    std::atomic<bool> m_bBusy{false};
    IComMsg* m_pPrepared = nullptr;  // the module's own message; the pointer only marks it prepared
    uint32_t m_nOrderNumber = 0;
    std::atomic<int32_t> m_nState{STATE_IDLE};
    CGenericEvent m_idle;  // created signalled
};
