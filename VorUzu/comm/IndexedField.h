#pragma once
// Range-checked access to the fixed arrays of fields in the payload objects: reading outside
// gives the zero value, writing outside is refused.
#include <cstdint>

namespace indexedfield {

template <typename T, int32_t N>
T valueAt(const T (&array)[N], int32_t index)
{
    return index >= 0 && index < N ? array[index] : T{};
}

template <typename T, int32_t N>
bool storeAt(T (&array)[N], int32_t index, T value)
{
    if (index < 0 || index >= N)
        return false;
    array[index] = value;
    return true;
}

} // namespace indexedfield
