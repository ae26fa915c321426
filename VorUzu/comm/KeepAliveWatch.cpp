/*
 * Recognises the keep-alive answer by its exact text.
 */
#include "VorUzu/comm/KeepAliveWatch.h"

#include <cstring>

bool CKeepAliveWatch::isAnswer(const uint8_t* bytes, size_t length)
{
    static constexpr char kAnswer[] = "@P21@";
    const void* nul = std::memchr(bytes, 0, length);
    const size_t text = nul ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes) : length;
    // The length is compared first, so memcmp never reads past shorter text.
    return text == sizeof kAnswer - 1 && std::memcmp(bytes, kAnswer, text) == 0;
}
