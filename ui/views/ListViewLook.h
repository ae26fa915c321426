#pragma once
// The look the configuration lists share: the skin's list colours.
namespace ui {
class CCustomListCtrl;
}

// Colours 1007-1010 (grid, background, alternate rows, text) and 1013-1016 (header frame, text,
// fill, outline) of the loaded skin; the list loses its border.
void applyListSkinColours(ui::CCustomListCtrl& list);