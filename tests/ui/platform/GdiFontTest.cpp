// Fonts resolve through the project's fontconfig file to the same families everywhere.
#include <gtest/gtest.h>

#include <QFontInfo>
#include <QFontMetrics>

#include "ui/platform/GdiFont.h"

using namespace ui;

TEST(GdiFontTest, FacesOfTheProgramMapToTheProjectFamilies)
{
    struct Case {
        const char* face;
        const char* family;
        bool bold;
    };
    const Case cases[] = {
        {"Arial", "Liberation Sans", false},
        {"Arial Bold", "Liberation Sans", true},
        {"Tahoma", "DejaVu Sans", false},
        {"Verdana", "DejaVu Sans", false},
        {"MS Sans Serif", "Liberation Sans", false},
        {"Courier New", "Liberation Mono", false},
        {"No Such Face", "Liberation Sans", false},
    };
    for (const Case& c : cases) {
        // QFontInfo describes the font actually matched, while QFont would merely repeat the face
        // asked for. The weight stays at 400 throughout, so "Arial Bold" must get its boldness
        // from the face name.
        const QFontInfo info(toQFont({heightFromPoints(8), 0, 400, false, false, c.face}));
        EXPECT_EQ(info.family().toStdString(), c.family) << c.face;
        EXPECT_EQ(info.bold(), c.bold) << c.face;
    }
}

TEST(GdiFontTest, NegativeHeightsAreCharacterHeightsAndPositiveOnesCellHeights)
{
    // The results fit 96 dots to the inch and 72 points: 8 x 96 / 72 = 10.67 gives 11, 10 gives
    // 13.33 and so 13, 7 gives 9.33 and so 9.
    EXPECT_EQ(heightFromPoints(8), -11);
    EXPECT_EQ(heightFromPoints(10), -13);
    EXPECT_EQ(heightFromPoints(7), -9);

    EXPECT_EQ(toQFont({-11, 0, 400, false, false, "Arial"}).pixelSize(), 11);
    for (int cell : {13, 15}) {
        const QFontMetrics metrics(toQFont({cell, 0, 400, false, false, "Tahoma"}));
        // One pixel either way is allowed, because a whole pixel size need not give exactly the
        // cell height asked for.
        EXPECT_NEAR(metrics.height(), cell, 1) << cell;
    }
}
