#pragma once
// The tabbed detail UI of an RBX-24E bridge: "RBX-24E Info" and "RBX-24E Control". Unlike the
// device's tab control it hears no changes, runs no timer and leaves the document's selection
// alone when the tab changes.
#include "ui/devicepages/CDetailTabCtrl.h"

class CDevP21UI : public CDetailTabCtrl {
public:
    static constexpr int kInfoTab = 0;
    static constexpr int kControlTab = 1;

    bool create(const tagPROP_ADDR_BF& address, QWidget* placeholder, CDeviceView* owner) override;
    void destroyPages() override;
    // 0 (the bridge itself) shows "RBX-24E Control".
    void selectChannel(int channel) override;

private:
    bool createPage(IUITab* page, unsigned captionId);
};
