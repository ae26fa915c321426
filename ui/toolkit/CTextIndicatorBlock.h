#pragma once
// A text field of a block: one line cut to the longest prefix that fits its rectangle, or
// word-wrapped, placed by a reference point as its alignment says. The font comes from the
// font pool.
#include <string>

#include <QImage>

#include "ui/toolkit/CIndicatorItem.h"

namespace ui {

struct GdiFont;

class CTextIndicatorBlock : public CIndicatorItem {
public:
    // extendToBlockEdge: the text may run to two pixels short of the block's right edge.
    CTextIndicatorBlock(CIndicatorBlock* owner, bool extendToBlockEdge);

    void draw(Dc& target, int x, int y) override;

    bool setText(const char* text);
    // The string-table entry (at most 255 characters); false when there is none.
    bool setTextById(unsigned stringId);
    const std::string& getText() const { return m_text; }
    uint64_t appearance() const override;
    // The text's room reaches a pixel beyond the rectangle, or to the block's edge.
    Rect drawnArea() const override;
    // False when the pool gives no font.
    bool setFont(int points, const char* face, double angle, int weight, bool italic, bool underline);
    void setTextAlign(unsigned flags) { m_align = flags; }
    void setWordWrap(bool wrap) { m_wordWrap = wrap; }
    void setTextColor(COLORREF colour) { m_colour = colour; }

    // The rectangle the text is drawn in, for the offset (x, y) of the block's space.
    Rect textRect(int x, int y) const;

private:
    std::string m_text;
    unsigned m_align;
    COLORREF m_colour = 0;
    int m_font = -1;  // font pool id
    bool m_wordWrap = false;
    bool m_extendToBlockEdge;
    // What the cached picture of the text shows.
    // What the picture was drawn with besides the text (kept apart so that a paint compares the
    // text without copying it).
    struct Look {
        int font = -1;
        COLORREF colour = 0;
        unsigned align = 0;
        bool wordWrap = false;
        int width = 0;
        int height = 0;
        bool operator==(const Look&) const = default;
    };
    // Draws the text into the rectangle of the target.
    void drawText(Dc& target, const GdiFont& font, const Rect& rect) const;

    Look m_look;
    std::string m_pictureText;
    QImage m_picture;  // the text drawn on a transparent ground
};

} // namespace ui
