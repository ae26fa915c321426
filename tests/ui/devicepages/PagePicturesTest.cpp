// Pictures of the detail pages as the user sees them in the device view, against the bridge
// simulator: the colour key never reaches the screen, and every page paints its whole surface.
// With VOLMARA_SCREENSHOTS set to a folder, the pictures are saved there
// (docs/screenshots/channel-page.png, device-info-page.png, bridge-info-page.png and
// bridge-control-page.png).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "ui/devicepages/CDevP21UI.h"
#include "ui/devicepages/CUIChannel.h"
#include "ui/devicepages/CUIP21Ctrl.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace detailtest {
namespace {

constexpr QRgb kColourKey = 0xFFFF00FF;

void saveScreenshot(const QImage& picture, const char* name)
{
    if (const char* folder = std::getenv("VOLMARA_SCREENSHOTS")) {
        EXPECT_TRUE(picture.save(QString::fromStdString((std::filesystem::path(folder) / name).string())));
    }
}

bool holdsColourKey(const QImage& picture)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y)
        for (int x = 0; x < rgb.width(); ++x)
            if (rgb.pixel(x, y) == kColourKey)
                return true;
    return false;
}

class PagePictures : public DetailPagesShow {
protected:
    // The device view with the tab shown, once the page has had time to fill.
    QImage picture(int tab, const std::function<bool()>& filled)
    {
        tabs()->setCurSel(tab);
        EXPECT_TRUE(showsWithin(filled)) << "tab " << tab;
        showsWithin([] { return false; }, 100);
        return view->grab().toImage();
    }
};

TEST_F(PagePictures, EveryPagePaintsItsSkinWithoutTheColourKey)
{
    startShow({});
    bringOnline();
    const PA device = bridges[0].devices[0];
    ASSERT_TRUE(setPower(device, true));
    ASSERT_TRUE(setMute(device, 2, true));
    command("amp " + std::to_string(bridges[0].serials[0]) + " fault dc=1");
    view->resize(700, 420);
    ASSERT_TRUE(view->setSelection(channel(device, 1)));
    startPolling();

    const auto* channelPage = page<CUIChannel>(2);
    const QImage channelPicture = picture(2, [&] {
        return channelPage->getBlock()->getItem(CUIChannel::kFaultLed)->isOn() &&
               textOf(*channelPage, CUIChannel::kFirstFaultLine) == "DC Fault";
    });
    saveScreenshot(channelPicture, "channel-page.png");
    EXPECT_FALSE(holdsColourKey(channelPicture));

    const QImage infoPicture = picture(0, [&] { return textOf(*page<CDetailPage>(0), 9) != "N/A"; });
    saveScreenshot(infoPicture, "device-info-page.png");
    EXPECT_FALSE(holdsColourKey(infoPicture));

    doc->getPollEngine().stop();
    view->destroyWindow();
    view = std::make_unique<CDeviceView>(doc.get());
    view->resize(700, 420);
    view->show();
    ASSERT_TRUE(view->setSelection(bridges[0].node));
    startPolling();
    const QImage bridgePicture = picture(CDevP21UI::kInfoTab, [&] { return textOf(*page<CDetailPage>(0), 16) == "4"; });
    saveScreenshot(bridgePicture, "bridge-info-page.png");
    EXPECT_FALSE(holdsColourKey(bridgePicture));

    const auto* control = page<CUIP21Ctrl>(CDevP21UI::kControlTab);
    const QImage controlPicture = picture(CDevP21UI::kControlTab, [&] {
        return textOf(*control, CUIP21Ctrl::kSubnetPower) == "Mixed" && textOf(*control, CUIP21Ctrl::kDevicesOnOut) != "N/A";
    });
    saveScreenshot(controlPicture, "bridge-control-page.png");
    EXPECT_FALSE(holdsColourKey(controlPicture));
}

} // namespace
} // namespace detailtest
