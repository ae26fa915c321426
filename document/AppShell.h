#pragma once
// What the document layer asks of the application shell: questions and messages for the user,
// the file name to save under, the password dialog, the wait cursor, the main frame's view
// broadcast and tool bar, and the hand-offs to the synchronisation and reconnect dialogs.
//
// The user interface implements it on top of its own seams; tests script it. Every operation
// is called on the user-interface thread except postSyncRequest, which only posts and never
// waits for that thread, and the work handed to runLongWork.
#include <functional>
#include <optional>
#include <string>

#include "VorUzu/model/PropAddr.h"
#include "core/STLString.h"

class IView;

namespace shell {

// Buttons and icons of a message box, and its answers, with the values the desktop uses, so the
// user interface hands them on unchanged.
enum : unsigned {
    MB_OK = 0x0,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_ICONSTOP = 0x10,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDYES = 6, IDNO = 7 };

} // namespace shell

class IAppShell {
public:
    virtual ~IAppShell() = default;

    // Shows the text with the buttons and icon of flags; the answer (shell::IDOK, IDYES, ...).
    virtual int messageBox(const std::string& text, unsigned flags) = 0;
    // Asks where to save the document; nothing when the user cancels.
    virtual std::optional<std::string> askSavePath(const std::string& proposedPath) = 0;
    // Runs the password dialog with the two string-table texts; true only when the typed
    // password matches the scrambled one.
    virtual bool validatePassword(int titleId, int promptId, const CSTLString& scrambledPassword) = 0;
    // The hourglass while a file is read or written; calls come in pairs.
    virtual void beginWaitCursor() = 0;
    virtual void endWaitCursor() = 0;
    // Runs long work that touches no window (reading a file, building the model from it) and
    // returns when it has; an exception it throws is thrown again here. A user interface runs
    // it on a thread of its own and goes on painting meanwhile, with the input to the document
    // blocked; without one it runs in place.
    virtual void runLongWork(const std::function<void()>& work) { work(); }

    // True when the main frame exists and shows this shell's document (views are told only then).
    virtual bool hasActiveDocument() = 0;
    // Tells every registered view but the sender (the view registry's broadcast), then brings
    // the frame's bars and selection up to date for the kind.
    virtual void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) = 0;
    // Refreshes the main tool bar from the document's state, when the bar exists.
    virtual void refreshToolbar() = 0;

    // Hands a device or bridge whose online state became "bound" to the synchronisation dialog
    // (wParam: direction | 0x10000, lParam: the property address). Any thread; posts only. The
    // request is dropped on arrival when the main frame no longer shows this document.
    virtual void postSyncRequest(unsigned wParam, const tagPROP_ADDR_BF& address) = 0;
    // Runs the reconnect dialog for the bridge; shell::IDOK when it was reconnected.
    virtual int runReconnectDialog(const tagPROP_ADDR_BF& bridge) = 0;
};
