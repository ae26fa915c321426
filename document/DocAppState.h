#pragma once
// The document's application state: besides mode and view it remembers the values before the
// last change of each, and it takes the network online or offline when the mode changes.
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

private:
    CVorUzuFacade& m_facade;
    CAppState m_previous;
};
