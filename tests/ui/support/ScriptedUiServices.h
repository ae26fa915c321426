#pragma once
// Message boxes, file dialogs, popup menus, modal runs and help for tests: every request is
// recorded, and answers come from queues the test fills (with defaults when a queue is empty).
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/platform/UiServices.h"

namespace uitest {

class ScriptedUiServices : public ui::IUiServices {
public:
    struct MessageBoxCall {
        std::string text;
        unsigned flags;
    };

    int messageBox(const std::string& text, unsigned flags, QWidget* parent) override;
    std::optional<std::string> openFileDialog(const ui::FileDialogRequest& request, QWidget* parent) override;
    std::optional<std::string> saveFileDialog(const ui::FileDialogRequest& request, QWidget* parent) override;
    unsigned trackPopupMenu(QMenu& menu, const QPoint& globalPosition) override;
    int runModal(QDialog& dialog) override;
    void showHelp(const std::string& path, std::function<void()> notShown) override;

    // Answers, taken in order. An empty queue answers IDOK (IDYES for a question with Yes),
    // a cancelled file dialog, a dismissed menu, and a rejected dialog.
    std::deque<int> messageBoxAnswers;
    // Run while a box is up, as the box's event loop lets other work in; taken in order, each
    // before the answer of its box.
    std::deque<std::function<void()>> whileMessageBoxUp;
    std::deque<std::optional<std::string>> fileAnswers;
    std::deque<unsigned> popupAnswers;
    std::deque<std::function<int(QDialog&)>> modalRuns;
    // False: help reports at once that it could not be shown.
    bool helpShown = true;

    std::vector<MessageBoxCall> messageBoxes;
    std::vector<ui::FileDialogRequest> openRequests;
    std::vector<ui::FileDialogRequest> saveRequests;
    std::vector<std::vector<unsigned>> popupsShown;  // the enabled command ids of each menu
    std::vector<std::string> modalTitles;
    std::vector<std::string> helpPaths;
};

} // namespace uitest
