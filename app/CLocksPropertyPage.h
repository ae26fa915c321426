#pragma once
// Settings page "Locks": which lock the lock command sets, whether it asks first, and the
// password that leaving lock mode requests. The password is stored scrambled, at once.
#include "app/CPropertyPage.h"
#include "core/STLString.h"

class CTarnixDoc;
class ISettingsPasswords;

class CLocksPropertyPage : public CPropertyPage {
public:
    static constexpr int MIN_PASSWORD = 4;
    static constexpr int MAX_PASSWORD = 20;

    CLocksPropertyPage(CTarnixDoc* document, ISettingsPasswords& passwords);

protected:
    bool onInitDialog() override;
    void onPageOK() override;

private:
    void OnPasswordProtection();
    void OnChangePassword();
    void storeLockPassword(const CSTLString& clearText);

    CTarnixDoc* m_document;
    ISettingsPasswords& m_passwords;
};
