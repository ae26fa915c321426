#pragma once
// The reversible disguise of the secure connection password in the settings file: every byte's
// two nibbles exchanged. It only keeps the password from being read at a glance; the program
// must send it to the bridges in clear, so the settings file itself is kept private (mode 0600).
#include "core/STLString.h"

class CSimpleCrypt {
public:
    virtual ~CSimpleCrypt() = default;

    // Each is the other's inverse, and both are the same exchange.
    CSTLString encrypt(const CSTLString& text) const;
    CSTLString decrypt(const CSTLString& text) const;
};
