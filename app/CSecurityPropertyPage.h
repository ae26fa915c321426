#pragma once
// Settings page "Security": the authentication password of the secure connection between the
// program and the bridges. The program's password and the bridges' passwords are changed
// here, only while offline; every change is stored at once.
#include "app/CPropertyPage.h"
#include "core/STLString.h"

class CTarnixDoc;
class ISettingsPasswords;

class CSecurityPropertyPage : public CPropertyPage {
public:
    static constexpr int MIN_PASSWORD = 4;
    static constexpr int MAX_PASSWORD = 10;

    CSecurityPropertyPage(CTarnixDoc* document, ISettingsPasswords& passwords);

protected:
    bool onInitDialog() override;

private:
    // True when the program is offline, or the user agreed to go offline and it went.
    bool ensureOffline();
    void updateButtons();
    void OnSecureConnection();
    void OnChangeAppPassword();
    void OnChangeBridgePassword();
    // Asks for the program's new password after the old one; true when it was changed.
    bool changeAppPassword();
    void storePassword(const CSTLString& password);
    // Offers to set the bridges' password to the program's new one.
    void offerBridgePassword(unsigned question);

    CTarnixDoc* m_document;
    ISettingsPasswords& m_passwords;
    CSTLString m_password;
};
