#pragma once
// The fonts of the skinned widgets, cached: every request with the same face (without regard
// to case), size, escapement, weight, italic and underline gets the same font id, so the number
// of fonts stays bounded by the number of distinct descriptions.
#include <map>
#include <string_view>

#include "ui/platform/GdiFont.h"

namespace ui {

class CFontPool {
public:
    // The id of the font (ids count from 0 in creation order); angle in degrees, negative ones
    // taken from 360.
    int getFont(int points, std::string_view face, double angle, int weight, bool italic, bool underline);
    // The font of an id; null when unknown.
    const GdiFont* font(int id) const;

    // Escapement in tenths of a degree for an angle in degrees.
    static int escapementOf(double angle);

private:
    struct Entry {
        int points = 0;
        GdiFont font;
    };
    std::map<int, Entry> m_fonts;
    int m_nextId = 0;
};

// The process-wide pool, created on first use.
CFontPool* getFontPool();

} // namespace ui
