#include "ui/devicepages/DIPSwitchPageFactory.h"

#include "res/ResourceIds.h"
#include "ui/devicepages/DetailPageWindow.h"
#include "ui/devicepages/IUITab.h"
#include "ui/platform/CDialog.h"

namespace {

// Holds the DIP-switch tab's place while the platform pages are being built: a blank page.
class CBlankDIPSwitchPage : public ui::CDialog, public IUITab {
public:
    CBlankDIPSwitchPage() : CDialog(res::IDD_DETAIL_PAGE) {}
    bool create(const tagPROP_ADDR_BF& /*address*/, IDevUI* parent) override
    {
        return createPageWindow(*this, parent);
    }
    bool onItemClicked(ui::CIndicatorItem* /*item*/, int /*itemId*/) override { return false; }
};

} // namespace

IUITab* createDIPSwitchPage(int deviceType)
{
    const bool amplifier = (deviceType >= 1 && deviceType <= 5) || (deviceType >= 7 && deviceType <= 18);
    return amplifier ? new CBlankDIPSwitchPage : nullptr;
}
