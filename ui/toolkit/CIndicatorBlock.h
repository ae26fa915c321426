#pragma once
// A rectangle of skinned items drawn, hit-tested and given mouse and key input as one: a meter
// strip of a channel or a group, the text strip beside a meter view, a panel of a detail page.
// It owns its items by id, draws a skin background behind them (a second one while an item has
// the focus) and shows tool tips for them.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include <QPointer>
#include <QPoint>

#include "ui/platform/Rect.h"

namespace ui {

class CIndicatorItem;
class Dc;
class ToolTips;

class CIndicatorBlock {
public:
    // drawItemsOpaque: every item is copied opaque, whatever its own transparent flag (strips,
    // whose unlit faces are painted into the background).
    explicit CIndicatorBlock(bool drawItemsOpaque);
    CIndicatorBlock(const CIndicatorBlock&) = delete;
    CIndicatorBlock& operator=(const CIndicatorBlock&) = delete;
    virtual ~CIndicatorBlock();

    // (x, y) is the offset of the window's coordinate space on the target.
    virtual void draw(Dc& target, int x, int y);
    // What the next draw would show of the block itself, folded into a number: the background
    // and the place (the items answer for their own look).
    uint64_t frameAppearance() const;
    // Calls visit with every item, in ascending id order.
    template <typename Visit>
    void forEachItem(Visit visit) const
    {
        for (const auto& entry : m_items)
            visit(static_cast<const CIndicatorItem&>(*entry.second));
    }
    size_t itemCount() const { return m_items.size(); }
    // Counts the items stored: while it stays, the block holds the same items in the same order.
    uint64_t itemsStored() const { return m_itemsStored; }
    // True when the block then has a width and height of at least one pixel.
    virtual bool setBackground(int normal, int focused);
    // The block takes the rectangle of its backgrounds (the focused one wins), every item the
    // rectangle of its faces.
    virtual void layout();
    // An item was clicked or changed.
    virtual void onItemEvent(CIndicatorItem* item) = 0;

    // Points in window coordinates; true when an item handled the event. Items are asked in
    // ascending id order, the first that handles it ends the dispatch.
    virtual bool onLButtonDown(unsigned flags, QPoint point);
    virtual bool onLButtonUp(unsigned flags, QPoint point);
    virtual bool onLButtonDblClk(unsigned flags, QPoint point);
    virtual bool onRButtonDown(unsigned flags, QPoint point);
    virtual bool onRButtonUp(unsigned flags, QPoint point);
    virtual bool onMouseMove(unsigned flags, QPoint point);
    // Only items holding the focus are asked.
    virtual bool onKeyDown(unsigned key, unsigned repeat, unsigned flags);
    virtual bool onKeyUp(unsigned key, unsigned repeat, unsigned flags);

    // Sets the tip of the item's tool; false before createToolTip.
    virtual bool addToolTip(const std::string& text, int itemId);

    virtual void setRect(const Rect& rect);
    const Rect& getRect() const { return m_rect; }
    void setWidth(int width) { m_rect.right = m_rect.left + width; }
    int getWidth() const { return m_rect.width(); }
    void setHeight(int height) { m_rect.bottom = m_rect.top + height; }
    int getHeight() const { return m_rect.height(); }
    void moveTo(QPoint origin);
    QPoint getOrigin() const { return {m_rect.left, m_rect.top}; }

    // -1 outside the block, else the first item (ascending id) containing the point, 0 for none.
    // Both edges of the block and of items count as inside.
    virtual int hitTest(QPoint point) const;
    // Whether any of the block, shifted by (x, y), lies in the target's clip.
    virtual bool isVisibleIn(const Dc& target, int x, int y) const;
    bool containsPoint(QPoint point) const { return m_rect.containsWithEdges(point); }
    void killItemFocus();
    // Kept as the item that took it rather than asked of every item: every draw asks.
    bool anyItemFocused() const { return m_focusedItem != nullptr; }
    bool setInputDisabled(bool disabled)
    {
        m_inputDisabled = disabled;
        return true;
    }
    bool isInputDisabled() const { return m_inputDisabled; }

    // Registers the block's tools in the window's tool-tip table (one table serves every block
    // of a window; each block's tools keep apart by their own range of tool ids). False when
    // there is no table.
    bool createToolTip(ToolTips* tips);

    // Stores the item under the id, deleting an item stored there before; the block owns it
    // from now on. With a tool-tip table a tool with empty text is added over the item; the
    // result is false without one (the item is stored all the same).
    bool addItem(int id, CIndicatorItem* item);
    CIndicatorItem* getItem(int id) const;
    // Clears the focused flag of every item, without any other effect.
    void clearFocusFlags();
    // Only an item of the block tells this, when it took the focus.
    void noteFocusedItem(const CIndicatorItem* item) { m_focusedItem = item; }
    // The hold time of every LED of the block; false when any refused it.
    bool setLedHoldTime(float seconds);
    bool drawsItemsOpaque() const { return m_drawItemsOpaque; }

private:
    // The mouse dispatch, the point made relative to the block.
    template <typename Handler>
    bool dispatchMouse(QPoint point, Handler handler);
    template <typename Handler>
    bool dispatchKey(Handler handler);
    unsigned toolId(int itemId) const;
    void placeTool(int itemId, const CIndicatorItem& item);
    void placeTools();

    QPointer<ToolTips> m_toolTips;
    unsigned m_toolBase;  // this block's range of tool ids in the shared table
    std::map<int, std::unique_ptr<CIndicatorItem>> m_items;
    uint64_t m_itemsStored = 0;
    const CIndicatorItem* m_focusedItem = nullptr;  // the one item holding the focus, if any
    Rect m_rect;
    int m_background = -1;
    int m_focusedBackground = -1;
    bool m_drawItemsOpaque;
    bool m_inputDisabled = false;
};

} // namespace ui
