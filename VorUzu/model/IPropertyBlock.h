#pragma once
// A property object that answers to several indices; its node enters it once per index.
#include <vector>

#include "VorUzu/model/IProperty.h"

class IPropertyBlock : public IProperty {
public:
    // Clears the list and appends every index the block answers to, in the block's own order.
    virtual void getAddresses(std::vector<int>& indices) = 0;
};
