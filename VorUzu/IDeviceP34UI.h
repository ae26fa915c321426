#pragma once
// The DIP-switch face of a platform P34 amplifier node for the detail pages.
#include "VorUzu/IAmpSwitchUI.h"
#include "VorUzu/model/DIPSwitchMatchP34.h"
#include "VorUzu/model/DIPSwitchesP34.h"

class IDeviceP34UI : public IAmpSwitchUI<CDIPSwitchesP34, CDIPSwitchMatchP34> {};
