#pragma once
// The desktop's message boxes, file dialogs, popup menus and help viewer.
#include "ui/platform/UiServices.h"

namespace ui {

class QtUiServices final : public IUiServices {
public:
    int messageBox(const std::string& text, unsigned flags, QWidget* parent) override;
    std::optional<std::string> openFileDialog(const FileDialogRequest& request, QWidget* parent) override;
    std::optional<std::string> saveFileDialog(const FileDialogRequest& request, QWidget* parent) override;
    unsigned trackPopupMenu(QMenu& menu, const QPoint& globalPosition) override;
    int runModal(QDialog& dialog) override;
    void showHelp(const std::string& path, std::function<void()> notShown) override;
};

} // namespace ui
