#include "ui/views/CAmpChView.h"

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

void CAmpChView::setHeader(CAmpChTextView* header) { attachHeader(header); }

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
    // The header is a channel header: setHeader takes no other.
    if (auto* channelHeader = static_cast<CAmpChTextView*>(header()))
        channelHeader->resetExpandButtons();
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
            const bool added = addStrip(shown[index], [&]() -> std::unique_ptr<CMeterStrip> {
                auto strip = std::make_unique<CChIndicatorBlock>(shown[index], facade, facade.network());
                return strip->createItems(this) ? std::move(strip) : nullptr;
            });
            if (!added)
                break;
        }
    }
    applyHideFlags();
    updateScrollSizes();
}

void CAmpChView::expandAll(bool expanded)
{
    forEachStrip([expanded](CMeterStrip& strip) { strip.setExpanded(expanded, false); });
    updateScrollSizes();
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
    return static_cast<CChIndicatorBlock*>(stripAt(channel));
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

} // namespace ui
