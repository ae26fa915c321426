#pragma once
// One-way scrambling of the lock password: only the scrambled form is ever stored, and a typed
// password is checked by scrambling it the same way. Several clear texts may share one
// scrambled form; none can be computed back from it.
#include <cstddef>

class CDestructiveCrypt {
public:
    virtual ~CDestructiveCrypt() = default;

    // Writes the scrambled form of the NUL-terminated clear text and its NUL to destination,
    // which holds at least the text's length plus one byte; returns the length. No scrambled
    // byte is 0, so the scrambled text is as long as the clear one.
    int Encrypt(char* destination, const char* clearText);
    // True when the clear text scrambles to exactly the scrambled text. Clear texts longer than
    // MAX_CLEAR_LENGTH bytes never match.
    bool Compare(const char* clearText, const char* scrambledText);

    static constexpr std::size_t MAX_CLEAR_LENGTH = 255;
};
