/*
 * Passes drawing, input, layout and tool tips of one rectangle on to its items, held in a map
 * ordered by id. Mouse points come in window coordinates and are made relative to the block before
 * items see them. Focus is kept twice, as a flag in the item and as m_focusedItem here; the item's
 * setFocus updates both through clearFocusFlags and noteFocusedItem. The tool-tip table belongs to
 * someone else, and its QPointer turns null when the table is destroyed, so each use tests it
 * first.
 */
#include "ui/toolkit/CIndicatorBlock.h"

#include <atomic>

#include <QImage>

#include "ui/platform/Dc.h"
#include "ui/platform/ToolTips.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorItem.h"
#include "ui/toolkit/CLedIndicatorBlock.h"

namespace ui {
namespace {
// Every block of a window shares the window's tool-tip table; a block's tools are its item ids
// above a base of its own, so that item 3 of one strip never replaces item 3 of the next.
constexpr unsigned kToolsPerBlock = 0x10000;
// The first block gets 0x10000 and the next 0x20000, so their items 3 become tools 0x10003 and
// 0x20003. Item ids must stay within 0 to 0xFFFF to keep to their block's range. The atomic step
// gives blocks built on different threads different bases.
std::atomic<unsigned> g_nextToolBase{kToolsPerBlock};
// The item's rectangle in window coordinates, both of its edges inside.
QRect toolArea(const Rect& block, const Rect& item)
{
    // An item from 10 to 20 has width 10 but covers 11 pixels with both edges, and QRect counts
    // pixels, hence the added 1.
    return QRect(block.left + item.left, block.top + item.top, item.width() + 1, item.height() + 1);
}
} // namespace

CIndicatorBlock::CIndicatorBlock(bool drawItemsOpaque)
    : m_toolBase(g_nextToolBase.fetch_add(kToolsPerBlock)), m_drawItemsOpaque(drawItemsOpaque)
{
}

CIndicatorBlock::~CIndicatorBlock()
{
    // The table serves other blocks too and may outlive this one, so the tools are taken out one
    // by one.
    if (m_toolTips)
        for (const auto& entry : m_items)
            m_toolTips->removeTool(toolId(entry.first));
}

void CIndicatorBlock::draw(Dc& target, int x, int y)
{
    // A focused background of -1 keeps the normal one even while an item has the focus.
    const int background = m_focusedBackground >= 0 && anyItemFocused() ? m_focusedBackground : m_background;
    if (background >= 0) {
        const QImage bitmap = getBitmapPool()->getBitmap(background, nullptr);
        if (!bitmap.isNull())
            target.bitBlt(x + m_rect.left, y + m_rect.top, m_rect.width(), m_rect.height(), bitmap, 0, 0);
    }
    // Items go over the background in ascending id order, so where two overlap the higher id ends
    // on top.
    for (auto& entry : m_items)
        entry.second->draw(target, x, y);
}

uint64_t CIndicatorBlock::frameAppearance() const
{
    // Must stay the same choice as in draw, or a changed background would go unnoticed.
    const int background = m_focusedBackground >= 0 && anyItemFocused() ? m_focusedBackground : m_background;
    const uint64_t folded = foldAppearance(0, static_cast<uint32_t>(background));
    // Each coordinate passes through uint32_t before packing: a top of -1 then fills only the low
    // half, where sign extension would overwrite left.
    return foldAppearance(foldAppearance(folded, (uint64_t(uint32_t(m_rect.left)) << 32) | uint32_t(m_rect.top)),
                          (uint64_t(uint32_t(m_rect.right)) << 32) | uint32_t(m_rect.bottom));
}

bool CIndicatorBlock::setBackground(int normal, int focused)
{
    m_background = normal;
    m_focusedBackground = focused;
    layout();
    return m_rect.width() >= 1 && m_rect.height() >= 1;
}

void CIndicatorBlock::layout()
{
    // The focused id comes last so that its rectangle wins; if neither has a placement, the block
    // keeps its old rectangle.
    for (int id : {m_background, m_focusedBackground})
        if (const std::optional<Rect> placement = getBitmapPool()->getPlacement(id))
            setRect(*placement);
    // Items take their rectangles from their faces again: a new skin may have moved them.
    for (auto& entry : m_items)
        entry.second->reapplyFaces();
    // setRect may have placed the tools already, but with the items' old rectangles.
    placeTools();
}

template <typename Handler>
bool CIndicatorBlock::dispatchMouse(QPoint point, Handler handler)
{
    if (m_inputDisabled)
        return false;
    // With the block at (100, 50), window point (110, 55) becomes (10, 5), the space the items'
    // rectangles are in.
    const QPoint inBlock = point - getOrigin();
    for (auto& entry : m_items)
        if (handler(*entry.second, inBlock))
            return true;
    return false;
}

template <typename Handler>
bool CIndicatorBlock::dispatchKey(Handler handler)
{
    if (m_inputDisabled)
        return false;
    for (auto& entry : m_items)
        if (entry.second->hasFocus() && handler(*entry.second))
            return true;
    return false;
}

bool CIndicatorBlock::onLButtonDown(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onLButtonDown(flags, at); });
}

bool CIndicatorBlock::onLButtonUp(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onLButtonUp(flags, at); });
}

bool CIndicatorBlock::onLButtonDblClk(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onLButtonDblClk(flags, at); });
}

bool CIndicatorBlock::onRButtonDown(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onRButtonDown(flags, at); });
}

bool CIndicatorBlock::onRButtonUp(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onRButtonUp(flags, at); });
}

bool CIndicatorBlock::onMouseMove(unsigned flags, QPoint point)
{
    return dispatchMouse(point, [flags](CIndicatorItem& item, QPoint at) { return item.onMouseMove(flags, at); });
}

bool CIndicatorBlock::onKeyDown(unsigned key, unsigned repeat, unsigned flags)
{
    return dispatchKey([=](CIndicatorItem& item) { return item.onKeyDown(key, repeat, flags); });
}

bool CIndicatorBlock::onKeyUp(unsigned key, unsigned repeat, unsigned flags)
{
    return dispatchKey([=](CIndicatorItem& item) { return item.onKeyUp(key, repeat, flags); });
}

unsigned CIndicatorBlock::toolId(int itemId) const { return m_toolBase + static_cast<unsigned>(itemId); }

bool CIndicatorBlock::addToolTip(const std::string& text, int itemId)
{
    return m_toolTips && m_toolTips->updateTipText(toolId(itemId), text);
}

void CIndicatorBlock::placeTool(int itemId, const CIndicatorItem& item)
{
    if (m_toolTips)
        m_toolTips->setToolRect(toolId(itemId), toolArea(m_rect, item.getRect()));
}

void CIndicatorBlock::placeTools()
{
    for (const auto& entry : m_items)
        placeTool(entry.first, *entry.second);
}

void CIndicatorBlock::setRect(const Rect& rect)
{
    m_rect = rect;
    placeTools();
}

void CIndicatorBlock::moveTo(QPoint origin)
{
    setRect(m_rect.offset(origin.x() - m_rect.left, origin.y() - m_rect.top));
}

// An item stored under id 0 gives the same answer as an empty spot inside the block, so only ids
// from 1 up can be told apart from it.
int CIndicatorBlock::hitTest(QPoint point) const
{
    if (!containsPoint(point))
        return -1;
    const QPoint inBlock = point - getOrigin();
    for (const auto& entry : m_items)
        if (entry.second->containsPoint(inBlock))
            return entry.first;
    return 0;
}

bool CIndicatorBlock::isVisibleIn(const Dc& target, int x, int y) const
{
    return target.rectVisible(m_rect.offset(x, y));
}

// Goes through the virtual setFocus, unlike clearFocusFlags, so that overriding items take part in
// losing the focus.
void CIndicatorBlock::killItemFocus()
{
    for (auto& entry : m_items)
        entry.second->setFocus(false);
}

// Covers the items stored so far; later ones get their tool in addItem. Tips stay empty until
// addToolTip gives them text, and a null table leaves an earlier one in place.
bool CIndicatorBlock::createToolTip(ToolTips* tips)
{
    if (!tips)
        return false;
    m_toolTips = tips;
    for (const auto& entry : m_items)
        m_toolTips->addTool(toolId(entry.first), toolArea(m_rect, entry.second->getRect()), std::string());
    return true;
}

bool CIndicatorBlock::addItem(int id, CIndicatorItem* item)
{
    // Ownership starts here, so the item must not be owned elsewhere or already be stored in this
    // block.
    std::unique_ptr<CIndicatorItem> owned(item);
    if (!owned)
        return false;
    owned->assignId(id);
    std::unique_ptr<CIndicatorItem>& slot = m_items[id];
    // Checked before the old item is deleted; otherwise m_focusedItem would dangle and
    // anyItemFocused would stay true.
    if (slot && slot.get() == m_focusedItem)
        m_focusedItem = nullptr;
    slot = std::move(owned);  // an item stored under the id before is deleted
    // Counts replacements as well, which leave itemCount unchanged.
    ++m_itemsStored;
    if (!m_toolTips)
        return false;
    m_toolTips->addTool(toolId(id), toolArea(m_rect, item->getRect()), std::string());
    return true;
}

CIndicatorItem* CIndicatorBlock::getItem(int id) const
{
    const auto it = m_items.find(id);
    return it == m_items.end() ? nullptr : it->second.get();
}

void CIndicatorBlock::clearFocusFlags()
{
    // Clears the flags directly: setFocus calls this method, so calling setFocus here would
    // recurse without end.
    for (auto& entry : m_items)
        entry.second->clearFocusFlag();
    m_focusedItem = nullptr;
}

bool CIndicatorBlock::setLedHoldTime(float seconds)
{
    bool allTook = true;
    // The call stands left of && so that every LED gets the time even after one refused. Other
    // kinds of item are skipped, and a block without LEDs answers true.
    for (auto& entry : m_items)
        if (auto* led = dynamic_cast<CLedIndicatorBlock*>(entry.second.get()))
            allTook = led->setHoldTime(seconds) && allTook;
    return allTook;
}

} // namespace ui
