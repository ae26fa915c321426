#pragma once
// ASCII comparison without regard to case, as skin keys, keywords and member names are matched.
#include <string_view>

namespace ui {

bool equalsNoCase(std::string_view a, std::string_view b);
// True when text begins with prefix, without regard to case.
bool startsWithNoCase(std::string_view text, std::string_view prefix);

} // namespace ui
