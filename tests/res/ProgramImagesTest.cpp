// The program's own pictures: every one the windows ask for exists at its size, button states
// look apart, and pictures on the colour key have no blended fringe that would show once the
// key is taken out.
#include <gtest/gtest.h>

#include <vector>

#include <QPixmap>

#include "res/ProgramImages.h"

using namespace res;

namespace {

bool isKey(QRgb pixel) { return (pixel & 0xFFFFFF) == 0xFF00FF; }

// A pixel close to magenta that is not the key: a blend of the key with a drawn edge.
bool isFringe(QRgb pixel)
{
    return !isKey(pixel) && qRed(pixel) > 180 && qBlue(pixel) > 180 && qGreen(pixel) < 110;
}

} // namespace

TEST(ProgramImagesTest, EveryPictureTheWindowsNameExistsAtItsSize)
{
    struct Case {
        unsigned id;
        int width, height;
    };
    // Bar buttons (normal, pressed, disabled), start-up choice, Back, sort marks.
    const Case bitmaps[] = {
        {158, 30, 26}, {159, 30, 26}, {231, 30, 26}, {232, 30, 26}, {208, 30, 26}, {209, 30, 26}, {125, 30, 26},
        {126, 30, 26}, {144, 72, 26}, {146, 72, 26}, {145, 72, 26}, {135, 72, 26}, {137, 72, 26}, {136, 72, 26},
        {163, 72, 26}, {165, 72, 26}, {164, 72, 26}, {214, 72, 26}, {216, 72, 26}, {215, 72, 26}, {141, 72, 26},
        {140, 72, 26}, {142, 72, 26}, {196, 79, 26}, {197, 79, 26}, {200, 79, 26}, {201, 79, 26}, {111, 90, 26},
        {112, 90, 26}, {115, 90, 26}, {116, 90, 26}, {225, 480, 318}, {190, 300, 44}, {191, 300, 44},
        {192, 300, 44}, {203, 300, 44}, {204, 300, 44}, {205, 300, 44}, {238, 300, 44}, {239, 300, 44},
        {240, 300, 44}, {118, 46, 15}, {119, 46, 15}, {402, 16, 16}, {447, 16, 16}, {448, 16, 16},
    };
    for (const Case& c : bitmaps) {
        const QImage image = programBitmap(c.id);
        ASSERT_FALSE(image.isNull()) << c.id;
        EXPECT_EQ(image.size(), QSize(c.width, c.height)) << c.id;
    }
    // The node image table's bitmaps, in its order.
    for (unsigned id : {194u, 157u, 206u, 139u, 223u, 168u, 233u, 162u, 182u, 143u, 236u, 219u, 217u, 218u,
                        220u, 193u, 131u, 127u, 129u, 133u, 134u, 166u, 212u, 138u, 106u, 123u, 104u, 105u,
                        120u, 124u, 121u, 181u, 224u, 237u, 169u, 179u, 228u, 153u, 109u, 167u, 156u, 180u})
        EXPECT_EQ(programBitmap(id).size(), QSize(16, 16)) << id;
    // The image lists' icons.
    for (unsigned id : {392u, 394u, 395u, 396u, 397u, 398u, 399u, 400u, 402u, 403u, 409u, 418u, 419u, 420u, 421u,
                        422u, 423u, 424u, 426u, 429u, 430u, 440u, 442u, 445u, 449u, 450u, 451u, 454u, 455u,
                        456u, 457u, 458u})
        EXPECT_EQ(programIcon(id).size(), QSize(16, 16)) << id;
    EXPECT_FALSE(programIcon(102).isNull());
    EXPECT_TRUE(programBitmap(1).isNull());
    EXPECT_TRUE(programIcon(158).isNull());
}

TEST(ProgramImagesTest, ButtonStatesLookApart)
{
    struct Case {
        unsigned normal, pressed, disabled;  // 0: the button has none
    };
    const Case cases[] = {{158, 159, 0}, {231, 232, 0}, {125, 126, 0}, {208, 209, 0}, {144, 146, 145}, {135, 137, 136},
                          {163, 165, 164}, {214, 216, 215}, {141, 140, 142}, {196, 197, 0}, {200, 201, 0},
                          {111, 0, 112}, {115, 0, 116}, {190, 192, 0}, {203, 205, 0}, {238, 240, 0}, {119, 118, 0}};
    for (const Case& c : cases) {
        const QImage normal = programBitmap(c.normal);
        if (c.pressed) {
            EXPECT_NE(normal, programBitmap(c.pressed)) << c.normal;
        }
        if (c.disabled) {
            EXPECT_NE(normal, programBitmap(c.disabled)) << c.normal;
        }
    }
    // Lock types look apart too.
    EXPECT_NE(programBitmap(125), programBitmap(208));
}

TEST(ProgramImagesTest, ABitmapAskedForAtAnotherSizeHasThatSize)
{
    struct Case {
        QSize size;
        bool drawn;
    };
    const Case cases[] = {{QSize(300, 44), true}, {QSize(190, 36), true}, {QSize(600, 88), true},
                          {QSize(0, 44), false}, {QSize(300, -1), false}};
    for (const Case& c : cases) {
        const QImage image = programBitmap(190, c.size);
        EXPECT_EQ(image.isNull(), !c.drawn) << c.size.width() << " x " << c.size.height();
        if (c.drawn) {
            EXPECT_EQ(image.size(), c.size);
        }
    }
    EXPECT_EQ(programBitmap(190, QSize(300, 44)), programBitmap(190)) << "the table's size draws the table's picture";
    EXPECT_TRUE(programBitmap(1, QSize(300, 44)).isNull());
}

TEST(ProgramImagesTest, PicturesOnTheColourKeyHaveNoBlendedFringe)
{
    for (const ProgramImage& entry : programImages()) {
        if (entry.kind == ProgramImage::Cursor || entry.width > 32)
            continue;
        const QImage image = entry.kind == ProgramImage::Icon ? programIcon(entry.id) : programBitmap(entry.id);
        if (!isKey(image.pixel(0, 0)))
            continue;  // a button surface
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                ASSERT_FALSE(isFringe(image.pixel(x, y))) << entry.id << " at " << x << ", " << y;
    }
}

TEST(ProgramImagesTest, CursorsAreTransparentWhereTheKeyWas)
{
    for (unsigned id : {267u, 299u, 287u, 343u}) {
        const QCursor cursor = programCursor(id);
        const QImage image = cursor.pixmap().toImage();
        ASSERT_FALSE(image.isNull()) << id;
        EXPECT_EQ(qAlpha(image.pixel(31, 0)), 0) << id;
    }
    EXPECT_EQ(programCursor(287).hotSpot(), QPoint(16, 16));
    EXPECT_EQ(programCursor(1).shape(), Qt::ArrowCursor);
}

// The desktop's icons are the program's own icon drawn at each size: the same picture the windows
// show at their size, and at every size a whole square, no part left transparent or cut off.
TEST(ProgramImagesTest, ApplicationIconAtEveryDesktopSizeIsTheWindowsIcon)
{
    EXPECT_EQ(applicationIcon(applicationIcon().width()), applicationIcon());
    for (int side : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const QImage icon = applicationIcon(side);
        ASSERT_EQ(icon.size(), QSize(side, side)) << side;
        for (const QPoint corner : {QPoint(0, 0), QPoint(side - 1, 0), QPoint(0, side - 1), QPoint(side - 1, side - 1)})
            EXPECT_EQ(qAlpha(icon.pixel(corner)), 255) << side << " at " << corner.x() << ", " << corner.y();
        // The glyph in the middle stands out from the surface around it.
        EXPECT_NE(icon.pixel(side / 2, side * 35 / 100), icon.pixel(1, 1)) << side;
    }
}
