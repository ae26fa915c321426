#pragma once
// What the indicator tests share: the generated LightBlue skin in the program's bitmap pool, a
// pane block that records what its items tell it, and pixel helpers for drawn images.
#include <vector>

#include <QImage>

#include "platform/Clock.h"
#include "tests/ui/support/LightBlueSkin.h"
#include "ui/platform/Colorref.h"
#include "ui/platform/Rect.h"
#include "ui/toolkit/IIndicatorPaneBlock.h"

namespace ui::test {

// Channel-strip faces of LightBlue that the tests build their blocks from.
namespace lightblue {
inline constexpr int kStrip = 3509, kStripSelected = 3511, kFocusedIcon = 3517, kLabel = 3520;
inline constexpr int kMuteUp = 3543, kMuteLit = 3544, kMuteDisabled = 3546;
inline constexpr int kSoloUp = 3521, kSoloLit = 3522, kSoloDisabled = 3524;
inline constexpr int kOkLed = 3525, kOkLedLit = 3526, kClipLed = 3537, kClipLedLit = 3538, kBar = 3539;
inline constexpr int kStepperText = 4030, kStepperUp = 4031, kStepperUpSel = 4032, kStepperUpDis = 4033,
                     kStepperDown = 4034, kStepperDownSel = 4035, kStepperDownDis = 4036;
inline constexpr int kPeakClipColour = 1001, kPeakHighColour = 1002, kPaneColour = 1000;
} // namespace lightblue

// A pane block that records the items that told it of a click or change and lets the meters
// it was given fall on advanceMeters.
class RecordingBlock : public IIndicatorPaneBlock {
public:
    explicit RecordingBlock(bool drawItemsOpaque = true) : IIndicatorPaneBlock(drawItemsOpaque) {}
    void onItemEvent(CIndicatorItem* item) override { events.push_back(item); }
    void advanceMeters(float seconds) override { advanced.push_back(seconds); }

    std::vector<CIndicatorItem*> events;
    std::vector<float> advanced;
};

// A test clock installed as the program's clock for the life of the object.
struct InstalledTestClock {
    explicit InstalledTestClock(uint32_t start = 1000) : clock(start), scope(clock) {}
    platform::TestClock clock;
    platform::ScopedClock scope;
};

// An image of the size filled with one colour, to draw on.
QImage filledImage(int width, int height, COLORREF colour);
COLORREF pixelAt(const QImage& image, int x, int y);
// Whether any pixel of the image has the colour.
bool holdsColour(const QImage& image, COLORREF colour);

} // namespace ui::test
