#pragma once
// The look the configuration lists share: the skin's list colours and the image list of their
// rows (node pictures, status marks, membership ticks).
#include <memory>

#include "ui/platform/ImageList.h"

namespace ui {
class CCustomListCtrl;
}

// Colours 1007-1010 (grid, background, alternate rows, text) and 1013-1016 (header frame, text,
// fill, outline) of the loaded skin; the list loses its border.
void applyListSkinColours(ui::CCustomListCtrl& list);
// The 28 row images of the device and channel lists, in their fixed order.
std::shared_ptr<const ui::ImageList> makeNodeImageList();
