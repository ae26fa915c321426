#pragma once
// A test shell that passes the document's view broadcasts on to the registered views, as the main
// frame does, after the shell it stands on has had them (a scripted shell records them).
#include "VorUzu/model/PropAddr.h"
#include "document/IView.h"

namespace uitest {

template <typename Shell>
class FrameShell : public Shell {
public:
    void broadcastViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address) override
    {
        Shell::broadcastViewChange(sender, kind, address);
        ::broadcastViewChange(sender, kind, address);
    }
};

} // namespace uitest
