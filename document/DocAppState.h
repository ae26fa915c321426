#pragma once
// The document's application state: besides mode and view it remembers the values before the
// last change of each, and it takes the network online or offline when the mode changes.
#include <atomic>

#include "document/AppState.h"

class CVorUzuFacade;

class CCDocAppState : public CAppState {
public:
    explicit CCDocAppState(CVorUzuFacade& facade) : m_facade(facade) {}

    // Going online goes through the facade (false, and the mode stays offline, when the network
    // cannot go online); going offline takes the network offline. Nothing is asked of the
    // network when it is already in the mode.
    bool setMode(const CMode& mode) override;
    void setView(const CAppView& view) override;
    // Takes mode and view; the previous state keeps the old value of each field that changed.
    bool assign(const CAppState& other) override;
    const CAppState& getPrevious() const { return m_previous; }
    // Whether the mode is online, for the threads that change the model (the state itself
    // belongs to the user-interface thread).
    bool isOnlineFromAnyThread() const { return m_bOnline.load(std::memory_order_acquire); }

private:
    // Takes the other state as the base does and updates the mode seen by other threads.
    void take(const CAppState& other);

    CVorUzuFacade& m_facade;
    CAppState m_previous;
    std::atomic<bool> m_bOnline{false};
};
