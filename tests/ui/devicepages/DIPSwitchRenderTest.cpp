// Every DIP-switch layout drawn with the generated LightBlue skin: each item lies on the page's
// background and the colour key never reaches the screen. With VOLMARA_SCREENSHOTS set to a
// folder, each layout is also saved there as dip-<layout>.png (the screenshots of docs/).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QImage>

#include "tests/ui/devicepages/support/DipTestPage.h"
#include "tests/ui/support/LightBlueSkin.h"
#include "ui/devicepages/DIPSwitchLayout.h"
#include "ui/platform/Dc.h"

namespace {

using diptest::DipTestPage;

// Renders a page per layout into an image off screen and checks the result pixel by pixel. Each
// case wraps a renderPage call that arranges a fake device, builds and polls the page, draws it
// and checks the item rectangles. The test body then searches the returned image for the key
// colour and saves it if a folder is given. The skin has to be loaded before a case is rendered,
// which is why the cases hold functions and not finished images.
struct RenderCase {
    const char* name;
    std::function<QImage()> render;
};

void PrintTo(const RenderCase& c, std::ostream* out) { *out << c.name; }

// A page online with its switches read, the physical side a little off the configured one so
// that the match LEDs show every state they have.
template <class TDevice>
QImage renderPage(const ui::DipLayout& layout, unsigned channels, int typeCode,
                  const std::function<void(TDevice&)>& arrange)
{
    DipTestPage<TDevice> page(layout, channels, typeCode);
    // The device is arranged before build() and poll(), so both already work with the final
    // configured and physical sets.
    arrange(page.device);
    page.device.physicalRead = true;
    EXPECT_TRUE(page.engine.build());
    page.poll(true, true);
    QImage image(page.block.getWidth(), page.block.getHeight(), QImage::Format_RGB32);
    // A new QImage holds undefined pixels; filling it keeps chance values from being counted as
    // the colour key.
    image.fill(Qt::white);
    {
        // The inner scope ends the Dc before the image is handed on, so nothing is still painting
        // on it when its pixels are read.
        ui::Dc dc(&image);
        page.block.draw(dc, 0, 0);
    }
    // Every item inside the page.
    for (const ui::DipItem& row : layout.items) {
        const ui::CIndicatorItem* item = page.item(row.id);
        // A stepper is where its parts are.
        if (const auto* stepper = dynamic_cast<const ui::CUpDnIndicator*>(item))
            item = stepper->textPart();
        // The null test comes first, so a missing item fails the check without being dereferenced.
        // Right and bottom may equal the page's size but not exceed it, and a zero width fails
        // too.
        EXPECT_TRUE(item != nullptr && item->getRect().right <= page.block.getWidth() &&
                    item->getRect().bottom <= page.block.getHeight() && item->getRect().width() > 0)
            << "item " << row.id;
    }
    return image;
}

std::vector<RenderCase> renderCases()
{
    return {
        {"p1", [] {
             return renderPage<diptest::FakeP1Device>(ui::dipLayoutP1(), 4, 1, [](auto& device) {
                 // The bridge is set before the copy, so both sides share it; what is set on the
                 // physical side afterwards is the difference the LEDs show.
                 device.configured.setBridged(true, 3);
                 device.physical = device.configured;
                 device.physical.setGain(29);
                 device.physical.setMode(true, 1);
             });
         }},
        {"p38-2ch", [] {
             return renderPage<diptest::FakeP38Device>(*ui::dipLayoutP38(2), 2, 12, [](auto& device) {
                 device.physical = device.configured;
                 device.physical.setFanMasked(true);
             });
         }},
        {"p38-4ch", [] {
             return renderPage<diptest::FakeP38Device>(*ui::dipLayoutP38(4), 4, 14, [](auto& device) {
                 device.configured.setBridged(true, 1);
                 device.physical = device.configured;
                 device.physical.setOptionActive(true);
             });
         }},
        {"p34-4ch", [] {
             return renderPage<diptest::FakeP34Device>(*ui::dipLayoutP34(4), 4, 10, [](auto& device) {
                 device.physical = device.configured;
                 device.physical.setHPFilterMode(true, 2);
             });
         }},
        {"p34-8ch", [] {
             return renderPage<diptest::FakeP34Device>(*ui::dipLayoutP34(8), 8, 7, [](auto& device) {
                 device.configured.setBridged(true, 5);
                 device.physical = device.configured;
                 device.physical.setGPIMode(true);
             });
         }},
    };
}

class DipPageRendering : public ::testing::TestWithParam<RenderCase> {};

TEST_P(DipPageRendering, DrawsEveryItemWithoutTheColourKey)
{
    ASSERT_TRUE(uitest::loadLightBlue());
    const QImage image = GetParam().render();
    ASSERT_FALSE(image.isNull());
    // qRgb gives a fully opaque value, as pixel() does for an RGB32 image, so a plain comparison
    // is enough.
    const QRgb key = qRgb(255, 0, 255);
    int keyed = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            keyed += image.pixel(x, y) == key;
    EXPECT_EQ(keyed, 0);
    // Without the variable nothing is written. The folder must already exist, as save() doesn't
    // create it and the expectation would fail.
    if (const char* folder = std::getenv("VOLMARA_SCREENSHOTS")) {
        const std::filesystem::path file = std::filesystem::path(folder) / ("dip-" + std::string(GetParam().name) + ".png");
        EXPECT_TRUE(image.save(QString::fromStdString(file.string()))) << file;
    }
}

INSTANTIATE_TEST_SUITE_P(Layouts, DipPageRendering, ::testing::ValuesIn(renderCases()),
                         [](const auto& info) {
                             // GoogleTest allows no dash in a test name, so "p38-2ch" becomes
                             // "p382ch"; the names must stay unique after that. The screenshot's
                             // file name keeps the dash.
                             std::string name = info.param.name;
                             std::erase(name, '-');
                             return name;
                         });

} // namespace
