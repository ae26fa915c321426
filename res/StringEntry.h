#pragma once
// One entry of the numbered string table.
#include <string_view>

namespace res {

struct StringEntry {
    unsigned id;
    std::string_view text;
};

} // namespace res
