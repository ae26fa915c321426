#pragma once
// The bridge's connection password, sent to change it (security password message).
//
// Wire form: u8 version 1, u8 length n, then the n characters without NUL.
#include "core/IPersistent.h"
#include "core/STLString.h"

#include <cstdint>

class CBridgeSecurityPassword : public IPersistent
{
public:
    static constexpr uint8_t VERSION = 1;
    static constexpr int32_t MAX_LENGTH = 10;

    // Reading refuses a length above 10 and a text holding a NUL, leaving the password as it was.
    bool serialize(IArchive& archive) override;

    // False, the password unchanged, for a text of more than 10 characters.
    bool setPassword(const char* text);
    const CSTLString& getPassword() const { return m_password; }

private:
    CSTLString m_password;
};
