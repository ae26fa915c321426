#pragma once
// Reads values out of the simulator's answers to "state" and "stats", as the tests that compare
// the program with the simulator need them.
#include <cstdlib>
#include <string>

namespace bridgesim {

// The value after the first "field": in the description: true 1, false 0, else the number there;
// -1 when the field is absent. Never reads past the end of the description, even when the value
// is the last thing in it.
inline long stateField(const std::string& description, const std::string& field)
{
    const size_t at = description.find("\"" + field + "\": ");
    if (at == std::string::npos)
        return -1;
    const size_t value = at + field.size() + 4;
    if (description.compare(value, 4, "true") == 0)
        return 1;
    if (description.compare(value, 5, "false") == 0)
        return 0;
    return std::atol(description.c_str() + value);
}

// A counter of the simulator's statistics (the answer to "stats"), summed over the bridges that
// report it; 0 while none counted anything.
inline long statsCount(const std::string& stats, const std::string& counter)
{
    const std::string key = "\"" + counter + "\": ";
    long total = 0;
    for (size_t at = stats.find(key); at != std::string::npos; at = stats.find(key, at + key.size()))
        total += std::atol(stats.c_str() + at + key.size());
    return total;
}

} // namespace bridgesim
