/*
 * Pictures are scaled and keyed once as they are added, so drawing only looks one up by index and
 * paints it.
 */
#include "ui/platform/ImageList.h"

#include <QPainter>

#include "res/ProgramImages.h"
#include "ui/platform/Dc.h"

namespace ui {

int ImageList::add(const QImage& image)
{
    if (image.isNull())
        return -1;
    // Scaling runs before keying and without smoothing: blended edge pixels would no longer equal
    // the key colour.
    const QImage sized = image.size() == m_size ? image : image.scaled(m_size, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    m_images.push_back(res::withKeyTransparent(sized));
    return count() - 1;
}

int ImageList::addIcon(unsigned iconId) { return add(res::programIcon(iconId)); }

int ImageList::addBitmap(unsigned bitmapId) { return add(res::programBitmap(bitmapId)); }

const QImage& ImageList::image(int index) const
{
    // The result is a reference, so the null picture must outlive the call.
    static const QImage none;
    return index >= 0 && index < count() ? m_images[static_cast<std::size_t>(index)] : none;
}

bool ImageList::draw(Dc& dc, int index, int x, int y) const
{
    const QImage& picture = image(index);
    if (picture.isNull())
        return false;
    dc.drawImage(x, y, picture);
    return true;
}

} // namespace ui
