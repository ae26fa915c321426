#pragma once
// The group overview as its channel panes see it: a click in one pane ends the focus of the
// strips in every pane.
#include "VorUzu/model/PropAddr.h"

namespace ui {

class IGroupAllView {
public:
    // Every channel pane clears the item focus of its strips but the strip under the key.
    virtual void clearFocusExcept(const tagPROP_ADDR_BF& key) = 0;
    virtual ~IGroupAllView() = default;
};

// A channel group's address: group kind 1, a group number, no bridge and no property index.
inline bool isChannelGroupAddr(const tagPROP_ADDR_BF& address) { return isOutputGroupAddr(address); }

} // namespace ui
