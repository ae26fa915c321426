#pragma once
// Reads one value out of the simulator's description of its state (the answer to "state"), as
// the tests that compare the program with the simulator need it.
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

} // namespace bridgesim
