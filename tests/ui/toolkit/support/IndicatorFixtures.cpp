/*
 * Makes images of one solid colour and reads pixels back as COLORREF, so that tests can compare
 * what was drawn by exact colour.
 */
#include "tests/ui/toolkit/support/IndicatorFixtures.h"


namespace ui::test {

QImage filledImage(int width, int height, COLORREF colour)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(toQColor(colour));
    return image;
}

COLORREF pixelAt(const QImage& image, int x, int y) { return toColorref(QColor(image.pixel(x, y))); }

// One matching pixel is enough; an empty image gives false.
bool holdsColour(const QImage& image, COLORREF colour)
{
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (pixelAt(image, x, y) == colour)
                return true;
    return false;
}

} // namespace ui::test
