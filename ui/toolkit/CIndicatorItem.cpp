/*
 * Gives a block's item its default state, drawing and input behaviour. The on and disabled flags
 * select one of four faces, and draw paints that face from the bitmap pool at the item's place
 * within its block. Setters only store state and never repaint; a change shows at the next draw,
 * and appearance tells whether that draw would differ. Focus, tool tips and notifications go
 * through the owner, which may be null.
 */
#include "ui/toolkit/CIndicatorItem.h"

#include <QImage>

#include "ui/platform/Dc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorBlock.h"

namespace ui {

double elapsedSeconds(uint32_t from, uint32_t to)
{
    // Unsigned subtraction carries across the wrap: from 0xFFFFFFF0 to 0x10 gives 0x20, 32 ms or
    // 0.032 s.
    return static_cast<double>(static_cast<uint32_t>(to - from)) * 0.001;
}

void drawTransparentBitmap(Dc& target, int x, int y, int width, int height, const QImage& source, int sourceX,
                           int sourceY, COLORREF key)
{
    target.transparentBlt(x, y, width, height, source, sourceX, sourceY, key);
}

CIndicatorItem::CIndicatorItem(CIndicatorBlock* owner) : m_owner(owner) {}

void CIndicatorItem::draw(Dc& target, int x, int y)
{
    drawFace(target, x, y, getCurrentFace());
}

void CIndicatorItem::drawFace(Dc& target, int x, int y, int face) const
{
    if (m_hidden || face == -1)
        return;
    const QImage bitmap = getBitmapPool()->getBitmap(face, nullptr);
    if (bitmap.isNull())
        return;
    const Rect block = m_owner ? m_owner->getRect() : Rect{};
    // Three offsets add up: x of -20, item left 5 and block left 100 draw at 85.
    const int left = x + m_rect.left + block.left;
    const int top = y + m_rect.top + block.top;
    if ((m_owner && m_owner->drawsItemsOpaque()) || !m_transparent)
        target.bitBlt(left, top, m_rect.width(), m_rect.height(), bitmap, 0, 0);
    else
        drawTransparentBitmap(target, left, top, m_rect.width(), m_rect.height(), bitmap, 0, 0, m_colourKey);
}

// On and disabled count only through the face they select, so two states sharing a face fold
// alike. An item whose look depends on more must override this.
uint64_t CIndicatorItem::appearance() const
{
    uint64_t folded = foldAppearance(0, static_cast<uint32_t>(getCurrentFace()));
    folded = foldAppearance(folded, (m_hidden ? 1u : 0u) | (m_focused ? 2u : 0u));
    folded = foldAppearance(folded, (uint64_t(uint32_t(m_rect.left)) << 32) | uint32_t(m_rect.top));
    return foldAppearance(folded, (uint64_t(uint32_t(m_rect.right)) << 32) | uint32_t(m_rect.bottom));
}

bool CIndicatorItem::setOn(bool on)
{
    m_on = on;
    // Tests only whether the state has a face id; the skin is not asked for its picture.
    return getCurrentFace() != -1;
}

bool CIndicatorItem::setDisabled(bool disabled)
{
    m_disabled = disabled;
    return getCurrentFace() != -1;
}

void CIndicatorItem::setFocus(bool focused)
{
    // Must come first: clearing afterwards would wipe this item's own flag and the block's note of
    // it. It also runs for focused false, so that call leaves the whole block without focus.
    if (m_owner)
        m_owner->clearFocusFlags();
    m_focused = focused;
    if (m_owner && focused)
        m_owner->noteFocusedItem(this);
}

void CIndicatorItem::setHidden(bool hidden) { m_hidden = hidden; }

// These defaults decline the event, so the block goes on to ask its next item.
bool CIndicatorItem::onLButtonDown(unsigned, QPoint) { return false; }
bool CIndicatorItem::onLButtonUp(unsigned, QPoint) { return false; }
bool CIndicatorItem::onLButtonDblClk(unsigned, QPoint) { return false; }
bool CIndicatorItem::onRButtonDown(unsigned, QPoint) { return false; }
bool CIndicatorItem::onRButtonUp(unsigned, QPoint) { return false; }
bool CIndicatorItem::onMouseMove(unsigned, QPoint) { return false; }
bool CIndicatorItem::onKeyDown(unsigned, unsigned, unsigned) { return false; }
bool CIndicatorItem::onKeyUp(unsigned, unsigned, unsigned) { return false; }

bool CIndicatorItem::setToolTip(const std::string& text)
{
    // The id picks the tool, so the block must have stored the item before a tip can be set.
    return m_owner && m_owner->addToolTip(text, m_id);
}

void CIndicatorItem::setTransparent(bool transparent) { m_transparent = transparent; }

void CIndicatorItem::setFaces(int off, int on, int disabledOff, int disabledOn)
{
    m_faces[0] = off;
    m_faces[1] = on;
    m_faces[2] = disabledOff;
    m_faces[3] = disabledOn;
    // Faces without a placement are passed over; if none has one, the item stays where it was.
    for (int face : m_faces)
        if (const std::optional<Rect> placement = getBitmapPool()->getPlacement(face))
            setRect(*placement);
}

void CIndicatorItem::reapplyFaces()
{
    // Runs the virtual setFaces with the stored ids, so overrides see a new skin too.
    setFaces(m_faces[0], m_faces[1], m_faces[2], m_faces[3]);
}

int CIndicatorItem::getCurrentFace() const { return faceOf(m_on, m_disabled); }

void CIndicatorItem::notifyOwner()
{
    if (m_owner)
        m_owner->onItemEvent(this);
}

} // namespace ui
