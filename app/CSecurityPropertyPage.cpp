/*
 * Switches the secure connection on and off and changes its passwords from a settings page. The
 * command handlers share m_password, a working copy of the document's connection password, and
 * storePassword updates both together. The password dialogs are reached through the
 * ISettingsPasswords interface, and the bridge dialogs are opened directly.
 */
#include "app/CSecurityPropertyPage.h"

#include "app/CChangePwInBridgeDlg.h"
#include "app/DialogData.h"
#include "app/ISettingsPasswords.h"
#include "document/TarnixDoc.h"
#include "res/ResourceIds.h"
#include "res/Strings.h"

CSecurityPropertyPage::CSecurityPropertyPage(CTarnixDoc* document, ISettingsPasswords& passwords)
    : CPropertyPage(res::IDD_SETTINGS_SECURITY), m_document(document), m_passwords(passwords)
{
    onCommand(res::IDC_SECURE_CONNECTION, [this] { OnSecureConnection(); });
    onCommand(res::IDC_CHANGE_PROGRAM_PASSWORD, [this] { OnChangeAppPassword(); });
    onCommand(res::IDC_CHANGE_BRIDGE_PASSWORD, [this] { OnChangeBridgePassword(); });
}

bool CSecurityPropertyPage::onInitDialog()
{
    if (m_document)
        m_password = m_document->getConnectionPassword();
    // The check box has no setting of its own: it is ticked exactly when a connection password
    // exists.
    dialogdata::setChecked(controls(), res::IDC_SECURE_CONNECTION, !m_password.empty());
    updateButtons();
    return true;
}

void CSecurityPropertyPage::updateButtons()
{
    const bool secure = dialogdata::isChecked(controls(), res::IDC_SECURE_CONNECTION);
    controls().enableItem(res::IDC_CHANGE_PROGRAM_PASSWORD, secure);
    controls().enableItem(res::IDC_CHANGE_BRIDGE_PASSWORD, secure);
}

// Uses m_document without a test, so callers must check it for null first.
bool CSecurityPropertyPage::ensureOffline()
{
    if (m_document->getMode().getValue() != CAppState::CMode::ONLINE)
        return true;
    const int answer = ui::uiServices().messageBox(std::string(res::stringOf<res::IDS_AUTHENTICATION_PASSWORD_SETTINGS_CAN>()),
                                                   ui::MB_OKCANCEL | ui::MB_ICONQUESTION, this);
    if (answer != ui::IDOK)
        return false;
    m_document->changeMode(CAppState::CMode(CAppState::CMode::OFFLINE), true);
    return true;
}

void CSecurityPropertyPage::storePassword(const CSTLString& password)
{
    m_password = password;
    m_document->setConnectionPassword(password);
}

void CSecurityPropertyPage::offerBridgePassword(unsigned question)
{
    const std::string text = res::loadString(question);
    if (ui::uiServices().messageBox(text, ui::MB_YESNO | ui::MB_ICONQUESTION, this) != ui::IDYES)
        return;
    // The dialog starts from m_password, so storePassword has to run before this offer. Its result
    // is ignored: cancelling here leaves the program's new password in place.
    CSetPwInBridgeDlg bridges(m_document, m_password, this);
    bridges.doModal();
}

void CSecurityPropertyPage::OnSecureConnection()
{
    if (!m_document)
        return;
    // The box already shows the state the user asked for, so a refused or cancelled request has to
    // set it back by hand.
    if (dialogdata::isChecked(controls(), res::IDC_SECURE_CONNECTION)) {
        CSTLString newPassword;
        // The short circuit matters: a user who declines to go offline is not asked for a
        // password.
        if (!ensureOffline() || !m_passwords.getNewPassword(this, res::IDS_SET_VOLMARA_PASSWORD, res::IDS_PASSWORD_MUST_4_10,
                                                            MIN_PASSWORD, MAX_PASSWORD, newPassword)) {
            dialogdata::setChecked(controls(), res::IDC_SECURE_CONNECTION, false);
        } else {
            storePassword(newPassword);
            offerBridgePassword(res::IDS_WOULD_LIKE_SET_RBX);
        }
    } else if (m_passwords.validatePassword(this, res::IDS_DISABLE_SECURE_CONNECTION,
                                            res::IDS_PASSWORD_REQUIRED_DISABLE_SECURE, m_password)) {
        storePassword("");
    } else {
        dialogdata::setChecked(controls(), res::IDC_SECURE_CONNECTION, true);
    }
    // Runs after each outcome, since the box may have been set back and the two buttons follow it.
    updateButtons();
}

bool CSecurityPropertyPage::changeAppPassword()
{
    CSTLString newPassword;
    if (!m_passwords.changePassword(this, res::IDS_CHANGE_VOLMARA_PASSWORD, res::IDS_PASSWORD_MUST_4_10, MIN_PASSWORD,
                                    MAX_PASSWORD, m_password, newPassword))
        return false;
    storePassword(newPassword);
    return true;
}

void CSecurityPropertyPage::OnChangeAppPassword()
{
    if (!m_document || !ensureOffline())
        return;
    if (changeAppPassword())
        offerBridgePassword(res::IDS_WOULD_LIKE_CHANGE_RBX);
}

void CSecurityPropertyPage::OnChangeBridgePassword()
{
    if (!m_document || !ensureOffline())
        return;
    CChangePwInBridgeDlg bridges(m_document, m_password, this);
    if (bridges.doModal() != ui::IDOK)
        return;
    CSTLString bridgePassword;
    bridges.getNewPassword(bridgePassword);
    // When both sides now share one password there is nothing left to offer.
    if (bridgePassword.isEqual(m_password))
        return;
    const std::string question = res::loadString(res::IDS_WOULD_LIKE_CHANGE_VOLMARA);
    // The bridge password is not handed over: changeAppPassword asks for the old and new passwords
    // itself.
    if (ui::uiServices().messageBox(question, ui::MB_YESNO | ui::MB_ICONQUESTION, this) == ui::IDYES)
        changeAppPassword();
}
