// Drawing context probes: every check reads pixels where no glyph can land (texts of blanks in
// opaque mode show exactly the cell the text occupies), so results do not hang on glyph shapes.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "tests/ui/support/allocations/ThreadAllocations.h"
#include "ui/platform/Dc.h"
#include "ui/platform/SysColors.h"

using namespace ui;

namespace {

// Three clearly different colours, so that a pixel tells whether the paper, the pen or fill, or
// the background colour is what shows there.
constexpr COLORREF kPaper = RGB(255, 255, 255);
constexpr COLORREF kInk = RGB(200, 0, 0);
constexpr COLORREF kBack = RGB(0, 160, 0);

// Each drawing starts from this plain sheet, and a second fresh sheet serves as the picture of
// nothing drawn.
QImage paper(int width = 120, int height = 80)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(toQColor(kPaper));
    return image;
}

COLORREF at(const QImage& image, int x, int y) { return toColorref(image.pixelColor(x, y)); }

// True when exactly the pixels of the rectangle have the colour, checked along its border from
// inside and outside.
::testing::AssertionResult coversExactly(const QImage& image, const Rect& r, COLORREF colour)
{
    // The rectangle is half-open: for {10, 5, 30, 15} the inside columns probed are 10 and 29 and
    // the rows 5 and 14. Pixels further in are not looked at.
    for (int x = r.left; x < r.right; ++x)
        for (int y : {r.top, r.bottom - 1})
            if (at(image, x, y) != colour)
                return ::testing::AssertionFailure() << "inside pixel " << x << "," << y << " not painted";
    for (int y = r.top; y < r.bottom; ++y)
        for (int x : {r.left, r.right - 1})
            if (at(image, x, y) != colour)
                return ::testing::AssertionFailure() << "inside pixel " << x << "," << y << " not painted";
    // The outer ring runs from left - 1 to right inclusive, so it takes in the corners. Pixels off
    // the image are skipped, and those on it need only differ from the colour, so another colour
    // may lie around the rectangle.
    for (int x = r.left - 1; x <= r.right; ++x)
        for (int y : {r.top - 1, r.bottom})
            if (image.valid(x, y) && at(image, x, y) == colour)
                return ::testing::AssertionFailure() << "outside pixel " << x << "," << y << " painted";
    for (int y = r.top - 1; y <= r.bottom; ++y)
        for (int x : {r.left - 1, r.right})
            if (image.valid(x, y) && at(image, x, y) == colour)
                return ::testing::AssertionFailure() << "outside pixel " << x << "," << y << " painted";
    return ::testing::AssertionSuccess();
}

const GdiFont kArial8{heightFromPoints(8), 0, 400, false, false, "Arial"};
// Blanks leave no ink, so in opaque mode the whole cell has the background colour and its edges
// can be probed.
const QString kBlanks = QStringLiteral("    ");

} // namespace

TEST(DcTest, FilledRectanglesLeaveRightAndBottomEdgesOut)
{
    QImage image = paper();
    {
        // The inner block ends the context, and with it the painting, before the pixels are read.
        Dc dc(&image);
        dc.fillSolidRect({10, 5, 30, 15}, kInk);
    }
    EXPECT_TRUE(coversExactly(image, {10, 5, 30, 15}, kInk));
}

// The point (60, 40) stays fixed while the alignment moves the cell around it. Right puts the
// cell's right edge on x, centre shifts it left by half the width, bottom puts it above y, and
// baseline raises it by the ascent. Width and height come from the same font's metrics, so the
// numbers hold for whichever font is found.
TEST(DcTest, TextCellSitsOnItsReferencePointForEveryAlignment)
{
    QFont font = toQFont(kArial8);
    const QFontMetrics metrics(font);
    const int width = metrics.horizontalAdvance(kBlanks);
    const int height = metrics.height();
    const int ascent = metrics.ascent();
    // Guards the probes: a cell only a few pixels wide could not tell the three horizontal
    // alignments apart.
    ASSERT_GT(width, 4);

    const int x = 60, y = 40;
    struct Case {
        unsigned align;
        int left;
        int top;
    };
    const Case cases[] = {
        {TA_LEFT | TA_TOP, x, y},
        {TA_RIGHT | TA_TOP, x - width, y},
        {TA_CENTER | TA_TOP, x - width / 2, y},
        {TA_LEFT | TA_BOTTOM, x, y - height},
        {TA_RIGHT | TA_BOTTOM, x - width, y - height},
        {TA_CENTER | TA_BASELINE, x - width / 2, y - ascent},
        {TA_LEFT | TA_BASELINE, x, y - ascent},
    };
    for (const Case& c : cases) {
        QImage image = paper();
        {
            Dc dc(&image);
            dc.selectFont(kArial8);
            dc.setBkMode(OPAQUE);
            dc.setBkColor(kBack);
            dc.setTextAlign(c.align);
            dc.textOut(x, y, kBlanks);
        }
        EXPECT_TRUE(coversExactly(image, {c.left, c.top, c.left + width, c.top + height}, kBack))
            << "alignment " << c.align;
    }
}

TEST(DcTest, TransparentModeLeavesTheBackgroundAlone)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.setBkColor(kBack);
        dc.setBkMode(TRANSPARENT);
        dc.textOut(10, 10, kBlanks);
    }
    // The whole image is compared with an untouched sheet, so a single painted pixel would show.
    EXPECT_EQ(image, paper());
}

TEST(DcTest, ClippedTextAndOpaqueRectangleStayInsideTheRectangle)
{
    QImage image = paper();
    const Rect clip{20, 20, 40, 26};
    {
        Dc dc(&image);
        dc.selectFont(kArial8);
        dc.setBkMode(OPAQUE);
        dc.setBkColor(kBack);
        dc.extTextOut(5, 15, ETO_CLIPPED, clip, QStringLiteral("                    "));
    }
    // The blank cell starts above and left of the clip and reaches beyond it: only the overlap shows.
    EXPECT_TRUE(coversExactly(image, clip, kBack));

    QImage opaque = paper();
    {
        Dc dc(&opaque);
        dc.setBkColor(kBack);
        dc.setBkMode(TRANSPARENT);
        // Without text, and in transparent mode, the opaque flag alone must fill the rectangle
        // with the background colour.
        dc.extTextOut(0, 0, ETO_OPAQUE, clip, QString());
    }
    EXPECT_TRUE(coversExactly(opaque, clip, kBack));
}

TEST(DcTest, ClipRectanglesIntersectExcludeAndReportVisibility)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.intersectClipRect({10, 10, 50, 50});
        // Clips only narrow: {10, 10, 50, 50} met with {30, 0, 100, 40} leaves {30, 10, 50, 40}.
        // The first query overlaps that in its last columns and rows, the second ends at 29 just
        // left of it, and the third starts at 60, right of it.
        dc.intersectClipRect({30, 0, 100, 40});
        EXPECT_TRUE(dc.rectVisible({45, 35, 60, 60}));
        EXPECT_FALSE(dc.rectVisible({0, 0, 29, 80}));
        EXPECT_FALSE(dc.rectVisible({60, 0, 100, 80}));
        dc.fillSolidRect({0, 0, 120, 80}, kInk);

        // Passing no rectangle drops the clip, so what follows has the whole image except the part
        // taken out.
        dc.selectClipRect(std::nullopt);
        dc.excludeClipRect({70, 10, 80, 20});
        EXPECT_FALSE(dc.rectVisible({70, 10, 80, 20}));
        // One column more than the hole is enough to be visible, as column 80 lies outside it.
        EXPECT_TRUE(dc.rectVisible({70, 10, 81, 20}));
        dc.fillSolidRect({70, 10, 80, 20}, kBack);
    }
    EXPECT_TRUE(coversExactly(image, {30, 10, 50, 40}, kInk));
    // The first fill was clipped well left of this point and the second fell wholly into the hole,
    // so it is still paper.
    EXPECT_EQ(at(image, 75, 15), kPaper);
}

TEST(DcTest, RestoringASavedStateRestoresClipAndAttributes)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.setTextColor(kInk);
        const int level = dc.saveDc();
        dc.setTextColor(kBack);
        dc.intersectClipRect({0, 0, 5, 5});
        EXPECT_TRUE(dc.restoreDc(level));
        EXPECT_EQ(dc.textColor(), kInk);
        // Restoring used the level up, so a second restore to it fails.
        EXPECT_FALSE(dc.restoreDc(level));
        // This rectangle lies outside the small clip set after saving, so it appears only if the
        // old clip is back.
        dc.fillSolidRect({10, 10, 20, 20}, kInk);
    }
    EXPECT_TRUE(coversExactly(image, {10, 10, 20, 20}, kInk));
}

TEST(DcTest, ImagesAndFillsShowOnlyInsideTheClipAtAnyOrigin)
{
    // Fills and images cut themselves to a rectangular clip rather than clip the painter: each
    // case draws the same picture through the context and through a painter clipped to the
    // same pixels, and the two must agree everywhere.
    QImage opaqueSource(30, 20, QImage::Format_RGB32);
    QImage alphaSource(30, 20, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x) {
            // The factors keep the colours below 256 (8 * 29 = 232, 12 * 19 = 228) and make
            // neighbouring pixels differ, so an image shifted by one pixel would not match.
            opaqueSource.setPixelColor(x, y, QColor(8 * x, 12 * y, 90));
            // Alpha is either 0 or 255, so no blending takes place and no rounding can make the
            // two pictures differ.
            alphaSource.setPixelColor(x, y, QColor(200, 8 * x, 12 * y, (x + y) % 3 == 0 ? 0 : 255));
        }
    // Every clip below is given in logical units and again in device pixels, which add this
    // origin: {30, 20, 70, 45} becomes x 37, y 25 with width 40 and height 25.
    const QPoint origin(7, 5);
    const auto draw = [&](Dc& dc) {
        // Starts and ends beyond the image, so the fill has to be cut on both sides.
        dc.fillSolidRect({-20, 0, 150, 10}, kInk);
        dc.bitBlt(25, 15, 25, 18, opaqueSource, 4, 2);
        dc.drawImage(55, 30, alphaSource);
        dc.bitBlt(-6, 40, 30, 20, opaqueSource, 0, 0);
    };
    struct Case {
        const char* name;
        std::function<void(Dc&)> clip;
        QRegion onDevice;  // the same clip in device pixels
    };
    const std::vector<Case> cases{
        {"a rectangle", [](Dc& dc) { dc.intersectClipRect({30, 20, 70, 45}); }, QRegion(37, 25, 40, 25)},
        {"two rectangles met",
         [](Dc& dc) {
             dc.intersectClipRect({0, 0, 70, 45});
             // Met with the first rectangle this gives {30, 0, 70, 45}, so on the device the clip
             // starts at y 5 and is 45 high.
             dc.intersectClipRect({30, -5, 90, 60});
         },
         QRegion(37, 5, 40, 45)},
        {"a rectangle chosen at the left edge", [](Dc& dc) { dc.selectClipRect(Rect{-7, 38, 10, 60}); },
         QRegion(0, 43, 17, 22)},
        {"a rectangle taken out",
         [](Dc& dc) {
             dc.intersectClipRect({0, 0, 90, 60});
             dc.excludeClipRect({30, 20, 40, 30});
         },
         QRegion(7, 5, 90, 60).subtracted(QRegion(37, 25, 10, 10))},
        {"a rectangle after text clipped the painter",
         [](Dc& dc) {
             dc.intersectClipRect({0, 0, 90, 60});
             dc.selectFont(kArial8);
             dc.setBkMode(TRANSPARENT);
             // The text lies off the image and paints nothing; it is there to make the painter
             // take the clip, which the next, narrower rectangle then has to replace.
             dc.textOut(200, 200, QStringLiteral("x"));
             dc.intersectClipRect({30, 20, 70, 45});
         },
         QRegion(37, 25, 40, 25)},
        {"nothing", [](Dc&) {}, QRegion(0, 0, 120, 80)},
    };
    for (const Case& c : cases) {
        QImage image = paper();
        {
            Dc dc(&image);
            dc.setViewportOrg(origin.x(), origin.y());
            c.clip(dc);
            draw(dc);
        }
        QImage expected = paper();
        {
            QPainter painter(&expected);
            // Set before the translation, because Qt reads a clip region in the coordinates
            // current at that moment and these are device pixels.
            painter.setClipRegion(c.onDevice);
            painter.translate(origin);
            // QRect takes a width, so the span from -20 to 150 is 170 here.
            painter.fillRect(QRect(-20, 0, 170, 10), toQColor(kInk));
            painter.drawImage(QPoint(25, 15), opaqueSource, QRect(4, 2, 25, 18));
            painter.drawImage(QPoint(55, 30), alphaSource);
            painter.drawImage(QPoint(-6, 40), opaqueSource);
        }
        EXPECT_EQ(image, expected) << c.name;
    }
}

// The saved state has the origin at 0 and a 60 by 60 clip. Had the moved origin stayed, the fill
// would start at 20; had the later clip stayed, it would be cut to 10 by 10.
TEST(DcTest, RestoringASavedStateRestoresTheOriginAndTheClipOfThePainter)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.intersectClipRect({0, 0, 60, 60});
        const int level = dc.saveDc();
        dc.setViewportOrg(20, 20);
        dc.intersectClipRect({0, 0, 10, 10});
        // Text makes the painter clip: what it holds must follow the restore too.
        dc.textOut(0, 0, QStringLiteral(" "));
        EXPECT_TRUE(dc.restoreDc(level));
        dc.fillSolidRect({0, 0, 100, 100}, kInk);
    }
    EXPECT_TRUE(coversExactly(image, {0, 0, 60, 60}, kInk));
}

TEST(DcTest, AKeptPainterStartsEveryContextAfreshAndIsNotMadeAgain)
{
    // A window repainted every poll cycle paints through a painter it keeps: what one paint
    // left in it (an origin, a clip the painter took for text) must not reach the next, and
    // the painter is free again once a context ends.
    QPainter kept;
    QImage image = paper();
    {
        Dc dc(kept, &image);
        dc.setViewportOrg(20, 20);
        dc.intersectClipRect({0, 0, 10, 10});
        dc.textOut(0, 0, kBlanks);
        // With the origin at 20 and a 10 by 10 clip, this large fill shows as {20, 20, 30, 30}.
        dc.fillSolidRect({0, 0, 100, 100}, kInk);
    }
    EXPECT_FALSE(kept.isActive());
    EXPECT_TRUE(coversExactly(image, {20, 20, 30, 30}, kInk));
    {
        Dc dc(kept, &image);
        // A leftover origin would shift this fill to 25, and a leftover clip would cut it to the
        // small square, so either would fail the check below.
        dc.fillSolidRect({5, 5, 100, 60}, kBack);
    }
    EXPECT_TRUE(coversExactly(image, {5, 5, 100, 60}, kBack));

    // The painter is made once: a context of its own makes one every time.
    const auto allocations = [&](const std::function<void()>& paint) {
        // The count is per thread and is read before and after, so the difference is what the
        // paint itself allocated.
        const long before = uitest::threadAllocations();
        paint();
        return uitest::threadAllocations() - before;
    };
    // Both contexts do the same fill, so the difference lies in making the painter. The kept one
    // was already used twice above and has that cost behind it.
    const long throughKept = allocations([&] {
        Dc dc(kept, &image);
        dc.fillSolidRect({0, 0, 4, 4}, kInk);
    });
    const long ownPainter = allocations([&] {
        Dc dc(&image);
        dc.fillSolidRect({0, 0, 4, 4}, kInk);
    });
    EXPECT_LT(throughKept, ownPainter);
}

TEST(DcTest, WordBreakPutsEachWordThatDoesNotFitOnTheNextLine)
{
    QImage image = paper(200, 120);
    const QFontMetrics metrics(toQFont(kArial8));
    // No-break spaces do not count as places to break, so each run of six holds together like a
    // word and only the plain blanks between them offer a break.
    const QString word(6, QChar(0xA0));  // blank words: the cells show, no ink
    const int wordWidth = metrics.horizontalAdvance(word);
    const QString text = word + u' ' + word + u' ' + word;

    Dc dc(&image);
    dc.selectFont(kArial8);
    // Two words fit on a line, three do not.
    Rect measure{10, 10, 10 + 2 * wordWidth + metrics.horizontalAdvance(u' ') + 1, 10};
    // Measuring returns the height and writes it to the bottom of the rectangle: two words take
    // the first line and the third wraps, so two lines.
    const int height = dc.drawText(text, measure, DT_WORDBREAK | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(height, 2 * metrics.height());
    EXPECT_EQ(measure.bottom, 10 + 2 * metrics.height());

    Rect single{10, 10, 30, 10};
    // In single-line mode the given width of 20 is no limit; the rectangle grows to the full text.
    EXPECT_EQ(dc.drawText(text, single, DT_SINGLELINE | DT_CALCRECT), metrics.height());
    EXPECT_EQ(single.width(), metrics.horizontalAdvance(text));

    // The second line starts at the left edge: its cell shows just below the first.
    Rect box{10, 10, measure.right, 100};
    dc.setBkMode(OPAQUE);
    dc.setBkColor(kBack);
    dc.drawText(text, box, DT_WORDBREAK | DT_NOPREFIX);
    // The context is still alive here, so its painter is ended by hand before the image is read.
    dc.painter().end();
    EXPECT_EQ(at(image, 10, 10 + metrics.height()), kBack);
    EXPECT_EQ(at(image, 10 + wordWidth - 1, 10 + metrics.height() + 1), kBack);
    // The second line holds one word, so just past its end the paper shows.
    EXPECT_EQ(at(image, 10 + wordWidth + 2, 10 + metrics.height() + 1), kPaper);
}

// No background mode is set here, so the checks also rest on a new context starting out opaque.
// The cell is placed by its own size: right and bottom subtract it from the far edges, centring
// halves what is left over.
TEST(DcTest, SingleLineTextIsPlacedByTheFormatAndClippedToTheRectangle)
{
    const QFontMetrics metrics(toQFont(kArial8));
    const int width = metrics.horizontalAdvance(kBlanks);
    const int height = metrics.height();
    const Rect box{20, 10, 100, 60};
    struct Case {
        unsigned format;
        int left;
        int top;
    };
    const Case cases[] = {
        {DT_SINGLELINE, box.left, box.top},
        {DT_SINGLELINE | DT_RIGHT | DT_BOTTOM, box.right - width, box.bottom - height},
        {DT_SINGLELINE | DT_CENTER | DT_VCENTER, box.left + (box.width() - width) / 2,
         box.top + (box.height() - height) / 2},
    };
    for (const Case& c : cases) {
        QImage image = paper();
        {
            Dc dc(&image);
            dc.selectFont(kArial8);
            dc.setBkColor(kBack);
            // drawText takes a rectangle it may write to, so each case works on a copy.
            Rect r = box;
            dc.drawText(kBlanks, r, c.format);
        }
        EXPECT_TRUE(coversExactly(image, {c.left, c.top, c.left + width, c.top + height}, kBack))
            << "format " << c.format;
    }

    QImage clipped = paper();
    {
        Dc dc(&clipped);
        dc.selectFont(kArial8);
        dc.setBkColor(kBack);
        // Only two pixels wide, so the cell is cut at the right edge while its height stays that
        // of the text.
        Rect narrow{20, 10, 22, 60};
        dc.drawText(kBlanks, narrow, DT_SINGLELINE);
    }
    EXPECT_TRUE(coversExactly(clipped, {20, 10, 22, 10 + height}, kBack));
}

TEST(DcTest, LinesLeaveTheirEndPointOutAndDottedPensAlternate)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.selectPen(PS_SOLID, 1, kInk);
        dc.moveTo(10, 5);
        dc.lineTo(20, 5);
        // The end pixel is not painted but the position still moves there, so a following line
        // would start on it and leave no gap.
        EXPECT_EQ(dc.currentPosition(), QPoint(20, 5));

        dc.selectPen(PS_DOT, 1, kInk);
        dc.setBkMode(TRANSPARENT);
        dc.moveTo(10, 10);
        dc.lineTo(22, 10);

        dc.setBkMode(OPAQUE);
        dc.setBkColor(kBack);
        dc.moveTo(10, 15);
        dc.lineTo(22, 15);
    }
    EXPECT_TRUE(coversExactly(image, {10, 5, 20, 6}, kInk));
    // Three pixels on and three off over the 12 pixels from 10 to 21. The thirteenth entry is the
    // end point at 22, which stays paper in both modes; in opaque mode the gaps take the
    // background colour.
    const COLORREF transparentDots[] = {kInk, kInk, kInk, kPaper, kPaper, kPaper,
                                        kInk, kInk, kInk, kPaper, kPaper, kPaper, kPaper};
    const COLORREF opaqueDots[] = {kInk, kInk, kInk, kBack, kBack, kBack,
                                   kInk, kInk, kInk, kBack, kBack, kBack, kPaper};
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(at(image, 10 + i, 10), transparentDots[i]) << "pixel " << i;
        EXPECT_EQ(at(image, 10 + i, 15), opaqueDots[i]) << "pixel " << i;
    }
}

TEST(DcTest, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    QImage image = paper();
    {
        Dc dc(&image);
        dc.selectPen(PS_SOLID, 1, kInk);
        dc.selectBrush(kBack);
        dc.rectangle({10, 10, 20, 16});
        dc.selectNullBrush();
        // Without a brush the outline is still drawn and the inside keeps what was there.
        dc.rectangle({30, 10, 40, 16});
    }
    EXPECT_EQ(at(image, 10, 10), kInk);
    EXPECT_EQ(at(image, 19, 15), kInk);
    EXPECT_EQ(at(image, 20, 15), kPaper);
    EXPECT_EQ(at(image, 10, 16), kPaper);
    // The pen takes a one-pixel ring inside the rectangle, which leaves {11, 11, 19, 15} for the
    // brush; the last pixels of the outline are at 19 and 15.
    EXPECT_TRUE(coversExactly(image, {11, 11, 19, 15}, kBack));
    EXPECT_EQ(at(image, 35, 13), kPaper);
    EXPECT_EQ(at(image, 39, 15), kInk);
}

TEST(DcTest, SunkenAndRaisedEdgesUseTheClassicColours)
{
    const COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), dark = GetSysColor(COLOR_3DDKSHADOW),
                   light = GetSysColor(COLOR_3DLIGHT), white = GetSysColor(COLOR_BTNHIGHLIGHT),
                   face = GetSysColor(COLOR_BTNFACE);
    struct Case {
        unsigned edge;
        COLORREF outerTopLeft, innerTopLeft, innerBottomRight, outerBottomRight;
    };
    const Case cases[] = {
        {EDGE_SUNKEN, shadow, dark, light, white},
        {EDGE_RAISED, light, white, shadow, dark},
    };
    for (const Case& c : cases) {
        QImage image = paper();
        Rect r{10, 10, 30, 30};
        {
            Dc dc(&image);
            dc.drawEdge(r, c.edge, BF_RECT | BF_MIDDLE | BF_ADJUST);
        }
        // The edge is two pixels thick on each side, and BF_ADJUST shrinks the caller's rectangle
        // by it, from 10 to 12 and from 30 to 28.
        EXPECT_EQ(r, (Rect{12, 12, 28, 28}));
        EXPECT_EQ(at(image, 10, 20), c.outerTopLeft);
        EXPECT_EQ(at(image, 20, 10), c.outerTopLeft);
        // The probes walk across the middle row: 10 and 11 are the outer and inner left lines, 28
        // and 29 the inner and outer right ones, and 30 is already outside.
        EXPECT_EQ(at(image, 11, 20), c.innerTopLeft);
        EXPECT_EQ(at(image, 28, 20), c.innerBottomRight);
        EXPECT_EQ(at(image, 29, 20), c.outerBottomRight);
        EXPECT_EQ(at(image, 20, 29), c.outerBottomRight);
        EXPECT_EQ(at(image, 20, 20), face);
        EXPECT_EQ(at(image, 30, 20), kPaper);
    }
}

TEST(DcTest, ColourKeyedImagesLeaveKeyPixelsUnpainted)
{
    QImage source(4, 1, QImage::Format_RGB32);
    source.setPixelColor(0, 0, toQColor(kInk));
    source.setPixelColor(1, 0, toQColor(kColourKey));
    source.setPixelColor(2, 0, toQColor(kBack));
    source.setPixelColor(3, 0, toQColor(kColourKey));

    QImage image = paper();
    {
        Dc dc(&image);
        dc.transparentBlt(5, 5, 4, 1, source, 0, 0, kColourKey);
        // The same source by a plain copy one row lower, where the key colour is painted like any
        // other.
        dc.bitBlt(5, 6, 4, 1, source, 0, 0);
    }
    EXPECT_EQ(at(image, 5, 5), kInk);
    EXPECT_EQ(at(image, 6, 5), kPaper);
    EXPECT_EQ(at(image, 7, 5), kBack);
    EXPECT_EQ(at(image, 8, 5), kPaper);
    EXPECT_EQ(at(image, 6, 6), kColourKey);
}
