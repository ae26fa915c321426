// Arbitrary bytes as the memory window an unknown device reads its label from: the label is
// well-formed UTF-8 (so the configuration file keeps it as it is), holds no byte below a blank,
// and is never longer than three bytes per byte read.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "VorUzu/model/DeviceUnknown.h"
#include "platform/TextEncoding.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CSTLVector<uint8_t> memory;
    for (size_t i = 0; i < size; ++i)
        memory.push_back(data[i]);
    const CSTLString label = CDeviceUnknown::labelFromMemory(memory);
    const std::string_view text(label.c_str(), static_cast<size_t>(label.size()));
    if (!platform::isValidUtf8(text) || text.size() > 3 * size)
        std::abort();
    for (char c : text) {
        if (static_cast<uint8_t>(c) < 0x20)
            std::abort();
    }
    return 0;
}
