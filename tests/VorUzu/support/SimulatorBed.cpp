/*
 * Wraps a simulator process in text commands and picks numbers out of its answers.
 * startSimulator() creates the process that every other method talks to, so it has to come first.
 */
#include "tests/VorUzu/support/SimulatorBed.h"

#include "tests/VorUzu/support/SimulatorState.h"
#include "tests/bridgesim/harness/StateField.h"
#include "tests/platform/support/Failures.h"

#include <cstdlib>

namespace nettest {

bool SimulatorBed::startSimulator(std::vector<std::string> options)
{
    sim = std::make_unique<bridgesim::SimulatorProcess>(std::move(options));
    if (sim->start())
        return true;
    testsupport::reportFailure(__FILE__, __LINE__, true, "the bridge simulator did not start: " + sim->error());
    return false;
}

void SimulatorBed::command(const std::string& line)
{
    const std::string answer = sim->command(line);
    // Only an answer that begins with "OK" passes; "OK" later in the text does not count.
    SUPPORT_ASSERT(answer.rfind("OK", 0) == 0u) << line << ": " << answer;
}

int SimulatorBed::simulatorCount(const std::string& name, const std::string& address)
{
    // Without an address the command is "stats"; with address A it becomes "@A stats".
    return static_cast<int>(bridgesim::statsCount(sim->command(address.empty() ? "stats" : "@" + address + " stats"), name));
}

long SimulatorBed::ampField(uint32_t serial, const std::string& field)
{
    // Narrowing to one amplifier first keeps equal field names of the others out of the search.
    return bridgesim::stateField(amplifierState(sim->command("state"), serial), field);
}

long SimulatorBed::subnetControlField(const std::string& field)
{
    return bridgesim::stateField(subnetControlState(sim->command("state")), field);
}

} // namespace nettest
