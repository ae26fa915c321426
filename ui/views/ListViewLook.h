#pragma once
// The look of the configuration lists: the skin's list colours they share, and the image list of
// the channel list's rows (node pictures, status marks, membership ticks).
#include <memory>

#include "ui/platform/ImageList.h"

namespace ui {
class CCustomListCtrl;
}

// Colours 1007-1010 (grid, background, alternate rows, text) and 1013-1016 (header frame, text,
// fill, outline) of the loaded skin; the list loses its border.
void applyListSkinColours(ui::CCustomListCtrl& list);
// The 28 row images of the channel list, in their fixed order.
std::shared_ptr<const ui::ImageList> makeNodeImageList();
