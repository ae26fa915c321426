#include "app/HelpFile.h"

#include <algorithm>
#include <filesystem>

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
    std::filesystem::path besides = program.string() + relative;
    besides.replace_extension(".html");
    const std::filesystem::path installed = program.parent_path() / "share" / "volmara" / besides.lexically_relative(program);
    std::error_code error;
    return std::filesystem::exists(besides, error) || !std::filesystem::exists(installed, error) ? besides.string()
                                                                                                 : installed.string();
}

void showHelpPage(const std::string& path, QWidget* parent)
{
    if (ui::uiServices().showHelp(path))
        return;
    std::error_code error;
    const std::string problem = std::filesystem::exists(path, error) ? "No browser could be started to show the help page:"
                                                                      : "The help page was not found:";
    ui::uiServices().messageBox(problem + "\n\n" + path, ui::MB_ICONEXCLAMATION, parent);
}
