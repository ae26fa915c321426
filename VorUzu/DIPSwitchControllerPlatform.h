#pragma once
// What the DIP-switch controllers of the three amplifier platforms differ in: the number of
// switch bytes the amplifier reports, and how far the channel pairs with a bridge switch reach.
#include <cstddef>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"

template <class TSwitches>
struct DIPSwitchPlatform;

template <>
struct DIPSwitchPlatform<CDIPSwitchesP38> {
    static constexpr std::size_t SWITCH_BYTES = 3;
    static constexpr unsigned PAIRED_CHANNELS = 4;  // pairs 1-2, 3-4
};

template <>
struct DIPSwitchPlatform<CDIPSwitchesP34> {
    static constexpr std::size_t SWITCH_BYTES = 6;
    static constexpr unsigned PAIRED_CHANNELS = 8;  // pairs 1-2, 3-4, 5-6, 7-8
};

template <>
struct DIPSwitchPlatform<CDIPSwitchesP1> {
    static constexpr std::size_t SWITCH_BYTES = 3;
    static constexpr unsigned PAIRED_CHANNELS = 4;  // pairs 1-2, 3-4
};
