#pragma once
// Solo and mute commands of the four-channel amplifiers (dialect 0): solo code 0x96, mute
// code 0xA6, one parameter digit.
#include "VorUzu/comm/DevSpecCmd.h"

class CP1DevSpecCmd : public CDevSpecCmd
{
public:
    static constexpr SDialect DIALECT = {4, 0x96, 0xA6, 1};

    CP1DevSpecCmd() : CDevSpecCmd(DIALECT) {}
};
