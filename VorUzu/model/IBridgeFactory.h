#pragma once
// How the root creates bridge nodes and learns the bridge types.
#include <vector>

#include "VorUzu/model/BridgeTypeInfo.h"

class IBridge;

class IBridgeFactory {
public:
    virtual ~IBridgeFactory() = default;
    // Empties the list, then one record per bridge type.
    virtual void getBridgeTypes(std::vector<CGenDevTypeInfo>& types) = 0;
    // A new bridge node of that type serving that subnet, owned by the caller; null when no
    // bridge type has the code or memory runs out.
    virtual IBridge* createBridge(const int& type, int subnet) = 0;
    // False, with type 0, the unknown texts and limit 0, when no bridge type has the code.
    virtual bool getBridgeTypeInfo(CBridgeTypeInfo& info, const int& type) = 0;
};
