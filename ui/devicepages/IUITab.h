#pragma once
// One page of a detail tab control. Every page is a dialog window that also implements this
// face; the tab control holds it by this face and finds its window by a run-time cast.
//
// A page is constructed without a window. create keeps the address and the tab control, reaches
// its device through the active document, subscribes to what it needs, and makes its window as a
// child of the tab control's window, sized to its content (the tab control measures it at once).
// The page undoes its subscriptions when its window is destroyed; the tab control destroys the
// window first and then deletes the page through this face.
#include "VorUzu/model/PropAddr.h"

class IDevUI;

namespace ui {
class CIndicatorItem;
}

class IUITab {
public:
    virtual bool create(const tagPROP_ADDR_BF& address, IDevUI* parent) = 0;
    // A click on one of the page's skin items (or a stepper change), by the page's item block.
    // Item 1 is on every page the Back button.
    virtual bool onItemClicked(ui::CIndicatorItem* item, int itemId) = 0;
    virtual ~IUITab() = default;
};
