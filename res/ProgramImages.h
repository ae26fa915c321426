#pragma once
// The program's own pictures (not the skin's): bar button bitmaps, the start-up dialog's
// background and buttons, the device view's Back button, the list header's sort marks, the
// small node pictures of the lists and the tree, the icons of the image lists, and the drag and
// splitter cursors. None is a stored file: each is drawn from the table in ProgramImages.cpp
// when first asked for, in one flat look (light surfaces, one accent colour, clear pressed and
// disabled states). Pixels of the colour key RGB(255, 0, 255) are transparent, as the image
// lists and masked drawing expect.
#include <span>

#include <QCursor>
#include <QImage>

class QPainter;

namespace res {

struct ProgramImage {
    enum Kind : unsigned char { Bitmap, Icon, Cursor };
    unsigned id;
    Kind kind;
    int width, height;
};

// Every picture of the table, bitmaps first, then icons, then cursors, each by ascending id.
std::span<const ProgramImage> programImages();

// The picture of a resource id (in 32-bit RGB with the colour key where it is transparent);
// a null image when the table has none.
QImage programBitmap(unsigned id);
// The bitmap drawn anew at another size, for a window that shows it larger or smaller than the
// table's size: scaling the table's picture would blur or drop its thin lines and the strokes of
// its text. Each size drawn is kept, so it suits places of a few fixed sizes.
QImage programBitmap(unsigned id, QSize size);
QImage programIcon(unsigned id);
// The cursor of a resource id; the arrow when the table has none.
QCursor programCursor(unsigned id);
// The picture in 32-bit ARGB with the colour key's pixels fully transparent, as a window, a
// label or an image list shows it.
QImage withKeyTransparent(const QImage& picture);
// The program's own icon, ready to show: its windows' icon, the About box's picture and the
// desktop entry's.
QImage applicationIcon();
// The program's icon drawn afresh at a side of that many pixels, for the desktop's icon sizes.
QImage applicationIcon(int side);
// Paints the program's icon into a square of that side at the painter's origin, on any paint
// device (a vector picture of it among them).
void paintApplicationIcon(QPainter& painter, int side);

} // namespace res
