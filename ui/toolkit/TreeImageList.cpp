/*
 * Turns the sparse node keys into dense indexes by a linear search of a fixed table, and indexes
 * into bitmap ids. Key 102 stands in the fourth row, so its index is 3 and its bitmap 139.
 */
#include "ui/toolkit/TreeImageList.h"

#include <array>
#include <cstddef>

namespace ui {

namespace {

struct TreeImage {
    int key;
    unsigned bitmapId;
};

// A row's position is its index, so inserting a row shifts the index of every later one.
constexpr std::array<TreeImage, 42> kTreeImages{{
    {0, 194},
    {100, 157}, {101, 206}, {102, 139},
    {200, 223}, {201, 168}, {202, 233}, {203, 162}, {204, 182}, {205, 143},
    {206, 236}, {207, 219}, {208, 217}, {209, 218}, {210, 220}, {211, 193},
    {300, 131}, {301, 127}, {302, 129}, {303, 133}, {304, 134},
    {400, 166}, {401, 212}, {402, 138}, {403, 106}, {404, 123}, {405, 104}, {406, 105}, {407, 120}, {408, 124},
    {500, 121}, {501, 181}, {502, 224},
    {1000, 237}, {1001, 169}, {1002, 179}, {1003, 228}, {1004, 153}, {1005, 109}, {1006, 167}, {1007, 156},
    {1008, 180},
}};

} // namespace

int getTreeImageCount() { return static_cast<int>(kTreeImages.size()); }

int getTreeImageIndex(int key)
{
    for (int index = 0; index < getTreeImageCount(); ++index) {
        if (kTreeImages[static_cast<size_t>(index)].key == key)
            return index;
    }
    // An unknown key shares index 0 with key 0 and so gets bitmap 194.
    return 0;
}

unsigned getTreeImageBitmapId(int index)
{
    return index >= 0 && index < getTreeImageCount() ? kTreeImages[static_cast<size_t>(index)].bitmapId : 0;
}

} // namespace ui
