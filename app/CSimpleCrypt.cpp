#include "app/CSimpleCrypt.h"

#include <cstdint>

namespace {

CSTLString swapNibbles(const CSTLString& text)
{
    // Changed in place on a copy, so that bytes after a zero byte are kept and swapped too.
    CSTLString swapped(text);
    for (int32_t i = 0; i < swapped.size(); ++i) {
        const auto b = static_cast<uint8_t>(swapped.elementAt(i));
        swapped.elementAt(i) = static_cast<char>((b >> 4) | ((b << 4) & 0xF0));
    }
    return swapped;
}

} // namespace

CSTLString CSimpleCrypt::encrypt(const CSTLString& text) const
{
    return swapNibbles(text);
}

CSTLString CSimpleCrypt::decrypt(const CSTLString& text) const
{
    return swapNibbles(text);
}
