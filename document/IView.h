#pragma once
// A view or detail page that hears of changes of the document's state, contents or selection.
// Every view is registered while it exists (through its CViewRegistration member); a change is
// told to every registered view but the one that caused it.
#include "VorUzu/model/PropAddr.h"
#include "core/STLVector.h"

class IView {
public:
    // Kinds of change as they are told.
    enum EChangeKind {
        E_STATE_CHANGED = 0,    // application state or lock modes
        E_CONFIG_CHANGED = 1,   // the configuration as a whole (with the root address)
        E_SELECTION_CHANGED = 2 // the selection (with the newly selected address)
    };

    IView() = default;
    virtual ~IView() = default;
    IView(const IView&) = delete;
    IView& operator=(const IView&) = delete;

    virtual void onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) = 0;
};

// Keeps a view registered for as long as it lives. It is the last member of the concrete view:
// it registers once every base and member is built and leaves before any is destroyed, so a
// broadcast sent while a view is being built or torn down never reaches the half-made view (a
// base under construction would still answer with its pure onViewChange).
class CViewRegistration {
public:
    explicit CViewRegistration(IView* view);
    ~CViewRegistration();
    CViewRegistration(const CViewRegistration&) = delete;
    CViewRegistration& operator=(const CViewRegistration&) = delete;

private:
    IView* m_pView;
};

// The registry: the views in order of registration, without duplicates. Used on the
// user-interface thread only, so it has no lock.
// Appends the view; false when it is there already.
bool registerView(IView* view);
// Removes the first entry of the view; a view that is not there is ignored.
void unregisterView(IView* view);
// The registered views in order.
const CSTLVector<IView*>& registeredViews();
// Tells every registered view but the sender, in order of registration. A view that a
// handler destroys or registers during the walk is told or skipped as the list stands when
// its turn comes.
void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address);
