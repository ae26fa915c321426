/*
 * Keeps one process-wide list of view pointers, which registration objects fill and empty and a
 * broadcast walks to pass a change on. The list does not own the views.
 */
#include "document/IView.h"

namespace {

// The list is built on the first call, so a view registered during static initialisation finds it
// ready.
CSTLVector<IView*>& views()
{
    static CSTLVector<IView*> registry;
    return registry;
}

int32_t indexOf(IView* view)
{
    const CSTLVector<IView*>& list = views();
    for (int32_t i = 0; i < list.size(); ++i) {
        if (list[i] == view) return i;
    }
    return -1;
}

} // namespace

CViewRegistration::CViewRegistration(IView* view) : m_pView(view)
{
    registerView(view);
}

CViewRegistration::~CViewRegistration()
{
    unregisterView(m_pView);
}

bool registerView(IView* view)
{
    if (view == nullptr || indexOf(view) >= 0) return false;
    views().push_back(view);
    return true;
}

void unregisterView(IView* view)
{
    const int32_t index = indexOf(view);
    if (index >= 0) views().erase(index);
}

const CSTLVector<IView*>& registeredViews()
{
    return views();
}

void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address)
{
    // A handler may create or destroy views; walk a copy and skip those that left meanwhile.
    const CSTLVector<IView*> snapshot = views();
    for (int32_t i = 0; i < snapshot.size(); ++i) {
        IView* view = snapshot[i];
        // The lookup compares pointers only, so a view destroyed by an earlier handler is passed
        // over without being touched.
        if (view == sender || indexOf(view) < 0) continue;
        view->onViewChange(sender, kind, address);
    }
}
