// The skinned button: which bitmap each state draws, with the disabled ones falling back to
// their enabled counterparts, and sizing to the largest bitmap.
#include <gtest/gtest.h>

#include "ui/toolkit/CCustomButton.h"

namespace {

// Adding this base to a resource number selects one of the program's own bitmaps, so these tests
// need no skin loaded.
constexpr int kProgram = 0x8000;
constexpr int kBack = kProgram + 119;         // 46 x 15
constexpr int kBackPressed = kProgram + 118;  // 46 x 15
constexpr int kFullScreen = kProgram + 158;   // 30 x 26

} // namespace

TEST(CustomButtonTest, EachStateDrawsItsBitmap)
{
    struct Case {
        const char* name;
        int pressedId;
        bool enabled, down;
        int shown;
    };
    // Being pressed counts before being disabled, and -1 stands for no pressed bitmap, in which
    // case the normal one is drawn.
    const std::vector<Case> cases{
        {"normal", kBackPressed, true, false, kBack},
        {"pressed", kBackPressed, true, true, kBackPressed},
        {"no pressed bitmap: the normal one", -1, true, true, kBack},
        {"disabled: the normal one", kBackPressed, false, false, kBack},
        {"disabled and pressed: the pressed one", kBackPressed, false, true, kBackPressed},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Parent and button are made anew for each case, so no enabled or pressed state carries
        // over from the one before.
        QWidget parent;
        ui::CCustomButton button(&parent);
        ASSERT_TRUE(button.create({0, 0, 10, 10}, 245, kBack, c.pressedId));
        button.enable(c.enabled);
        button.setDown(c.down);
        EXPECT_EQ(button.currentBitmapId(), c.shown);
    }
}

TEST(CustomButtonTest, SizesToTheLargestBitmapOrKeepsItsSizeWithoutAny)
{
    QWidget parent;
    ui::CCustomButton button(&parent);
    button.create({0, 0, 10, 10}, 245, kBack, kFullScreen);
    button.sizeToBitmaps();
    // Each dimension takes its own maximum: 46 is the width of the normal bitmap and 26 the height
    // of the pressed one.
    EXPECT_EQ(button.size(), QSize(46, 26));

    ui::CCustomButton missing(&parent);
    // Neither id leads to a bitmap, so there is nothing to measure and the size given to create
    // stays.
    missing.create({0, 0, 10, 10}, 246, kProgram + 9999, -1);
    missing.sizeToBitmaps();
    EXPECT_EQ(missing.size(), QSize(10, 10));
}
