#pragma once
// The part of the document layer's application shell that the platform answers: messages and
// questions through the message-box seam, the save path through the file-dialog seam (the
// program's file filter), and the wait cursor. The main frame adds the rest (view broadcast,
// bars, password and reconnect dialogs, synchronisation requests).
#include "document/AppShell.h"

class QWidget;

namespace ui {

class AppShellBase : public IAppShell {
public:
    // The window that owns the dialogs; none for the desktop.
    explicit AppShellBase(QWidget* owner = nullptr) : m_owner(owner) {}
    ~AppShellBase() override;

    int messageBox(const std::string& text, unsigned flags) override;
    std::optional<std::string> askSavePath(const std::string& proposedPath) override;
    void beginWaitCursor() override;
    void endWaitCursor() override;

    // "Volmara (*.cfa)|*.cfa|All Files (*.*)|*.*" from the string table.
    static std::string fileFilter();

private:
    QWidget* m_owner;
    int m_waitCursors = 0;  // wait cursors still shown, restored when the shell ends
};

} // namespace ui
