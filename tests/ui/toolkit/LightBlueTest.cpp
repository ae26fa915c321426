// The generated LightBlue skin: accepted as it is built, and its pictures keep the rules the
// widgets rely on.
#include <gtest/gtest.h>

#include <string>

#include <QImage>

#include "tests/ui/support/BuildFolders.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/SkinKeys.h"

namespace ui {
namespace {

class LightBlue : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        pool = new CBitmapPool;
        pool->setSkinsFolder(uitest::kSkinsFolder);
        accepted = pool->loadSkin("LightBlue");
    }
    static void TearDownTestSuite() { delete pool; }

    static QImage bitmap(int id, Rect* rect = nullptr) { return pool->getBitmap(id, rect); }

    static CBitmapPool* pool;
    static bool accepted;
};
CBitmapPool* LightBlue::pool = nullptr;
bool LightBlue::accepted = false;

TEST_F(LightBlue, IsAccepted) { EXPECT_TRUE(accepted); }

TEST_F(LightBlue, GivesEveryColourAndBothLabelFonts)
{
    ASSERT_TRUE(accepted);
    for (const SkinKey& key : colourKeys())
        EXPECT_NE(pool->getColor(key.id), 0u) << key.key;  // none left black by accident
    for (int id : {1, 2}) {
        SkinFontInfo font;
        ASSERT_TRUE(pool->getFontInfo(id, font));
        EXPECT_EQ(font.face, "Arial");
        EXPECT_GT(font.size, 0);
    }
}

// Strips are drawn with their items copied opaque: no face of theirs may hold the colour key,
// and every item lies inside the strip.
TEST_F(LightBlue, StripItemsAreOpaqueAndInsideTheirStrip)
{
    ASSERT_TRUE(accepted);
    const struct {
        int background, expandedBackground;
        int first, last;
    } strips[] = {{3509, 3512, 3514, 3554}, {3007, 3009, 3011, 3047}};
    for (const auto& strip : strips) {
        Rect area, expanded;
        ASSERT_FALSE(bitmap(strip.background, &area).isNull());
        ASSERT_FALSE(bitmap(strip.expandedBackground, &expanded).isNull());
        EXPECT_EQ(area.width(), expanded.width());
        for (int id = strip.first; id <= strip.last; ++id) {
            Rect rect;
            const QImage face = bitmap(id, &rect);
            if (face.isNull())
                continue;
            EXPECT_TRUE(rect.left >= 0 && rect.top >= 0 && rect.right <= expanded.right &&
                        rect.bottom <= expanded.bottom)
                << id;
            for (int y = 0; y < face.height(); ++y)
                for (int x = 0; x < face.width(); ++x)
                    ASSERT_NE(face.pixel(x, y) & 0xFFFFFFu, 0xFF00FFu) << id << " at " << x << "," << y;
        }
    }
}

TEST_F(LightBlue, FacesOfOneItemShareTheirRectangle)
{
    ASSERT_TRUE(accepted);
    // (off or unlit face, the item's other faces) as the strips and pages switch between them.
    const std::vector<std::vector<int>> items = {
        {3521, 3522, 3523, 3524}, {3543, 3544, 3545, 3546}, {3525, 3526}, {3016, 3017, 3018},
        {3025, 3026, 3024}, {3038, 3039}, {3040, 3041}, {2523, 2524, 2525, 2526}, {2517, 2518, 2519, 2520},
        {5003, 5004}, {5017, 5018, 5019}, {5111, 5112, 5113, 5114, 5115}, {5219, 5220, 5221, 5222},
    };
    for (const auto& item : items) {
        Rect first;
        ASSERT_FALSE(bitmap(item.front(), &first).isNull()) << item.front();
        for (int id : item) {
            Rect rect;
            EXPECT_FALSE(bitmap(id, &rect).isNull()) << id;
            EXPECT_EQ(rect, first) << id;
        }
    }
}

TEST_F(LightBlue, LitAndUnlitFacesDiffer)
{
    ASSERT_TRUE(accepted);
    const std::pair<int, int> pairs[] = {{3525, 3526}, {3521, 3523}, {3022, 3023}, {2508, 2509}, {5003, 5004}};
    for (const auto& [unlit, lit] : pairs)
        EXPECT_NE(bitmap(unlit), bitmap(lit)) << unlit << " / " << lit;
}

} // namespace
} // namespace ui
