#pragma once
// One skinned widget inside an indicator block: a picture from the skin that can be lit or
// unlit, enabled or disabled, focused and hidden, and that reacts to the mouse and key events
// its block routes to it. Pictures are named by skin id; the skin element's rectangle also
// fixes where the item sits inside its block (coordinates relative to the block's origin).
//
// Items are plain state: the user-interface thread draws and feeds input, and a poll thread may
// change their state only under the lock of whoever owns the block (the block pane's lock for
// strips), never touching a widget.
#include <cstdint>
#include <string>

#include <QPoint>

#include "ui/platform/Colorref.h"
#include "ui/platform/Rect.h"

class QImage;

namespace ui {

class CIndicatorBlock;
class Dc;

// Seconds between two stamps of the millisecond tick, right across the wrap of the counter.
double elapsedSeconds(uint32_t from, uint32_t to);

// Copies the width x height part of source at (sourceX, sourceY) to (x, y), leaving out the
// pixels of the key colour.
void drawTransparentBitmap(Dc& target, int x, int y, int width, int height, const QImage& source, int sourceX,
                           int sourceY, COLORREF key);

// Folds a value into an appearance number (see CIndicatorItem::appearance).
constexpr uint64_t foldAppearance(uint64_t appearance, uint64_t value)
{
    return (appearance ^ value) * 0x100000001b3ull + (appearance >> 31);
}

// Virtual key of the space bar, the one key that presses a button.
inline constexpr unsigned VK_SPACE = 32;

class CIndicatorItem {
public:
    explicit CIndicatorItem(CIndicatorBlock* owner);
    CIndicatorItem(const CIndicatorItem&) = delete;
    CIndicatorItem& operator=(const CIndicatorItem&) = delete;
    virtual ~CIndicatorItem() = default;

    // (x, y) is the offset of the block's coordinate space on the target.
    virtual void draw(Dc& target, int x, int y);
    // What the next paint would show, folded into a number: while it stays the same, a repaint
    // would show the same pixels. Reads the clock, never the widget.
    virtual uint64_t appearance() const;
    // Whether the item changes its look as time passes by itself (a meter falling).
    virtual bool isMoving() const { return false; }
    // The pixels a draw may touch, in the block's coordinates: the item's rectangle.
    virtual Rect drawnArea() const { return m_rect; }

    // Store the flag; true when the face now current exists.
    virtual bool setOn(bool on);
    virtual bool setDisabled(bool disabled);
    // Takes the focus from every other item of the block first: at most one item holds it.
    virtual void setFocus(bool focused);
    virtual void setHidden(bool hidden);

    // Mouse points are in block coordinates; true when handled.
    virtual bool onLButtonDown(unsigned flags, QPoint point);
    virtual bool onLButtonUp(unsigned flags, QPoint point);
    virtual bool onLButtonDblClk(unsigned flags, QPoint point);
    virtual bool onRButtonDown(unsigned flags, QPoint point);
    virtual bool onRButtonUp(unsigned flags, QPoint point);
    virtual bool onMouseMove(unsigned flags, QPoint point);
    virtual bool onKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual bool onKeyUp(unsigned key, unsigned repeat, unsigned flags);

    // Sets the text of the block's tool tip for this item; false when the block shows none.
    virtual bool setToolTip(const std::string& text);
    virtual void setTransparent(bool transparent);
    // The faces off, on, disabled-off, disabled-on (-1: none). Each face that exists in the
    // skin with a well-formed rectangle moves the item there; the last one wins.
    virtual void setFaces(int off, int on, int disabledOff, int disabledOn);
    virtual int getCurrentFace() const;
    // Takes the rectangle from the faces again (after the block's layout or a new skin).
    virtual void reapplyFaces();

    void setRect(const Rect& rect) { m_rect = rect; }
    const Rect& getRect() const { return m_rect; }
    void setWidth(int width) { m_rect.right = m_rect.left + width; }
    int getWidth() const { return m_rect.width(); }
    void setHeight(int height) { m_rect.bottom = m_rect.top + height; }
    int getHeight() const { return m_rect.height(); }
    void moveTo(QPoint origin) { m_rect = m_rect.offset(origin.x() - m_rect.left, origin.y() - m_rect.top); }
    QPoint getOrigin() const { return {m_rect.left, m_rect.top}; }

    bool isOn() const { return m_on; }
    bool isDisabled() const { return m_disabled; }
    bool hasFocus() const { return m_focused; }
    bool isHidden() const { return m_hidden; }
    bool isTransparent() const { return m_transparent; }
    // Both edges inclusive.
    bool containsPoint(QPoint point) const { return m_rect.containsWithEdges(point); }
    bool canTakeFocus() const { return m_canTakeFocus; }

    int getId() const { return m_id; }
    CIndicatorBlock* getOwner() const { return m_owner; }

    // Only the block sets these: the id when it stores the item, and the focus flag when another
    // item takes the focus.
    void assignId(int id) { m_id = id; }
    void clearFocusFlag() { m_focused = false; }

protected:
    // The face of a state: off 0, on 1, disabled-off 2, disabled-on 3.
    int faceOf(bool on, bool disabled) const { return m_faces[2 * (disabled ? 1 : 0) + (on ? 1 : 0)]; }
    // Draws the picture of the face at the item's place, opaque or keyed as the item and its
    // block ask.
    void drawFace(Dc& target, int x, int y, int face) const;
    // Tells the owner block that the item was clicked or changed.
    void notifyOwner();

    bool m_on = false;
    bool m_canTakeFocus = false;

private:
    CIndicatorBlock* m_owner;
    COLORREF m_colourKey = kColourKey;
    int m_id = -1;
    bool m_disabled = false;
    bool m_focused = false;
    bool m_hidden = false;
    bool m_transparent = false;
    int m_faces[4] = {-1, -1, -1, -1};
    Rect m_rect;
};

} // namespace ui
