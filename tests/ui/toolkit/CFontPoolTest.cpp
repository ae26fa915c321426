// The font pool: one font per distinct description, escapements in tenths of a degree.
#include <gtest/gtest.h>

#include "ui/toolkit/CFontPool.h"

namespace ui {
namespace {

// Each call from the second to the seventh changes one argument of the first. A new case keeps
// that pattern, so that a failure names the argument that was wrongly ignored.
TEST(FontPool, SharesFontsOfEqualDescriptions)
{
    CFontPool pool;
    const int arial = pool.getFont(7, "Arial", 0, 700, false, false);
    EXPECT_EQ(pool.getFont(7, "ARIAL", 0, 700, false, false), arial);
    EXPECT_NE(pool.getFont(8, "Arial", 0, 700, false, false), arial);
    EXPECT_NE(pool.getFont(7, "Arial", 0, 400, false, false), arial);
    EXPECT_NE(pool.getFont(7, "Arial", 0, 700, true, false), arial);
    EXPECT_NE(pool.getFont(7, "Arial", 0, 700, false, true), arial);
    EXPECT_NE(pool.getFont(7, "Tahoma", 0, 700, false, false), arial);
    // Angles are compared after rounding to tenths: 360.04 is less than half a tenth above 360, so
    // both describe one font.
    EXPECT_EQ(pool.getFont(7, "Arial", 360, 700, false, false), pool.getFont(7, "Arial", 360.04, 700, false, false));

    const GdiFont* font = pool.font(arial);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->face, "Arial");
    EXPECT_EQ(font->height, heightFromPoints(7));
    EXPECT_EQ(font->weight, 700);
    EXPECT_EQ(pool.font(999), nullptr);
}

TEST(FontPool, EscapementFromTheAngle)
{
    // A negative angle has a full turn added before it is rounded: -90 becomes 270 and gives 2700,
    // while -0.01 becomes 359.99 and rounds up to 3600, which is not wrapped back to 0.
    const std::pair<double, int> cases[] = {{0, 0}, {90, 900}, {-90, 2700}, {45.04, 450}, {45.06, 451}, {-0.01, 3600}};
    for (const auto& [angle, escapement] : cases)
        EXPECT_EQ(CFontPool::escapementOf(angle), escapement) << angle;
    CFontPool pool;
    const int id = pool.getFont(8, "Tahoma", -90, 400, false, false);
    EXPECT_EQ(pool.font(id)->escapement, 2700);
    EXPECT_EQ(id, pool.getFont(8, "Tahoma", 270, 400, false, false));
}

} // namespace
} // namespace ui
