#pragma once
// What the program asks of the desktop beyond its own windows: message boxes, file dialogs,
// popup menus, modal dialog runs and help. Code reaches them through uiServices(), so tests
// install a scripted stand-in and nothing blocks on a real dialog.
#include <functional>
#include <optional>
#include <string>

class QAction;
class QDialog;
class QMenu;
class QPoint;
class QWidget;

namespace ui {

// Message box buttons, icons and answers.
enum : unsigned {
    MB_OK = 0x0,
    MB_OKCANCEL = 0x1,
    MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4,
    MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10,
    MB_ICONERROR = MB_ICONSTOP,
    MB_ICONQUESTION = 0x20,
    MB_ICONEXCLAMATION = 0x30,
    MB_ICONWARNING = MB_ICONEXCLAMATION,
    MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON2 = 0x100,
    MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

struct FileDialogRequest {
    std::string filter;        // "Volmara (*.cfa)|*.cfa|All Files (*.*)|*.*"
    std::string initialPath;   // a folder or a proposed file name
    std::string defaultExtension;  // without the dot; added when the user typed none
    std::string title;         // empty: the dialog's own
};

class IUiServices {
public:
    virtual ~IUiServices() = default;

    // The answer (IDOK, IDYES, ...) to a text with MB_ buttons and icon.
    virtual int messageBox(const std::string& text, unsigned flags, QWidget* parent) = 0;
    // The chosen file, or nothing when cancelled.
    virtual std::optional<std::string> openFileDialog(const FileDialogRequest& request, QWidget* parent) = 0;
    virtual std::optional<std::string> saveFileDialog(const FileDialogRequest& request, QWidget* parent) = 0;
    // The command id of the chosen item, or 0 when the menu was dismissed.
    virtual unsigned trackPopupMenu(QMenu& menu, const QPoint& globalPosition) = 0;
    // Runs the dialog modally and returns its result.
    virtual int runModal(QDialog& dialog) = 0;
    // Opens a help file in the desktop's browser. notShown runs on the user-interface thread
    // when it cannot be shown (no such file, or no browser took it), possibly after the call
    // has returned.
    virtual void showHelp(const std::string& path, std::function<void()> notShown) = 0;
};

// The services in use: the desktop's unless a test installed others.
IUiServices& uiServices();

// Installs services for one scope (a test) and restores the previous ones.
class ScopedUiServices {
public:
    explicit ScopedUiServices(IUiServices& services);
    ~ScopedUiServices();
    ScopedUiServices(const ScopedUiServices&) = delete;
    ScopedUiServices& operator=(const ScopedUiServices&) = delete;

private:
    IUiServices* m_previous;
};

// The caption of every message box: the program's name.
void setMessageBoxCaption(const std::string& caption);
const std::string& messageBoxCaption();

// The command id a menu action carries (its data), 0 when none.
unsigned commandIdOf(const QAction* action);

} // namespace ui
