#pragma once
// The node of one amplifier device.
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"

class IDevice : public CUcaContainer, public INodePersistence {
};
