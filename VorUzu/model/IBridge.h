#pragma once
// The node of one subnet and the bridge that serves it.
#include "VorUzu/model/CfgBridgeInfo.h"
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"

class IBridge : public CUcaContainer, public INodePersistence {
public:
    // A copy of the whole configured record.
    virtual void getCfgBridgeInfo(CCfgBridgeInfo& info) = 0;
};
