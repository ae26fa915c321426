/*
 * Checks the entered passwords, sends the change to each ticked bridge and reports the results.
 * The three password members mirror the edit controls: readEntries fills them before the checks,
 * and writeEntries puts them back after a refusal has cleared some. onOK drives the sequence, with
 * the facade calls made off the UI thread.
 */
#include "app/CSetPwInBridgeDlg.h"

#include <QLineEdit>

#include "app/BlockingCall.h"
#include "app/ResourceText.h"
#include "document/TarnixDoc.h"
#include "res/Strings.h"

namespace {

constexpr int kPasswordSet = 1;

std::string ownedText(std::string_view resourceText) { return std::string(resourceText); }

} // namespace

CSetPwInBridgeDlg::CSetPwInBridgeDlg(CTarnixDoc* document, const CSTLString& password, QWidget* parent)
    : CBridgeSelectionDlg(res::IDD_SET_BRIDGE_PASSWORD, document, parent), m_newPassword(password),
      m_confirmation(password)
{
    writeEntries();
}

// Codes without a case, such as 11, get the undefined-error text. So would kPasswordSet, which is
// why onOK tests for success before calling this.
std::string CSetPwInBridgeDlg::resultText(int resultCode)
{
    switch (resultCode) {
    case 6: return ownedText(res::stringOf<res::IDS_LOST_CONNECTION_BRIDGE>());
    case 7: return ownedText(res::stringOf<res::IDS_ALREADY_CONNECTED>());
    case 8: return ownedText(res::stringOf<res::IDS_SECURE_CONNECTION_DISABLED>());
    case 9: return ownedText(res::stringOf<res::IDS_INCORRECT_AUTHENTICATION_PASSWORD>());
    case 10: return ownedText(res::stringOf<res::IDS_COULD_NOT_ALLOCATE_PORT>());
    case 12: return ownedText(res::stringOf<res::IDS_VERSIONS_NOT_COMPATIBLE>());
    case 17: return ownedText(res::stringOf<res::IDS_SUBNET_IS_ONLINE>());
    default: return ownedText(res::stringOf<res::IDS_UNDEFINED_ERROR>());
    }
}

void CSetPwInBridgeDlg::readEntries()
{
    const auto entry = [this](unsigned id) {
        return CSTLString(controls().itemText(id).toStdString().c_str());
    };
    m_oldPassword = entry(res::IDC_OLD_BRIDGE_PASSWORD);
    m_newPassword = entry(res::IDC_NEW_BRIDGE_PASSWORD);
    m_confirmation = entry(res::IDC_CONFIRM_BRIDGE_PASSWORD);
}

void CSetPwInBridgeDlg::writeEntries()
{
    controls().setItemText(res::IDC_OLD_BRIDGE_PASSWORD, QString::fromUtf8(m_oldPassword.c_str()));
    controls().setItemText(res::IDC_NEW_BRIDGE_PASSWORD, QString::fromUtf8(m_newPassword.c_str()));
    controls().setItemText(res::IDC_CONFIRM_BRIDGE_PASSWORD, QString::fromUtf8(m_confirmation.c_str()));
}

// newPasswords picks which side is cleared: the new password with its confirmation, or the old
// password alone. The other side keeps what was typed.
void CSetPwInBridgeDlg::refuse(const std::string& message, bool newPasswords)
{
    ui::uiServices().messageBox(message, ui::MB_ICONEXCLAMATION, this);
    if (newPasswords) {
        m_newPassword = "";
        m_confirmation = "";
    } else {
        m_oldPassword = "";
    }
    writeEntries();
    if (QWidget* entry = getDlgItem(newPasswords ? res::IDC_NEW_BRIDGE_PASSWORD : res::IDC_OLD_BRIDGE_PASSWORD))
        entry->setFocus();
}

void CSetPwInBridgeDlg::onOK()
{
    if (!operationsUnlocked() || !document())
        return;
    readEntries();
    const auto badLength = [](const CSTLString& password) {
        // Both limits are allowed: 4 and 10 characters pass, 3 and 11 are refused.
        return password.size() < MIN_PASSWORD || password.size() > MAX_PASSWORD;
    };
    // Compared before the lengths, so two differing entries get the mismatch message even if one
    // is also too short.
    if (!m_newPassword.isEqual(m_confirmation)) {
        refuse(ownedText(res::stringOf<res::IDS_PASSWORDS_TYPED_DO_NOT>()), true);
        return;
    }
    if (badLength(m_newPassword) || badLength(m_confirmation)) {
        refuse(formatResourceText(res::stringOf<res::IDS_NEW_PASSWORD_MUST_D>(), MIN_PASSWORD, MAX_PASSWORD), true);
        return;
    }
    // Only the upper limit applies to the old password; a shorter one goes to the bridge, which
    // decides.
    if (m_oldPassword.size() > MAX_PASSWORD) {
        refuse(ownedText(res::stringOf<res::IDS_OLD_PASSWORD_INCORRECT_LETTERS>()), false);
        return;
    }

    std::vector<CPhysBridgeInfo> ticked;  // ascending subnet order: the selection's order
    // The bridge records are copied, so the worker does not touch the dialog's list.
    for (const auto& [subnet, row] : selection())
        ticked.push_back(bridges()[static_cast<std::size_t>(row)]);
    std::vector<int> results;
    CVorUzuFacade& facade = document()->getFacade();
    const CSTLString newPassword = m_newPassword;
    const CSTLString oldPassword = m_oldPassword;
    // The lambda captures locals by reference and results is read right after, so this call must
    // not return before the work is done.
    callOffUiThread(this, nullptr, std::string(), [&] {
        for (const CPhysBridgeInfo& found : ticked)
            results.push_back(facade.setPhysBridgePassword(found, oldPassword, newPassword));
    });

    std::string report;
    bool failed = false;
    for (std::size_t i = 0; i < ticked.size(); ++i) {
        const CPhysBridgeInfo& found = ticked[i];
        // Results were pushed in the order of ticked, so index i names the same bridge in both.
        // With results 1 and 9, the first line reports success and the second an error followed by
        // the text for code 9.
        if (results[i] == kPasswordSet) {
            report += formatResourceText(res::stringOf<res::IDS_PASSWORD_SUCCESSFULLY_SET_SUBNET>(), found.m_nSubnet,
                                         found.m_strIPAddress.c_str());
        } else {
            failed = true;
            report += formatResourceText(res::stringOf<res::IDS_ERROR_SETTING_PASSWORD_SUBNET>(), found.m_nSubnet,
                                         found.m_strIPAddress.c_str()) +
                      resultText(results[i]);
        }
        report += "\n";
    }
    // One failure is enough to keep the dialog open; bridges that succeeded are not rolled back.
    if (failed) {
        ui::uiServices().messageBox(report, ui::MB_ICONEXCLAMATION, this);
        return;
    }
    ui::uiServices().messageBox(ownedText(res::stringOf<res::IDS_PASSWORD_SUCCESSFULLY_SET_ALL>()), ui::MB_ICONINFORMATION, this);
    endDialog(ui::IDOK);
}
