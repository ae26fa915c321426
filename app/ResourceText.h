#pragma once
// Texts of the string table filled in the manner of printf, for the dialogs' messages and
// captions ("Subnet #%d on IP: %s").
#include <cstdio>
#include <string>
#include <string_view>

template <typename... Args>
std::string formatResourceText(std::string_view format, Args... args)
{
    const std::string pattern(format);
    const int length = std::snprintf(nullptr, 0, pattern.c_str(), args...);
    if (length <= 0)
        return {};
    std::string text(static_cast<std::size_t>(length), '\0');
    std::snprintf(text.data(), text.size() + 1, pattern.c_str(), args...);
    return text;
}
