/*
 * Answers the password questions of the settings pages by opening a modal dialog for each and
 * returning its outcome. The dialogs live only for the call, so nothing is remembered between
 * questions.
 */
#include "app/CSettingsPasswords.h"

#include <vector>

#include "app/CDestructiveCrypt.h"
#include "app/CEncryptedPasswordValidationDlg.h"
#include "app/CPasswordSetupDialog.h"
#include "app/CPasswordValidationDialog.h"

bool CSettingsPasswords::getNewPassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                        CSTLString& newPassword)
{
    CPasswordSetupDialog dialog(captionId, textId, parent);
    return dialog.getNewPassword(newPassword, minLength, maxLength);
}

bool CSettingsPasswords::changePassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                        const CSTLString& oldPassword, CSTLString& newPassword)
{
    CPasswordSetupDialog dialog(captionId, textId, parent);
    return dialog.changePassword(newPassword, minLength, maxLength, oldPassword);
}

bool CSettingsPasswords::changeScrambledPassword(QWidget* parent, int captionId, int textId, int minLength,
                                                 int maxLength, const CSTLString& oldScrambled, CSTLString& newPassword)
{
    // Needs its own dialog class because the old password is known only in scrambled form and
    // cannot be compared directly with what is typed.
    COldPWEncryptedPWSetupDlg dialog(captionId, textId, parent);
    return dialog.changePassword(newPassword, minLength, maxLength, oldScrambled);
}

bool CSettingsPasswords::validatePassword(QWidget* parent, int captionId, int textId, const CSTLString& expected)
{
    CPasswordValidationDialog dialog(captionId, textId, parent);
    // Anything but IDOK, cancelling included, counts as not validated.
    return dialog.doModal(expected) == ui::IDOK;
}

bool CSettingsPasswords::validateScrambledPassword(QWidget* parent, int captionId, int textId,
                                                   const CSTLString& scrambled)
{
    CEncryptedPasswordValidationDlg dialog(captionId, textId, parent);
    return dialog.doModal(scrambled) == ui::IDOK;
}

CSTLString CSettingsPasswords::scramble(const CSTLString& clearText)
{
    // The scrambled text is as long as the clear one, and its terminator follows.
    std::vector<char> scrambled(static_cast<std::size_t>(clearText.size()) + 1, '\0');
    // The buffer must be sized beforehand, as Encrypt gets only a pointer: a password of 4
    // characters needs 5 bytes. The zero fill supplies the end mark that the CSTLString built
    // below relies on.
    CDestructiveCrypt().Encrypt(scrambled.data(), clearText.c_str());
    return CSTLString(scrambled.data());
}
