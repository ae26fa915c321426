#pragma once
// The DIP-switch face of a platform P1 amplifier node for the detail pages.
#include "VorUzu/IAmpSwitchUI.h"
#include "VorUzu/model/DIPSwitchMatchP1.h"
#include "VorUzu/model/DIPSwitchesP1.h"

class IDeviceP1UI : public IAmpSwitchUI<CDIPSwitchesP1, CDIPSwitchMatchP1> {};
