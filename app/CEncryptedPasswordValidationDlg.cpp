/*
 * Scrambles the entered text and compares it with the expected, already scrambled one.
 */
#include "app/CEncryptedPasswordValidationDlg.h"

#include "app/CDestructiveCrypt.h"

bool CEncryptedPasswordValidationDlg::isPasswordValid(const CSTLString& expected, const CSTLString& entered)
{
    return CDestructiveCrypt().Compare(entered.c_str(), expected.c_str());
}
