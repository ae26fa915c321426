#pragma once
// The DIP-switch face of a platform P38 amplifier node for the detail pages.
#include "VorUzu/IAmpSwitchUI.h"
#include "VorUzu/model/DIPSwitchMatchP38.h"
#include "VorUzu/model/DIPSwitchesP38.h"

class IDeviceP38UI : public IAmpSwitchUI<CDIPSwitchesP38, CDIPSwitchMatchP38> {};
