/*
 * Stands in for the user: each call records its request first, then takes the next scripted answer
 * from the front of a queue, or a default once that queue is empty. No real box, menu or dialog is
 * opened here.
 */
#include "tests/ui/support/ScriptedUiServices.h"

#include <QAction>
#include <QDialog>
#include <QMenu>

namespace uitest {

namespace {

// An empty result means an empty queue, which keeps a queued 0 distinct from no answer.
template <typename T>
std::optional<T> takeFront(std::deque<T>& queue)
{
    if (queue.empty())
        return std::nullopt;
    T value = std::move(queue.front());
    queue.pop_front();
    return value;
}

} // namespace

int ScriptedUiServices::messageBox(const std::string& text, unsigned flags, QWidget*)
{
    messageBoxes.push_back({text, flags});
    // The action leaves the queue before it runs, and this box's answer is taken only afterwards,
    // so a box opened by the action takes the earlier answer. An empty function uses up its turn
    // without running.
    if (auto meanwhile = takeFront(whileMessageBoxUp); meanwhile && *meanwhile)
        (*meanwhile)();
    if (auto answer = takeFront(messageBoxAnswers))
        return *answer;
    // The low four bits hold the button set; icon flags above them are masked off.
    const unsigned buttons = flags & 0xF;
    return buttons == ui::MB_YESNO || buttons == ui::MB_YESNOCANCEL ? ui::IDYES : ui::IDOK;
}

std::optional<std::string> ScriptedUiServices::openFileDialog(const ui::FileDialogRequest& request, QWidget*)
{
    openRequests.push_back(request);
    // An exhausted queue and a queued nullopt both come out as a cancelled dialog.
    return takeFront(fileAnswers).value_or(std::nullopt);
}

std::optional<std::string> ScriptedUiServices::saveFileDialog(const ui::FileDialogRequest& request, QWidget*)
{
    saveRequests.push_back(request);
    return takeFront(fileAnswers).value_or(std::nullopt);
}

unsigned ScriptedUiServices::trackPopupMenu(QMenu& menu, const QPoint&)
{
    std::vector<unsigned> enabled;
    for (const QAction* action : menu.actions())
        if (action->isEnabled() && ui::commandIdOf(action) != 0)
            enabled.push_back(ui::commandIdOf(action));
    popupsShown.push_back(enabled);
    return takeFront(popupAnswers).value_or(0u);
}

int ScriptedUiServices::runModal(QDialog& dialog)
{
    modalTitles.push_back(dialog.windowTitle().toStdString());
    if (auto run = takeFront(modalRuns))
        return (*run)(dialog);
    return QDialog::Rejected;
}

void ScriptedUiServices::showHelp(const std::string& path, std::function<void()> notShown)
{
    helpPaths.push_back(path);
    // Called before showHelp returns.
    if (!helpShown)
        notShown();
}

} // namespace uitest
