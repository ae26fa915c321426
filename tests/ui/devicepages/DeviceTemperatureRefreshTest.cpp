// The device's tabs ask for the amplifier's temperatures every two seconds on the user-interface
// thread. A bridge that has gone silent must never hold that thread up: the window would freeze
// in front of the audience for as long as the request waits for its reply.
#include <gtest/gtest.h>

#include <chrono>

#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CDevUI.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/platform/messages.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace detailtest {
namespace {

using namespace std::chrono;

// Far below the 1.5 s a request waits for its reply before it is given up.
constexpr auto kShortBound = milliseconds(500);

class DeviceTemperatureRefresh : public DetailPagesShow {
protected:
    void SetUp() override
    {
        DetailPagesShow::SetUp();
        if (IsSkipped())
            return;
        startShow({});
    }
};

TEST_F(DeviceTemperatureRefresh, ASilentBridgeNeverHoldsUpTheUserInterfaceThread)
{
    bringOnline();
    const PA device = bridges[0].devices[0];
    ASSERT_TRUE(setPower(device, true));
    ASSERT_TRUE(view->setSelection(channel(device, 1)));
    auto* tabs = dynamic_cast<CDevUI*>(view->getDetailUI());
    ASSERT_NE(tabs, nullptr);

    command("fault drop,what=reply");
    for (int refresh = 0; refresh < 3; ++refresh) {
        const auto asked = steady_clock::now();
        tabs->onMessage(ui::WM_TIMER, ui::IDT_DEVUI_REFRESH, 0);
        EXPECT_LT(steady_clock::now() - asked, kShortBound) << "refresh " << refresh;
    }

    // Heard again, the page shows the amplifier's temperature from the next refreshes on.
    command("fault clear");
    ASSERT_TRUE(waitFor([&] { return amplifier(bridges[0].serials[0]).powered == 1; }));
    startPolling();
    auto* page = this->page<CUIChannel>(2);
    ASSERT_NE(page, nullptr);
    auto* temperature = page->itemAs<ui::CVUIndicatorItem>(CUIChannel::kTemperature);
    EXPECT_TRUE(showsWithin([&] { return temperature->getLevel() == 38.0f; })) << temperature->getLevel();
}

} // namespace
} // namespace detailtest
