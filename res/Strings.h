#pragma once
// The numbered strings of the program. Code names a string by its symbol (res/ResourceIds.h),
// so a string without an entry does not compile; stringOf<id>() checks a number at compile
// time as well. loadString serves ids known only at run time (tool tips by command id) and
// tells the caller when there is none, so that it can fall back to a built-in text.
#include <string>
#include <string_view>

#include "res/ResourceIds.h"
#include "res/StringTableData.h"

namespace res {

// The entry of an id, or null.
constexpr const StringEntry* findString(unsigned id)
{
    const StringEntry* first = std::begin(kStringTable);
    const StringEntry* last = std::end(kStringTable);
    while (first < last) {
        const StringEntry* middle = first + (last - first) / 2;
        if (middle->id < id)
            first = middle + 1;
        else
            last = middle;
    }
    return first != std::end(kStringTable) && first->id == id ? first : nullptr;
}

template <unsigned Id>
constexpr std::string_view stringOf()
{
    constexpr const StringEntry* entry = findString(Id);
    static_assert(entry != nullptr, "the string table has no entry of this id");
    return entry->text;
}

// The text of an id into out; false (out untouched) when the table has none.
bool loadString(unsigned id, std::string& out);
// The text of an id, or the fallback when the table has none.
std::string loadString(unsigned id, std::string_view fallback = {});

} // namespace res
