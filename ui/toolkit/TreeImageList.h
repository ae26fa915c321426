#pragma once
// The small node pictures that the configuration tree shows, by image key (the kind of node),
// and the program bitmap behind each.
namespace ui {

int getTreeImageCount();
// The index of a key in the table; 0 for a key the table does not hold.
int getTreeImageIndex(int key);
// The bitmap resource id of an index; 0 outside the table.
unsigned getTreeImageBitmapId(int index);

} // namespace ui
