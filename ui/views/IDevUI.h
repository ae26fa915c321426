#pragma once
// The tabbed detail UI of one device or bridge, hosted by the device view in the place of its
// tab placeholder. create builds every page; on false the caller deletes the object and hides
// the placeholder. destroyPages destroys the pages and gives the placeholder back; the view
// calls it before deleting the object.
//
// The view declares what it hosts; the detail pages' library (ui/devicepages) implements it and
// provides createDetailUI, so that the view depends on nothing above it.
#include "VorUzu/model/PropAddr.h"

class CDeviceView;
class QWidget;

class IDevUI {
public:
    virtual bool create(const tagPROP_ADDR_BF& address, QWidget* placeholder, CDeviceView* owner) = 0;
    virtual void destroyPages() = 0;
    // 0 shows the device as a whole; n (from 1) the tab of channel n.
    virtual void selectChannel(int channel) = 0;
    // The largest page over every page inserted, the tab strip included in the height.
    virtual void getPageSize(int& cx, int& cy) = 0;
    virtual ~IDevUI() = default;
};

// A new, not yet created detail UI: the bridge pages, or the pages of an amplifier.
IDevUI* createDetailUI(bool bridge);
