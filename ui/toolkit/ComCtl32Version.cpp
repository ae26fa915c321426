/*
 * Answers a fixed 6.0, writing neither number unless both pointers are given.
 */
#include "ui/toolkit/ComCtl32Version.h"

namespace ui {

int32_t getComCtl32Version(int* major, int* minor)
{
    if (major == nullptr || minor == nullptr)
        return E_INVALIDARG;
    *major = 6;
    *minor = 0;
    return S_OK;
}

} // namespace ui
