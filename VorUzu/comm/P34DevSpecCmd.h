#pragma once
// Solo and mute commands of the eight-channel amplifiers (dialect 1): solo code 0x55, mute
// code 0x65, two parameter digits.
#include "VorUzu/comm/DevSpecCmd.h"

class CP34DevSpecCmd : public CDevSpecCmd
{
public:
    static constexpr SDialect DIALECT = {8, 0x55, 0x65, 2};

    CP34DevSpecCmd() : CDevSpecCmd(DIALECT) {}
};
