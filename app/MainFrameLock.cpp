// The lock command: sets the configuration lock or the operations lock (the lock type decides),
// offering to save first because nothing can be saved while locked, and leaves it again with the
// document's question or password.
#include "app/CMainFrame.h"
#include "app/DialogTexts.h"
#include "app/CLockSelectionDialog.h"
#include "res/Strings.h"
#include "ui/platform/UiServices.h"

// Works as a toggle. With no lock set, it may first ask for the lock type and about saving, and a
// cancel or a failed save returns before any lock state changes. With a lock set, both steps are
// skipped and the switch goes straight to the lock that the document's lock type selects.
void CMainFrame::onLock()
{
    if (!isLocked()) {
        if (m_document.getConfirmLockType()) {
            CLockSelectionDialog lockType(&m_document, this);
            if (lockType.doModal() != ui::IDOK) {
                refreshToolbar();
                return;
            }
        }
        if (m_document.IsModified()) {
            std::string title = m_document.GetTitle();
            if (title.empty()) title = std::string(res::stringOf<res::IDS_UNTITLED>());
            const std::string question =
                formatString(res::stringOf<res::IDS_CONFIGURATION_SHOULD_SAVED_BEFORE>().data(), title.c_str());
            switch (m_shell.messageBox(question, ui::MB_YESNOCANCEL | ui::MB_ICONEXCLAMATION)) {
            case ui::IDCANCEL:
                refreshToolbar();
                return;
            case ui::IDYES:
                if (!m_document.saveDocument()) {
                    m_shell.messageBox(std::string(res::stringOf<res::IDS_FAILED_TO_SAVE_DOCUMENT>()), ui::MB_ICONSTOP);
                    refreshToolbar();
                    return;
                }
                break;
            // "No" lets the lock go ahead, with the unsaved changes still in the document.
            default:
                break;
            }
        }
    }
    switch (m_document.getLockType()) {
    case LOCK_TYPE_OPERATIONS:
        if (m_document.isOperationsLocked())
            m_document.unlockOperations(true);
        else
            m_document.lockOperations(true);
        break;
    case LOCK_TYPE_CONFIGURATION:
        if (m_document.isConfigurationLocked())
            m_document.unlockConfiguration(true);
        else
            m_document.lockConfiguration(true);
        break;
    default:
        break;
    }
    refreshToolbar();
    // Stored at once because the next start restores the lock from these values. The flags are
    // read back from the document, so an unlock that did not take effect is stored as still
    // locked.
    saveSettings();
}
