#pragma once
// The password dialogs and the one-way scrambling that the settings pages ask for: the
// application's password setup and validation dialogs, and the lock password's scrambler. The
// settings sheet reaches them through this interface, so that the pages' rules are tested with
// scripted answers.
#include "core/STLString.h"

class QWidget;

class ISettingsPasswords {
public:
    virtual ~ISettingsPasswords() = default;

    // A new password of min to max characters, asked twice; true with the clear text when the
    // user confirmed. Captions and texts are string-table ids.
    virtual bool getNewPassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                CSTLString& newPassword) = 0;
    // The same after the old password, which must match the expected clear text.
    virtual bool changePassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                const CSTLString& oldPassword, CSTLString& newPassword) = 0;
    // The same with the expected old password stored scrambled; without one, no old password
    // is asked.
    virtual bool changeScrambledPassword(QWidget* parent, int captionId, int textId, int minLength, int maxLength,
                                         const CSTLString& oldScrambled, CSTLString& newPassword) = 0;
    // True only after the user typed the expected password (clear text, or scrambled form).
    virtual bool validatePassword(QWidget* parent, int captionId, int textId, const CSTLString& expected) = 0;
    virtual bool validateScrambledPassword(QWidget* parent, int captionId, int textId, const CSTLString& scrambled) = 0;
    // The scrambled form in which the lock password is stored.
    virtual CSTLString scramble(const CSTLString& clearText) = 0;
};
