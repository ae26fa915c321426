/*
 * Works out where the help page lies from the folder of the running program, and asks the desktop
 * to show it, with a message box as the fallback.
 */
#include "app/HelpFile.h"

#include <algorithm>
#include <filesystem>
#include <string_view>

#include <QPointer>
#include <QWidget>

#include "res/Strings.h"
#include "ui/platform/UiServices.h"

std::string programFolder()
{
    std::error_code error;
    const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::filesystem::current_path().string() : program.parent_path().string();
}

std::string helpFilePath()
{
    std::string relative(res::stringOf<res::IDS_HELP_FILE_PATH>());
    std::replace(relative.begin(), relative.end(), '\\', '/');
    // Beside the program in the build tree; in the share folder once installed.
    const std::filesystem::path program(programFolder());
    // Joined as text because relative starts with a slash: the path operator / would take it as
    // absolute and drop the program folder.
    std::filesystem::path besides = program.string() + relative;
    besides.replace_extension(".html");
    // For a program in /opt/bin this gives /opt/share/volmara/Help/VLMX.html.
    const std::filesystem::path installed = program.parent_path() / "share" / "volmara" / besides.lexically_relative(program);
    std::error_code error;
    // The installed path is returned only if it alone exists; with neither present, the message
    // names the one beside the program.
    return std::filesystem::exists(besides, error) || !std::filesystem::exists(installed, error) ? besides.string()
                                                                                                 : installed.string();
}

void showHelpPage(const std::string& path, QWidget* parent)
{
    // The report may come after the window that asked for the page has gone.
    ui::uiServices().showHelp(path, [path, owner = QPointer<QWidget>(parent)] {
        // Looked up when the report arrives: a page that exists means that the browser was what
        // failed.
        std::error_code error;
        const std::string_view problem = std::filesystem::exists(path, error)
                                             ? res::stringOf<res::IDS_NO_BROWSER_FOR_HELP>()
                                             : res::stringOf<res::IDS_HELP_PAGE_NOT_FOUND>();
        ui::uiServices().messageBox(std::string(problem) + "\n\n" + path, ui::MB_ICONEXCLAMATION, owner.data());
    });
}
