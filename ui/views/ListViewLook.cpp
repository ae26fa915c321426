/*
 * Gives a list the colours of the skin, read from the bitmap pool, and builds the shared set of
 * row pictures.
 */
#include "ui/views/ListViewLook.h"

#include <QFrame>

#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CCustomListCtrl.h"

void applyListSkinColours(ui::CCustomListCtrl& list)
{
    // The pool must exist before this is called, as the pointer is used unchecked.
    const ui::CBitmapPool& pool = *ui::getBitmapPool();
    list.setGridLineColor(static_cast<long>(pool.getColor(1007)), false);
    list.setBkColor(pool.getColor(1008));
    list.setAlternateRowColor(true, static_cast<long>(pool.getColor(1009)));
    list.setTextColor(pool.getColor(1010));
    list.setHeaderColors(pool.getColor(1014), pool.getColor(1015), pool.getColor(1016),
                         static_cast<long>(pool.getColor(1013)), 4);
    list.setFrameShape(QFrame::NoFrame);
}

std::shared_ptr<const ui::ImageList> makeNodeImageList()
{
    // Icons are added in this order, so the repeats hold places: 0 to 6 show icon 402 and 423
    // comes at 7.
    static constexpr unsigned kIcons[] = {402, 402, 402, 402, 402, 402, 402, 423, 422, 424, 426, 430, 451, 400,
                                          399, 398, 396, 456, 397, 458, 457, 445, 429, 419, 420, 418, 395, 450};
    auto images = std::make_shared<ui::ImageList>();
    for (unsigned icon : kIcons)
        images->addIcon(icon);
    return images;
}
