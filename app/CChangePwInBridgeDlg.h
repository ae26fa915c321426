#pragma once
// The bridge password dialog as the Security page opens it to change the password: the same
// steps under its own caption, and the new password for the caller afterwards.
#include "app/CSetPwInBridgeDlg.h"

class CChangePwInBridgeDlg : public CSetPwInBridgeDlg {
public:
    using CSetPwInBridgeDlg::CSetPwInBridgeDlg;

    void getNewPassword(CSTLString& password) const { password = m_newPassword; }

protected:
    bool onInitDialog() override;
};
