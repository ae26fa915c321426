#pragma once
// What a meter strip needs of the view that shows it, and the requests it sends there.
//
// Threads: a strip hears model changes on the thread that changed the model, inside the network
// service's lock. It must never wait for the pane's lock there (the user-interface thread holds
// that lock while a click calls into the network), so it only marks what changed and tells the
// view, which posts WM_APP_PROP_CHANGED once for all its strips; the view then lets every strip
// take up its changes on the user-interface thread, under the pane's lock. Requests that make
// the view relayout, select or switch views are posted too: a click is handled under the pane's
// lock, and those requests take it again.
#include <memory>

#include "VorUzu/model/PropAddr.h"
#include "ui/platform/MessageQueue.h"
#include "ui/platform/Wnd.h"

namespace ui {

class IStripHost {
public:
    virtual ~IStripHost() = default;
    // The view's window, to which the strip posts; callable from any thread.
    virtual WndHandle stripWindow() const = 0;
    // Whether the document is online; callable from any thread.
    virtual bool isDocumentOnline() = 0;
    // A strip marked a change: the view posts itself WM_APP_PROP_CHANGED unless that waits
    // already, one message for the changes of all its strips. onlyItsLook: a change that only
    // the strip's look shows, which a strip out of sight keeps until it comes into sight; the
    // view then lets only the strips in sight take up their changes. Any thread.
    virtual void stripChanged(bool onlyItsLook) = 0;
};

// A strip's request to its view, posted as the wParam of WM_APP_VIEW_REQUEST: select the
// address in the document (when not 0), then show the main view of that number (none for a
// negative number).
struct CViewRequest {
    int view;
    bool notify;
    tagPROP_ADDR_BF address;
};

inline bool postViewRequest(WndHandle window, int view, bool notify, const tagPROP_ADDR_BF& address)
{
    return postRecord(window, WM_APP_VIEW_REQUEST, std::make_unique<CViewRequest>(CViewRequest{view, notify, address}),
                      true);
}

// The main view that shows one device with its pages.
inline constexpr int kDeviceDetailsView = 4;

} // namespace ui
