#pragma once
// A font as the drawing code asks for it: a face name, a height in pixels in the two senses
// the code uses (negative: the character height; positive: the whole cell), weight, italic,
// underline and an escapement in tenths of a degree.
#include <string>

#include <QFont>

namespace ui {

struct GdiFont {
    int height = 0;        // < 0: character height, > 0: cell height, 0: the default size
    int escapement = 0;    // tenths of a degree, counter-clockwise
    int weight = 400;      // 100 (thin) to 900 (black); 0 means normal
    bool italic = false;
    bool underline = false;
    std::string face;      // "Arial", "Tahoma", ... mapped by the project's fontconfig file

    bool operator==(const GdiFont&) const = default;
};

// The character height of a size in points on the program's fixed 96 dots per inch, negative
// as the drawing code passes it.
int heightFromPoints(int points);

// The Qt font for a request. A face named "<family> Bold" selects the bold face of the family
// whatever weight was asked for, as the font mapper does for such full face names.
QFont toQFont(const GdiFont& font);

} // namespace ui
