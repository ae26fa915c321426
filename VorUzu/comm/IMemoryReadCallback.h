#pragma once
// Told when a memory read that the owner requested has ended; the owner then fetches the data
// from the read module.
#include <cstdint>

class IMemoryReadCallback {
public:
    virtual ~IMemoryReadCallback() = default;
    // context: the value the owner gave the read module; failed: the read brought no answer.
    virtual void onMemoryRead(int32_t context, bool failed) = 0;
};
