#pragma once
// Password validation against a password stored scrambled (the lock password).
#include "app/CPasswordValidationDialog.h"

class CEncryptedPasswordValidationDlg : public CPasswordValidationDialog {
public:
    using CPasswordValidationDialog::CPasswordValidationDialog;

protected:
    bool isPasswordValid(const CSTLString& expected, const CSTLString& entered) override;
};
