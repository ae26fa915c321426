#include "ui/views/CAmpGroupView.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "document/TarnixDoc.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CGroupIndicatorBlock.h"
#include "ui/views/CAmpGroupTextView.h"
#include "ui/views/IGroupAllView.h"

namespace ui {

CAmpGroupView::CAmpGroupView(CDocumentBase* document, QWidget* parent) : CMeterPane(document, parent) {}

template <typename Action>
void CAmpGroupView::forEachStrip(Action action)
{
    const auto guard = lock();
    for (auto& entry : blocks())
        action(static_cast<CGroupIndicatorBlock&>(*entry.second));
}

std::vector<tagPROP_ADDR_BF> CAmpGroupView::orderGroups()
{
    std::vector<tagPROP_ADDR_BF> order;
    CTarnixDoc* document = getTarnixDoc();
    if (!document)
        return order;
    CVorUzuFacade& facade = document->getFacade();
    CSTLVector<tagPROP_ADDR_BF> groups;
    facade.getGroups(groups);
    std::vector<tagPROP_ADDR_BF> subnets;
    std::vector<tagPROP_ADDR_BF> others;
    for (int32_t i = 0; i < groups.size(); ++i) {
        if (facade.isAllGroup(groups[i]))
            order.push_back(groups[i]);
        else if (facade.isSubnetGroup(groups[i]))
            subnets.push_back(groups[i]);
        else
            others.push_back(groups[i]);
    }
    // The document's "sort groups by name" setting, kept in the profile.
    if (Profile::getInt("View Mode", "Sort Groups", 1) != 0) {
        auto byLabel = [&facade](std::vector<tagPROP_ADDR_BF>& run) {
            std::vector<std::pair<std::string, tagPROP_ADDR_BF>> labelled;
            for (const tagPROP_ADDR_BF& group : run) {
                CSTLString label;
                facade.getProperty(makePA(group, I_CANVAS_LABEL), label);
                labelled.emplace_back(label.c_str(), group);
            }
            std::stable_sort(labelled.begin(), labelled.end(),
                             [](const auto& a, const auto& b) { return a.first < b.first; });
            for (size_t n = 0; n < run.size(); ++n)
                run[n] = labelled[n].second;
        };
        byLabel(subnets);
        byLabel(others);
    }
    order.insert(order.end(), subnets.begin(), subnets.end());
    order.insert(order.end(), others.begin(), others.end());
    return order;
}

void CAmpGroupView::rebuild()
{
    CTarnixDoc* document = getTarnixDoc();
    if (!document)
        return;
    CVorUzuFacade& facade = document->getFacade();
    m_order = orderGroups();
    int x = 0;
    {
        const auto guard = lock();
        for (const tagPROP_ADDR_BF& group : m_order) {
            std::unique_ptr<CGroupIndicatorBlock> strip;
            try {
                strip = std::make_unique<CGroupIndicatorBlock>(group, facade, facade, facade.network());
            } catch (const std::bad_alloc&) {
            }
            if (!strip || !strip->createItems({x, 0}, this)) {
                reportOutOfMemory();
                break;
            }
            x += strip->getWidth();
            strip->createToolTip(toolTips());
            blocks()[group] = std::move(strip);
        }
    }
    applyHideFlags();
    if (m_selected.raw != 0)
        selectGroup(m_selected);
    updateScrollSizes();
}

void CAmpGroupView::applyHideFlags()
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

void CAmpGroupView::setHideSolo(bool hide, bool repaint)
{
    forEachStrip([hide](CGroupIndicatorBlock& strip) { strip.enableSoloButtons(hide); });
    if (repaint)
        update();
}

void CAmpGroupView::setHideMute(bool hide, bool repaint)
{
    forEachStrip([hide](CGroupIndicatorBlock& strip) { strip.enableMuteButton(hide); });
    if (repaint)
        update();
}

bool CAmpGroupView::selectGroup(const tagPROP_ADDR_BF& group)
{
    if (!isChannelGroupAddr(group))
        return false;
    m_selected = group;
    forEachStrip([&group](CGroupIndicatorBlock& strip) {
        strip.setSelected(strip.getAddress() == group);
        strip.setMembersButton(strip.getAddress() == group);
    });
    if (parentWidget())
        parentWidget()->update();
    update();
    return true;
}

void CAmpGroupView::expandFaultWarning(bool expanded)
{
    forEachStrip([expanded](CGroupIndicatorBlock& strip) {
        if (strip.hasWarning() || strip.hasFault())
            strip.setExpanded(expanded, false);
    });
    updateScrollSizes();
}

void CAmpGroupView::updateScrollSizes()
{
    QSize extent;
    {
        const auto guard = lock();
        std::vector<IIndicatorPaneBlock*> strips;
        for (const tagPROP_ADDR_BF& group : m_order)
            if (const auto found = blocks().find(group); found != blocks().end())
                strips.push_back(found->second.get());
        extent = layOut(strips);
    }
    setScrollSizes({extent.width(), std::max(scrollHeight(), extent.height())});
    update();
}

CGroupIndicatorBlock* CAmpGroupView::findStrip(const tagPROP_ADDR_BF& group)
{
    const auto found = blocks().find(group);
    return found == blocks().end() ? nullptr : static_cast<CGroupIndicatorBlock*>(found->second.get());
}

void CAmpGroupView::applyModelChanges(IIndicatorPaneBlock& strip)
{
    static_cast<CGroupIndicatorBlock&>(strip).applyModelChanges();
}

void CAmpGroupView::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->summaries)
        return;
    const auto guard = lock();
    for (const IMeterDataService::CMDSummary* summary : *set->summaries)
        if (summary && summary->updated)
            if (CGroupIndicatorBlock* strip = findStrip(summary->groupAddress))
                strip->updateIndicators(*summary);
}

void CAmpGroupView::onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address)
{
    if (kind == E_STATE_CHANGED) {
        applyHideFlags();
        forEachStrip([&](CGroupIndicatorBlock& strip) { strip.onViewChange(sender, kind, address); });
        update();
    } else if (kind == E_CONFIG_CHANGED) {
        removeAllBlocks();
        rebuild();
        update();
    }
}

void CAmpGroupView::onDraw(Dc& dc)
{
    if (m_header)
        m_header->setScrollOffset(-scrollPosition().y());
    CMeterPane::onDraw(dc);
}

} // namespace ui
