/*
 * Edits the lock settings of the document along two paths. The check boxes and the lock type are
 * loaded in onInitDialog() and written in onPageOK(), while the password handlers change the
 * stored password as soon as their dialogs succeed. Confirming the page is therefore not what
 * saves a password, and the protection flag itself waits for onPageOK().
 */
#include "app/CLocksPropertyPage.h"

#include "app/DialogData.h"
#include "app/ISettingsPasswords.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"

namespace {
// Radio values: 0 operations and configuration, 1 configuration only.
constexpr auto kLockTypeButtons = {res::IDC_LOCK_TYPE_OPERATIONS, res::IDC_LOCK_TYPE_CONFIGURATION};
}

CLocksPropertyPage::CLocksPropertyPage(CTarnixDoc* document, ISettingsPasswords& passwords)
    : CPropertyPage(res::IDD_SETTINGS_LOCKS), m_document(document), m_passwords(passwords)
{
    onCommand(res::IDC_PASSWORD_PROTECTION, [this] { OnPasswordProtection(); });
    onCommand(res::IDC_CHANGE_PASSWORD, [this] { OnChangePassword(); });
}

bool CLocksPropertyPage::onInitDialog()
{
    if (!m_document)
        return true;
    dialogdata::setChecked(controls(), res::IDC_PASSWORD_PROTECTION, m_document->getPasswordProtection());
    dialogdata::setChecked(controls(), res::IDC_CONFIRM_LOCK_TYPE, m_document->getConfirmLockType());
    // Stored type 1 is button 0 and any other value button 1; onPageOK() must keep the reverse
    // mapping.
    dialogdata::setRadioValue(controls(), kLockTypeButtons, m_document->getLockType() == 1 ? 0 : 1);
    return true;
}

void CLocksPropertyPage::onPageOK()
{
    if (!m_document)
        return;
    m_document->setPasswordProtection(dialogdata::isChecked(controls(), res::IDC_PASSWORD_PROTECTION));
    m_document->setConfirmLockType(dialogdata::isChecked(controls(), res::IDC_CONFIRM_LOCK_TYPE));
    m_document->setLockType(dialogdata::radioValue(controls(), kLockTypeButtons) == 0 ? 1 : 0);
}

// Needs a document: both callers return early without one. Scrambling here keeps the clear text
// out of the document.
void CLocksPropertyPage::storeLockPassword(const CSTLString& clearText)
{
    m_document->setLockPassword(m_passwords.scramble(clearText));
}

// Runs after the box has changed, so it reads the new state and puts the old one back if the
// password step fails. Ticking asks for a new password only when none is stored; unticking
// requires the current one.
void CLocksPropertyPage::OnPasswordProtection()
{
    if (!m_document)
        return;
    const bool ticked = dialogdata::isChecked(controls(), res::IDC_PASSWORD_PROTECTION);
    if (ticked) {
        if (!m_document->getLockPassword().empty())
            return;  // the stored password stays in force
        CSTLString newPassword;
        if (m_passwords.getNewPassword(this, res::IDS_SET_LOCK_MODE_PASSWORD, res::IDS_PASSWORD_MUST_4_20, MIN_PASSWORD,
                                       MAX_PASSWORD, newPassword))
            storeLockPassword(newPassword);
        else
            dialogdata::setChecked(controls(), res::IDC_PASSWORD_PROTECTION, false);
        return;
    }
    if (m_passwords.validateScrambledPassword(this, res::IDS_DISABLE_LOCK_MODE_PASSWORD,
                                              res::IDS_PASSWORD_REQUIRED_DISABLE_REQUEST, m_document->getLockPassword()))
        m_document->setLockPassword("");
    else
        dialogdata::setChecked(controls(), res::IDC_PASSWORD_PROTECTION, true);
}

void CLocksPropertyPage::OnChangePassword()
{
    if (!m_document)
        return;
    CSTLString newPassword;
    // The stored password is passed in its scrambled form, while newPassword comes back as clear
    // text and is scrambled on storing. If the change does not succeed, the old password stays.
    if (m_passwords.changeScrambledPassword(this, res::IDS_CHANGE_LOCK_MODE_PASSWORD, res::IDS_PASSWORD_MUST_4_20,
                                            MIN_PASSWORD, MAX_PASSWORD, m_document->getLockPassword(), newPassword))
        storeLockPassword(newPassword);
}
