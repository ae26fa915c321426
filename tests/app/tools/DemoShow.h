#pragma once
// The show of the demo and of the whole-program test, and the bridge simulator's options that
// play its network: two subnets (1 and 2) with the amplifiers the simulator plays behind each
// bridge by default, a channel group and a power group. The second subnet also holds a
// two-channel P38 and a four-channel P34 after the default ones, so that every DIP-switch layout
// is on the network.
//
// The show is written as the program saves it after going online once: each bridge holds the
// serial number of the simulated bridge of its subnet, so that the program's bridge search keeps
// the real bridges even when forged answers flood it. The devices hold none: they are paired by
// their number behind the bridge, as in a show made offline.
#include <string>
#include <vector>

class CTarnixDoc;

namespace demoshow {

// The simulator's command-line options for the show's network. run.sh (--demo), the README's
// by-hand lines and whole_program_test.sh take them from volmara_showfile --simulator-options.
std::vector<std::string> simulatorOptions();

// Builds the show in the document (which must be empty) and saves it at the path; false when
// either fails.
bool writeShow(CTarnixDoc& document, const std::string& path);

} // namespace demoshow
