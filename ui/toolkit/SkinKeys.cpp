#include "ui/toolkit/SkinKeys.h"

#include <algorithm>

#include "ui/toolkit/NoCase.h"

namespace ui {

const SkinKey* findKey(std::span<const SkinKey> table, std::string_view name)
{
    // The first equal name in table order, as the descriptor's lookup has it.
    const auto it = std::find_if(table.begin(), table.end(),
                                 [name](const SkinKey& key) { return equalsNoCase(key.key, name); });
    return it == table.end() ? nullptr : &*it;
}

const SkinKey* findKeyById(std::span<const SkinKey> table, int id)
{
    const auto it = std::lower_bound(table.begin(), table.end(), id,
                                     [](const SkinKey& key, int wanted) { return key.id < wanted; });
    return it != table.end() && it->id == id ? &*it : nullptr;
}

} // namespace ui
