#pragma once
// The bridge simulator of an end-to-end test, as the test talks to it: started with its
// options, given control commands that must succeed, and asked for its statistics and for parts
// of its state. A test bed derives from it so that the simulator, made first, is still running
// while the bed's own parts disconnect from it.
#include "tests/bridgesim/harness/SimulatorProcess.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace nettest {

class SimulatorBed {
protected:
    // Starts the simulator with the options; false, and a fatal failure of the test, when it
    // does not start.
    bool startSimulator(std::vector<std::string> options);
    // A control command that must answer "OK".
    void command(const std::string& line);
    // A counter of the simulator's statistics (0 while it counted nothing), over every bridge or
    // of the one (bridge or impostor) on that address.
    int simulatorCount(const std::string& name, const std::string& address = {});
    // A number (true: 1, false: 0) of an amplifier's description in the simulator's state; -1
    // when absent.
    long ampField(uint32_t serial, const std::string& field);
    // The same of the first bridge's subnet control.
    long subnetControlField(const std::string& field);

    std::unique_ptr<bridgesim::SimulatorProcess> sim;
};

} // namespace nettest
