/*
 * Places a text inside its block, draws it into a transparent picture and copies that picture to
 * the target. The setters only store values; draw compares them with what the cached picture was
 * made from and redraws it when something differs. textRect serves both draw and drawnArea, so the
 * area reported and the area painted follow the same rule.
 */
#include "ui/toolkit/CTextIndicatorBlock.h"

#include <functional>

#include <QString>

#include "res/Strings.h"
#include "ui/platform/Dc.h"
#include "ui/toolkit/CFontPool.h"
#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

CTextIndicatorBlock::CTextIndicatorBlock(CIndicatorBlock* owner, bool extendToBlockEdge)
    : CIndicatorItem(owner), m_align(TA_CENTER), m_extendToBlockEdge(extendToBlockEdge)
{
    setFont(10, "Arial", 0.0, 400, false, false);
}

uint64_t CTextIndicatorBlock::appearance() const
{
    return foldAppearance(foldAppearance(CIndicatorItem::appearance(), std::hash<std::string>{}(m_text)), m_colour);
}

bool CTextIndicatorBlock::setText(const char* text)
{
    m_text = text ? text : "";
    return true;
}

bool CTextIndicatorBlock::setTextById(unsigned stringId)
{
    std::string text;
    // Loaded into a local, so a missing entry leaves the present text as it was.
    if (!res::loadString(stringId, text))
        return false;
    if (text.size() > 255)
        text.resize(255);
    m_text = std::move(text);
    return true;
}

bool CTextIndicatorBlock::setFont(int points, const char* face, double angle, int weight, bool italic,
                                  bool underline)
{
    const int font = getFontPool()->getFont(points, face ? face : "", angle, weight, italic, underline);
    // The id is stored only once the pool has a font for it, so a failed call keeps the font set
    // before. If none was ever set, m_font stays -1 and draw paints nothing.
    if (!getFontPool()->font(font))
        return false;
    m_font = font;
    return true;
}

Rect CTextIndicatorBlock::textRect(int x, int y) const
{
    // The item's rectangle is relative to its block. With a block from 100 to 300, an item from 10
    // to 50 and x = 0, the text runs from 110 to 151, or to 298 when extended to the block's edge.
    const Rect block = getOwner() ? getOwner()->getRect() : Rect{};
    const Rect& item = getRect();
    return {block.left + item.left + x, block.top + item.top + y,
            m_extendToBlockEdge ? block.right - 2 + x : block.left + item.right + 1 + x,
            block.top + item.bottom + 1 + y};
}

Rect CTextIndicatorBlock::drawnArea() const
{
    const Rect block = getOwner() ? getOwner()->getRect() : Rect{};
    // Passing the negated block origin cancels the one textRect adds, which leaves block
    // coordinates.
    return textRect(-block.left, -block.top);
}

void CTextIndicatorBlock::draw(Dc& target, int x, int y)
{
    const GdiFont* font = m_font < 0 ? nullptr : getFontPool()->font(m_font);
    if (isHidden() || !font || m_text.empty())
        return;
    const Rect rect = textRect(x, y);
    if (rect.isEmpty())
        return;
    // The text is laid out and drawn into a picture of its own only when it, its font, colour,
    // alignment or room changed: shaping text costs more than all the rest of a strip, and
    // strips repaint many times a second with the same labels.
    const Look look{m_font, m_colour, m_align, m_wordWrap, rect.width(), rect.height()};
    // Only the size is compared, so an item that moved reuses its picture.
    if (!(look == m_look) || m_pictureText != m_text || m_picture.isNull()) {
        m_look = look;
        m_pictureText = m_text;
        m_picture = QImage(rect.width(), rect.height(), QImage::Format_ARGB32_Premultiplied);
        m_picture.fill(Qt::transparent);
        Dc dc(&m_picture);
        drawText(dc, *font, rect.offset(-rect.left, -rect.top));
    }
    target.drawImage(rect.left, rect.top, m_picture);
}

void CTextIndicatorBlock::drawText(Dc& target, const GdiFont& font, const Rect& rect) const
{
    int referenceX = rect.left;
    // TA_CENTER (6) contains the bit of TA_RIGHT (2), so the whole mask must be tested first;
    // otherwise centred text would be placed as right-aligned.
    if ((m_align & TA_CENTER) == TA_CENTER)
        referenceX = rect.left + (rect.width() >> 1);
    else if (m_align & TA_RIGHT)
        referenceX = rect.right;
    const int referenceY = (m_align & TA_BASELINE) == TA_BOTTOM ? rect.bottom : rect.top;

    target.selectFont(font);
    target.setBkMode(TRANSPARENT);
    target.setTextAlign(m_align);
    target.setTextColor(m_colour);
    const QString text = QString::fromUtf8(m_text.data(), static_cast<qsizetype>(m_text.size()));
    if (m_wordWrap) {
        Rect area = rect;
        target.drawText(text, area, DT_WORDBREAK);
        return;
    }
    // The longest prefix that fits, so a long name is cut rather than spilling over.
    qsizetype length = text.size();
    // Measures with the font selected above, so selectFont must come first. When not even one
    // character fits, length ends at 0 and no text appears.
    while (length > 0 && target.getTextExtent(text.left(length)).width() > rect.width())
        --length;
    target.extTextOut(referenceX, referenceY, ETO_CLIPPED, rect, text.left(length));
}

} // namespace ui
