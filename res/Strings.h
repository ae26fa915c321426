#pragma once
// The numbered strings of the program. Code names a string by its symbol (res/ResourceIds.h),
// so a string without an entry does not compile; stringOf<id>() checks a number at compile
// time as well. loadString serves ids known only at run time (tool tips by command id) and
// tells the caller when there is none, so that it can fall back to a built-in text.
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include "res/ResourceIds.h"
#include "res/StringTableData.h"

namespace res {

// The position of an id in the table, or the table's size when it has none. (Positions, not
// pointers: a compile-time check must hold in sanitized builds too.)
constexpr std::size_t stringIndex(unsigned id)
{
    std::size_t first = 0;
    std::size_t last = std::size(kStringTable);
    while (first < last) {
        const std::size_t middle = first + (last - first) / 2;
        if (kStringTable[middle].id < id)
            first = middle + 1;
        else
            last = middle;
    }
    return first < std::size(kStringTable) && kStringTable[first].id == id ? first : std::size(kStringTable);
}

// The entry of an id, or null.
inline const StringEntry* findString(unsigned id)
{
    const std::size_t index = stringIndex(id);
    return index < std::size(kStringTable) ? &kStringTable[index] : nullptr;
}

template <unsigned Id>
constexpr std::string_view stringOf()
{
    constexpr std::size_t index = stringIndex(Id);
    static_assert(index < std::size(kStringTable), "the string table has no entry of this id");
    return kStringTable[index].text;
}

// The text of an id into out; false (out untouched) when the table has none.
bool loadString(unsigned id, std::string& out);
// The text of an id, or the fallback when the table has none.
std::string loadString(unsigned id, std::string_view fallback = {});

} // namespace res
