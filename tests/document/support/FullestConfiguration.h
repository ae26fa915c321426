#pragma once
// The largest configuration an operator can make: every output group the model hands out (126)
// holding every channel of the largest network (63 bridges of 60 eight-channel amplifiers,
// 30,240 channels), and every power group (126) every amplifier. The groups are made before the
// first bridge, so that no number is left for the automatic ones and each group is the
// operator's to fill. Its file is the largest the program writes but for the lengths of the
// labels, so opening must accept it. Shared by the test and the benchmark of that file; free of
// any test framework.
#include "document/VorUzuFacade.h"

namespace doctest {

// Made through the facade, as the user interface makes it; false as soon as it refuses a step.
bool buildFullestConfiguration(CVorUzuFacade& facade);

} // namespace doctest
