/*
 * Implements the password interface that the settings pages hold by reference, keeping no state of
 * its own.
 */
#pragma once
// The settings sheet's password questions answered by the application's password dialogs,
// and the lock password scrambled one way.
#include "app/ISettingsPasswords.h"

class CSettingsPasswords : public ISettingsPasswords {
public:
    bool getNewPassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                        CSTLString& newPassword) override;
    bool changePassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                        const CSTLString& oldPassword, CSTLString& newPassword) override;
    // Takes the old password scrambled but hands back the new one through newPassword, as the
    // other setup calls do.
    bool changeScrambledPassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                 const CSTLString& oldScrambled, CSTLString& newPassword) override;
    bool validatePassword(QWidget* parent, int captionId, int textId, const CSTLString& expected) override;
    bool validateScrambledPassword(QWidget* parent, int captionId, int textId, const CSTLString& scrambled) override;
    // One way only, so a stored result can be checked but not shown again.
    CSTLString scramble(const CSTLString& clearText) override;
};
