/*
 * Forwards message boxes and the save dialog to the UI services with m_owner as their owner, and
 * counts the wait cursors it pushes on Qt's application-wide cursor stack.
 */
#include "ui/platform/AppShellBase.h"

#include <QApplication>
#include <QCursor>

#include "res/Strings.h"
#include "ui/platform/UiServices.h"

namespace ui {

AppShellBase::~AppShellBase()
{
    // Qt keeps override cursors until each is popped, so begins without an end are undone here.
    for (; m_waitCursors > 0; --m_waitCursors)
        QApplication::restoreOverrideCursor();
}

int AppShellBase::messageBox(const std::string& text, unsigned flags)
{
    return uiServices().messageBox(text, flags, m_owner);
}

std::string AppShellBase::fileFilter()
{
    const std::string extension(res::stringOf<res::IDS_FILE_EXTENSION>());
    return std::string(res::stringOf<res::IDS_PROGRAM_NAME>()) + " (*." + extension + ")|*." + extension + "|" +
           std::string(res::stringOf<res::IDS_ALL_FILES_FILTER>()) + "|*.*";
}

std::optional<std::string> AppShellBase::askSavePath(const std::string& proposedPath)
{
    FileDialogRequest request;
    request.filter = fileFilter();
    request.initialPath = proposedPath;
    // The same string as in the filter, so the default extension matches its first entry.
    request.defaultExtension = std::string(res::stringOf<res::IDS_FILE_EXTENSION>());
    return uiServices().saveFileDialog(request, m_owner);
}

void AppShellBase::beginWaitCursor()
{
    QApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    ++m_waitCursors;
}

void AppShellBase::endWaitCursor()
{
    // An end without a begin must not pop an override cursor set elsewhere.
    if (m_waitCursors == 0)
        return;
    --m_waitCursors;
    QApplication::restoreOverrideCursor();
}

} // namespace ui
