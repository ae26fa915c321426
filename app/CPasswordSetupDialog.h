#pragma once
// Sets or changes a password: the old one (checked against the expected one; its field is off
// when there is none), the new one twice, and a length range. Stays open with a message until
// the entries are right or the user cancels.
#include <string>

#include "core/STLString.h"
#include "ui/platform/CDialog.h"

class CPasswordSetupDialog : public ui::CDialog {
public:
    // Caption and descriptive text as string-table ids; 0 keeps the template's.
    CPasswordSetupDialog(int captionId, int textId, QWidget* parent);

    // A new password without an old one; true and the clear text when the dialog ended with OK.
    bool getNewPassword(CSTLString& newPassword, int minLength, int maxLength);
    // The same, the old password typed in must match oldPassword first.
    bool changePassword(CSTLString& newPassword, int minLength, int maxLength, const CSTLString& oldPassword);

protected:
    virtual bool isOldPasswordValid(const CSTLString& expected, const CSTLString& entered);

    bool onInitDialog() override;
    void onOK() override;

private:
    // Empties the entries named, shows a message and puts the focus on the control.
    void refuse(const std::string& text, bool clearOld, bool clearNew, unsigned focus);

    int m_captionId;
    int m_textId;
    int m_minLength = 0;
    int m_maxLength = 0;
    CSTLString m_expectedOld;
};

// The same dialog whose expected old password is stored scrambled (the lock password).
class COldPWEncryptedPWSetupDlg : public CPasswordSetupDialog {
public:
    using CPasswordSetupDialog::CPasswordSetupDialog;

protected:
    bool isOldPasswordValid(const CSTLString& expected, const CSTLString& entered) override;
};
