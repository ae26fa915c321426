/*
 * Keeps one font for each distinct description and hands out its id; getFont searches the pool
 * before it adds an entry, and as entries are never removed, ids and the pointers from font() stay
 * valid as long as the pool.
 */
#include "ui/toolkit/CFontPool.h"

#include <cmath>
#include <string>

#include "ui/toolkit/NoCase.h"

namespace ui {

int CFontPool::escapementOf(double angle)
{
    // Rounds to the nearest tenth: -90 becomes 270 and then 2700, and 12.34 becomes 123. One turn
    // is added at most, so angles are expected from -360 up.
    return static_cast<int>(std::floor((angle < 0 ? angle + 360 : angle) * 10 + 0.5));
}

int CFontPool::getFont(int points, std::string_view face, double angle, int weight, bool italic, bool underline)
{
    const int escapement = escapementOf(angle);
    for (const auto& [id, entry] : m_fonts) {
        const GdiFont& font = entry.font;
        if (equalsNoCase(font.face, face) && entry.points == points && font.escapement == escapement &&
            font.weight == weight && font.italic == italic && font.underline == underline)
            return id;
    }
    Entry entry;
    entry.points = points;
    entry.font = GdiFont{heightFromPoints(points), escapement, weight, italic, underline, std::string(face)};
    const int id = m_nextId++;
    m_fonts.emplace(id, std::move(entry));
    return id;
}

const GdiFont* CFontPool::font(int id) const
{
    const auto it = m_fonts.find(id);
    return it == m_fonts.end() ? nullptr : &it->second.font;
}

CFontPool* getFontPool()
{
    static CFontPool pool;
    return &pool;
}

} // namespace ui
