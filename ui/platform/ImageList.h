#pragma once
// A list of equally sized small pictures drawn by index, as the lists and the tree show their
// row images: pixels of the colour key RGB(255, 0, 255) stay transparent.
#include <vector>

#include <QImage>
#include <QSize>

namespace ui {

class Dc;

class ImageList {
public:
    explicit ImageList(QSize imageSize = {16, 16}) : m_size(imageSize) {}

    // Adds a picture (scaled to the list's size when it differs); returns its index, or -1 for
    // a null picture.
    int add(const QImage& image);
    // Adds one of the program's icons or bitmaps by resource id; -1 when there is none.
    int addIcon(unsigned iconId);
    int addBitmap(unsigned bitmapId);

    int count() const { return static_cast<int>(m_images.size()); }
    QSize imageSize() const { return m_size; }
    // The picture with the key made transparent; a null image for an index out of range.
    const QImage& image(int index) const;

    // Draws a picture with its top left corner at (x, y); an index out of range draws nothing
    // and answers false (a row asking for an image past the end of its list).
    bool draw(Dc& dc, int index, int x, int y) const;

private:
    QSize m_size;
    std::vector<QImage> m_images;
};

} // namespace ui
