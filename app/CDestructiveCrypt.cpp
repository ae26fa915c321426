#include "app/CDestructiveCrypt.h"

#include <cstdint>
#include <cstring>

namespace {

// Fixed once and for all: another key would make every stored lock password unusable.
constexpr uint8_t kKey[9] = {0x5A, 0x13, 0xC7, 0x2E, 0x91, 0x48, 0xB6, 0x0D, 0x7F};

} // namespace

int CDestructiveCrypt::Encrypt(char* destination, const char* clearText)
{
    std::size_t i = 0;
    for (; clearText[i] != '\0'; ++i) {
        const auto c = static_cast<uint8_t>(clearText[i]);
        auto v = static_cast<uint8_t>(((c ^ kKey[i % sizeof kKey]) + static_cast<uint8_t>(i)) & 0x7F);
        v = static_cast<uint8_t>(v - 1);
        // Small values are spread over the printable range; none of the results is 0.
        if (v < 0x21) v = static_cast<uint8_t>(((v * 33) & 0x7F) - 1);
        destination[i] = static_cast<char>(v);
    }
    destination[i] = '\0';
    return static_cast<int>(i);
}

bool CDestructiveCrypt::Compare(const char* clearText, const char* scrambledText)
{
    if (std::strlen(clearText) > MAX_CLEAR_LENGTH) return false;
    char scrambled[MAX_CLEAR_LENGTH + 1];
    Encrypt(scrambled, clearText);
    return std::strcmp(scrambled, scrambledText) == 0;
}
