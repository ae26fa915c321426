// Bytes read from a bridge's keep-alive connection: they are its answer exactly when their text
// up to the first NUL (all of them without one) is "@P21@", checked here against a reading of
// that rule written out byte by byte.
#include "VorUzu/comm/KeepAliveWatch.h"

#include <cstddef>
#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text;
    for (size_t i = 0; i < size && data[i] != 0; ++i)
        text.push_back(static_cast<char>(data[i]));
    if (CKeepAliveWatch::isAnswer(data, size) != (text == "@P21@"))
        __builtin_trap();
    return 0;
}
