#include "ui/views/CAmpChView.h"

#include <new>

#include "document/TarnixDoc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/views/CAmpChTextView.h"
#include "ui/views/IGroupAllView.h"

namespace ui {

namespace {
constexpr int kStripBackground = 3509;  // "ChRightBackgrnd": the strips' height
constexpr unsigned kAddressBit10 = 1u << 10;
}

CAmpChView::CAmpChView(CDocumentBase* document, QWidget* parent) : CMeterPane(document, parent) {}

template <typename Action>
void CAmpChView::forEachStrip(Action action)
{
    const auto guard = lock();
    for (auto& entry : blocks())
        action(static_cast<CChIndicatorBlock&>(*entry.second));
}

int CAmpChView::scrollHeight() const
{
    Rect rect;
    getBitmapPool()->getBitmap(kStripBackground, &rect);
    return rect.height();
}

bool CAmpChView::selectGroup(const tagPROP_ADDR_BF& group)
{
    if (!isChannelGroupAddr(group))
        return false;
    if (group != m_group) {
        m_group = group;
        removeAllBlocks();
        rebuild();
    }
    return true;
}

void CAmpChView::setMemberRange(int first, int end)
{
    m_first = first;
    m_end = end;
}

void CAmpChView::rebuild()
{
    if (m_header)
        m_header->resetExpandButtons();
    CTarnixDoc* document = getTarnixDoc();
    if (!document || m_group.raw == 0)
        return;
    CVorUzuFacade& facade = document->getFacade();
    CSTLVector<tagPROP_ADDR_BF> members;
    facade.getGroupMembers(members, m_group);
    // A bridged pair shows as one strip.
    CSTLVector<tagPROP_ADDR_BF> shown;
    for (int32_t i = 0; i < members.size(); ++i) {
        int bridged = 0;
        if (!(members[i].raw & kAddressBit10) && facade.getProperty(makePA(members[i], I_BRIDGE), bridged) &&
            bridged != 0)
            continue;
        shown.push_back(members[i]);
    }
    {
        const auto guard = lock();
        for (int32_t index = std::max(0, m_first); index < m_end && index < shown.size(); ++index) {
            std::unique_ptr<CChIndicatorBlock> strip;
            try {
                strip = std::make_unique<CChIndicatorBlock>(shown[index], facade, facade.network());
            } catch (const std::bad_alloc&) {
            }
            if (!strip || !strip->createItems(this)) {
                reportOutOfMemory();
                break;
            }
            strip->createToolTip(toolTips());
            blocks()[shown[index]] = std::move(strip);
        }
    }
    applyHideFlags();
    updateScrollSizes();
}

void CAmpChView::applyHideFlags()
{
    bool hideSolo = false;
    bool hideMute = false;
    if (m_header) {
        hideSolo = m_header->isHideSoloOn();
        hideMute = m_header->isHideMuteOn();
    } else if (CTarnixDoc* document = getTarnixDoc()) {
        hideSolo = hideMute = document->isOperationsLocked();
    }
    setHideSolo(hideSolo, false);
    setHideMute(hideMute, false);
}

void CAmpChView::setHideSolo(bool hide, bool repaint)
{
    forEachStrip([hide](CChIndicatorBlock& strip) { strip.enableSoloButton(hide); });
    if (repaint)
        update();
}

void CAmpChView::setHideMute(bool hide, bool repaint)
{
    forEachStrip([hide](CChIndicatorBlock& strip) { strip.enableMuteButton(hide); });
    if (repaint)
        update();
}

void CAmpChView::expandAll(bool expanded)
{
    forEachStrip([expanded](CChIndicatorBlock& strip) { strip.setExpanded(expanded, false); });
    updateScrollSizes();
}

void CAmpChView::expandFaultWarning(bool expanded)
{
    forEachStrip([expanded](CChIndicatorBlock& strip) {
        if (strip.hasFault() || strip.hasWarning())
            strip.setExpanded(expanded, false);
    });
    updateScrollSizes();
}

void CAmpChView::updateScrollSizes()
{
    QSize extent;
    {
        const auto guard = lock();
        std::vector<IIndicatorPaneBlock*> strips;
        for (auto& entry : blocks())
            strips.push_back(entry.second.get());
        extent = layOut(strips);
    }
    setScrollSizes({extent.width(), std::max(scrollHeight(), extent.height())});
    update();
}

void CAmpChView::clearPaneFocusExcept(const tagPROP_ADDR_BF& key) { CMeterPane::clearFocusExcept(key); }

void CAmpChView::clearFocusExcept(const tagPROP_ADDR_BF& key)
{
    if (m_groupAll)
        m_groupAll->clearFocusExcept(key);
    else
        CMeterPane::clearFocusExcept(key);
}

CChIndicatorBlock* CAmpChView::findStrip(const tagPROP_ADDR_BF& channel)
{
    const auto found = blocks().find(channel);
    return found == blocks().end() ? nullptr : static_cast<CChIndicatorBlock*>(found->second.get());
}

void CAmpChView::applyModelChanges(IIndicatorPaneBlock& strip)
{
    static_cast<CChIndicatorBlock&>(strip).applyModelChanges();
}

void CAmpChView::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->values)
        return;
    const auto guard = lock();
    for (const IMeterDataService::CMDValue* value : *set->values) {
        if (!value)
            continue;
        const bool fresh = (value->fastChanged && *value->fastChanged) ||
                           (value->indicatorChanged && *value->indicatorChanged);
        if (!fresh)
            continue;
        if (CChIndicatorBlock* strip = findStrip(value->address))
            strip->updateIndicators(*value);
    }
}

void CAmpChView::onViewChange(IView*, int kind, const tagPROP_ADDR_BF&)
{
    if (kind == E_STATE_CHANGED) {
        applyHideFlags();
    } else if (kind == E_CONFIG_CHANGED) {
        removeAllBlocks();
        rebuild();
        update();
    }
}

void CAmpChView::onDraw(Dc& dc)
{
    if (m_header)
        m_header->setScrollOffset(-scrollPosition().y());
    CMeterPane::onDraw(dc);
}

} // namespace ui
