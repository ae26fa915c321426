#pragma once
// Parts of the bridge simulator's description of its state (the answer to "state"), for the
// tests that compare the program with the simulator; read values out of them with
// bridgesim::stateField. A part that is not there comes back empty, where every field is absent.
#include <string>

namespace nettest {

// The description of the amplifier with that serial number. Each amplifier's description starts
// with its first key, "channels", and holds its serial further on.
inline std::string amplifierState(const std::string& state, long serial)
{
    const size_t at = state.find("\"serial\": " + std::to_string(serial) + ",");
    if (at == std::string::npos)
        return {};
    const size_t begin = state.rfind("{\"channels\": ", at);
    if (begin == std::string::npos)
        return {};
    return state.substr(begin, state.find("{\"channels\": ", at) - begin);
}

// The description of the bridge's subnet control.
inline std::string subnetControlState(const std::string& state)
{
    const size_t at = state.find("\"subnet_ctrl\": {");
    return at == std::string::npos ? std::string() : state.substr(at, state.find('}', at) - at);
}

} // namespace nettest
