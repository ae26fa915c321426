#pragma once
// Sets the authentication password of the secure connection in the bridges found on the local
// network: the operator enters the passwords, ticks the subnets and presses Set; each ticked
// bridge is sent the change through the facade and the result is reported per subnet. The
// dialog stays open after a failure so that the old password can be corrected.
#include <string>

#include "app/CBridgeSelectionDlg.h"
#include "core/STLString.h"

class CSetPwInBridgeDlg : public CBridgeSelectionDlg {
public:
    static constexpr int MIN_PASSWORD = 4;
    static constexpr int MAX_PASSWORD = 10;

    // The new password and its confirmation start as the program's own connection password.
    CSetPwInBridgeDlg(CTarnixDoc* document, const CSTLString& password, QWidget* parent);

    // The text reported for a failure code of the facade's password change.
    static std::string resultText(int resultCode);

protected:
    void onOK() override;

    // The three entries, as the controls hold them.
    void readEntries();
    void writeEntries();

    CSTLString m_newPassword;
    CSTLString m_confirmation;
    CSTLString m_oldPassword;

private:
    // Empties the entries the check refused and puts the focus into the first of them.
    void refuse(const std::string& message, bool newPasswords);
};
