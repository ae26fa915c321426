/*
 * Asks for a password and ends with OK only when the entry matches the expected one. doModal
 * stores that password for onOK, which keeps the dialog open after a wrong entry, so the user can
 * retry until cancelling.
 */
#include "app/CPasswordValidationDialog.h"

#include <QLineEdit>

#include "app/DialogTexts.h"
#include "res/Strings.h"

CPasswordValidationDialog::CPasswordValidationDialog(int captionId, int textId, QWidget* parent)
    : ui::CDialog(res::IDD_PASSWORD_VALIDATION, parent), m_captionId(captionId), m_textId(textId)
{
}

int CPasswordValidationDialog::doModal(const CSTLString& expectedPassword)
{
    m_expected = expectedPassword;
    // Qualified because this class's own doModal hides the inherited one.
    return ui::CDialog::doModal();
}

bool CPasswordValidationDialog::isPasswordValid(const CSTLString& expected, const CSTLString& entered)
{
    return expected.size() == entered.size() && expected.compare(entered) == 0;
}

bool CPasswordValidationDialog::onInitDialog()
{
    applyCaptionAndText(*this, m_captionId, m_textId);
    return true;
}

void CPasswordValidationDialog::onOK()
{
    const std::string entered = controls().itemText(res::IDC_PASSWORD).toStdString();
    if (isPasswordValid(m_expected, CSTLString(entered.c_str()))) {
        ui::CDialog::onOK();
        return;
    }
    ui::uiServices().messageBox(std::string(res::stringOf<res::IDS_PASSWORD_INCORRECT_LETTERS_PASSWORD>()),
                                ui::MB_ICONEXCLAMATION, this);
    if (auto* edit = controls().itemAs<QLineEdit>(res::IDC_PASSWORD)) {
        edit->setFocus();
        // The wrong entry stays but is selected, so the next typing replaces it.
        edit->selectAll();
    }
}
