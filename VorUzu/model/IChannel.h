#pragma once
// The node of one amplifier channel.
#include "VorUzu/model/INodePersistence.h"
#include "VorUzu/model/UcaContainer.h"

class IChannel : public CUcaContainer, public INodePersistence {
public:
    // 1..127, fixed at construction; the root registers the channel under this number.
    virtual int getChannelNumber() const = 0;
};
