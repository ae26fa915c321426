/*
 * Runs a modal dialog that sets or changes a password. changePassword stores the limits and the
 * expected old password before doModal; onInitDialog and onOK then work from those members. onOK
 * ends the dialog only when the old password, the repeated entry and the length all pass, and the
 * new text is read from the controls afterwards. The old-password test is virtual, so a subclass
 * can check against a scrambled value.
 */
#include "app/CPasswordSetupDialog.h"

#include <QLineEdit>

#include "app/CDestructiveCrypt.h"
#include "app/DialogTexts.h"
#include "res/Strings.h"

CPasswordSetupDialog::CPasswordSetupDialog(int captionId, int textId, QWidget* parent)
    : ui::CDialog(res::IDD_PASSWORD_SETUP, parent), m_captionId(captionId), m_textId(textId)
{
}

bool CPasswordSetupDialog::getNewPassword(CSTLString& newPassword, int minLength, int maxLength)
{
    // An empty old password means there is none: onInitDialog turns its field off, and the plain
    // comparison in onOK then matches empty with empty.
    return changePassword(newPassword, minLength, maxLength, CSTLString());
}

bool CPasswordSetupDialog::changePassword(CSTLString& newPassword, int minLength, int maxLength,
                                          const CSTLString& oldPassword)
{
    m_minLength = minLength;
    m_maxLength = maxLength;
    m_expectedOld = oldPassword;
    // On cancel the caller's newPassword stays as it was.
    if (doModal() != ui::IDOK) return false;
    newPassword = controls().itemText(res::IDC_NEW_PASSWORD).toStdString().c_str();
    return true;
}

bool CPasswordSetupDialog::isOldPasswordValid(const CSTLString& expected, const CSTLString& entered)
{
    return expected.size() == entered.size() && expected.compare(entered) == 0;
}

bool COldPWEncryptedPWSetupDlg::isOldPasswordValid(const CSTLString& expected, const CSTLString& entered)
{
    // The arguments differ in form: entered is clear text, expected is scrambled, so they cannot
    // be swapped or compared for equality.
    return CDestructiveCrypt().Compare(entered.c_str(), expected.c_str());
}

bool CPasswordSetupDialog::onInitDialog()
{
    applyCaptionAndText(*this, m_captionId, m_textId);
    const bool hasOld = !m_expectedOld.empty();
    controls().enableItem(res::IDC_OLD_PASSWORD, hasOld);
    controls().enableItem(res::IDC_OLD_PASSWORD_LABEL, hasOld);
    return true;
}

void CPasswordSetupDialog::refuse(const std::string& text, bool clearOld, bool clearNew, unsigned focus)
{
    ui::uiServices().messageBox(text, ui::MB_ICONEXCLAMATION, this);
    if (clearOld) controls().setItemText(res::IDC_OLD_PASSWORD, {});
    if (clearNew) {
        controls().setItemText(res::IDC_NEW_PASSWORD, {});
        controls().setItemText(res::IDC_CONFIRM_PASSWORD, {});
    }
    if (QWidget* control = getDlgItem(focus)) control->setFocus();
}

void CPasswordSetupDialog::onOK()
{
    const std::string old = controls().itemText(res::IDC_OLD_PASSWORD).toStdString();
    const std::string entered = controls().itemText(res::IDC_NEW_PASSWORD).toStdString();
    const std::string confirmed = controls().itemText(res::IDC_CONFIRM_PASSWORD).toStdString();
    if (!isOldPasswordValid(m_expectedOld, CSTLString(old.c_str()))) {
        refuse(std::string(res::stringOf<res::IDS_OLD_PASSWORD_INCORRECT_LETTERS>()), true, false,
               res::IDC_OLD_PASSWORD);
        return;
    }
    if (entered != confirmed) {
        refuse(std::string(res::stringOf<res::IDS_PASSWORDS_TYPED_DO_NOT>()), false, true, res::IDC_NEW_PASSWORD);
        return;
    }
    const auto length = static_cast<int>(entered.size());
    // Both limits are allowed: with 4 and 8, lengths 4 and 8 pass, 3 and 9 are refused.
    if (length < m_minLength || length > m_maxLength) {
        refuse(formatString(res::stringOf<res::IDS_NEW_PASSWORD_MUST_D>().data(), m_minLength, m_maxLength), false, true,
               res::IDC_NEW_PASSWORD);
        return;
    }
    ui::CDialog::onOK();
}
