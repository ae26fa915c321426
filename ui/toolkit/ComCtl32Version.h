#pragma once
// The version of the common-controls library, which chooses the look of the list headers' sort
// marks. The program's controls are its own, drawn alike everywhere, so the probe answers the
// version whose look they follow, 6.0.
#include <cstdint>

namespace ui {

constexpr int32_t S_OK = 0;
constexpr int32_t E_INVALIDARG = static_cast<int32_t>(0x80070057u);

// S_OK with the version, or E_INVALIDARG when either out pointer is missing.
int32_t getComCtl32Version(int* major, int* minor);

} // namespace ui
