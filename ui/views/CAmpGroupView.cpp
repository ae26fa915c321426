/*
 * Shows a strip for each group and feeds the strips the group summaries. A rebuild orders the
 * groups, sets their strips side by side and then puts the hide flags and the selection back. Each
 * poll goes through m_places, which runs parallel to the summary list, so summary i meets its
 * strip at place i without a lookup. The table is noted again when the strips, the layout, the
 * list's length or a group at some place changes.
 */
#include "ui/views/CAmpGroupView.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "document/TarnixDoc.h"
#include "ui/platform/Profile.h"
#include "ui/toolkit/CGroupIndicatorBlock.h"
#include "ui/views/CAmpGroupTextView.h"
#include "ui/views/IGroupAllView.h"

namespace ui {

CAmpGroupView::CAmpGroupView(CDocumentBase* document, QWidget* parent) : CMeterPane(document, parent) {}

void CAmpGroupView::setHeader(CAmpGroupTextView* header) { attachHeader(header); }

// Sorts the groups into three runs: the All group leads, and the subnet groups and the others are
// each sorted by label on their own if the setting asks for it. Without a document the list is
// empty.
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
        // The labels are read once into pairs, so the sort compares strings without asking the
        // facade again. The comparison goes by character code, so "Zone" comes before "amp";
        // groups with equal labels keep the facade's order.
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

// Only adds strips, so the old ones must have been removed first, as onViewChange does.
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
            const bool added = addStrip(group, [&]() -> std::unique_ptr<CMeterStrip> {
                auto strip = std::make_unique<CGroupIndicatorBlock>(group, facade, facade, facade.network());
                return strip->createItems({x, 0}, this) ? std::move(strip) : nullptr;
            });
            // Stops at the first strip that cannot be made. The remaining groups stay in m_order
            // without a strip, which stripsInOrder and the polling allow for.
            if (!added)
                break;
            // The running sum places the next strip: after two strips of width 60 the third starts
            // at 120.
            x += stripAt(group)->getWidth();
        }
    }
    applyHideFlags();
    // New strips know nothing of the selection, so it is applied again. If the selected group has
    // no strip any more, none lights, but its address is kept.
    if (m_selected.raw != 0)
        selectGroup(m_selected);
    updateScrollSizes();
}

bool CAmpGroupView::selectGroup(const tagPROP_ADDR_BF& group)
{
    if (!isChannelGroupAddr(group))
        return false;
    m_selected = group;
    // Goes through every strip, so the one lit before goes out in the same pass that lights the
    // new one.
    forEachStrip([&group](CMeterStrip& strip) {
        auto& groupStrip = static_cast<CGroupIndicatorBlock&>(strip);
        groupStrip.setSelected(strip.getAddress() == group);
        groupStrip.setMembersButton(strip.getAddress() == group);
    });
    if (parentWidget())
        parentWidget()->update();
    update();
    return true;
}

// The blocks are looked up by address, so the order on screen has to come from m_order; groups
// without a strip are left out.
std::vector<IIndicatorPaneBlock*> CAmpGroupView::stripsInOrder()
{
    std::vector<IIndicatorPaneBlock*> strips;
    for (const tagPROP_ADDR_BF& group : m_order)
        if (const auto found = blocks().find(group); found != blocks().end())
            strips.push_back(found->second.get());
    return strips;
}

CGroupIndicatorBlock* CAmpGroupView::findStrip(const tagPROP_ADDR_BF& group)
{
    return static_cast<CGroupIndicatorBlock*>(stripAt(group));
}

void CAmpGroupView::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->summaries)
        return;
    const Summaries& summaries = *set->summaries;
    const Span inSight = sight();
    const auto guard = lock();
    // When the places are out of date they are noted from this same list, so the second serve
    // finds every group where it expects it.
    if (!placesHold(summaries) || !serve(summaries, inSight)) {
        notePlaces(summaries);
        serve(summaries, inSight);
    }
}

bool CAmpGroupView::serve(const Summaries& summaries, Span inSight)
{
    // The list can be indexed by place because both have the same length here: placesHold checks
    // it, and notePlaces sets it.
    for (size_t i = 0; i < m_places.size(); ++i) {
        SPlace& place = m_places[i];
        const IMeterDataService::CMDSummary* summary = summaries[i];
        if (!place.strip) {
            // A group without a strip passes by; a summary come in its place is noted again.
            if (summary && summary->groupAddress != place.group)
                return false;
            continue;
        }
        if (!summary || summary->groupAddress != place.group)
            return false;
        const bool seen = place.left < inSight.right && place.right > inSight.left;
        // Compares with the counts the strip last took, not with those of the last cycle, so a
        // change stays due until the strip has taken it.
        const bool countsMoved = !place.taken || !std::equal(std::begin(place.counts), std::end(place.counts),
                                                              std::begin(summary->counts));
        // The summary then current is whole: one not updated equals the last one updated.
        if (seen ? summary->updated || place.missed || !place.taken : countsMoved) {
            place.strip->updateIndicators(*summary);
            std::copy(std::begin(summary->counts), std::end(summary->counts), std::begin(place.counts));
            place.taken = true;
            place.missed = false;
        } else if (summary->updated) {
            // Leaves the update for later. If a strip out of sight holds counts 1, 0, 0, 0 and an
            // updated summary brings the same counts, it is only marked; once in sight it takes
            // the summary of that cycle, even if that one is not marked as updated.
            place.missed = true;
        }
    }
    return true;
}

bool CAmpGroupView::placesHold(const Summaries& summaries)
{
    return m_notedStrips == blocks().size() && m_notedLayout == layoutCount() && m_notedSummaries == summaries.size();
}

void CAmpGroupView::notePlaces(const Summaries& summaries)
{
    // Every strip takes its next summary whatever it brings: a new strip, or one moved, took
    // nothing here yet.
    m_places.assign(summaries.size(), SPlace{});
    for (size_t i = 0; i < summaries.size(); ++i) {
        // A null entry keeps its empty place, so the places after it stay level with the list. A
        // summary that turns up there later no longer matches, and the places are noted again.
        if (!summaries[i])
            continue;
        SPlace& place = m_places[i];
        place.group = summaries[i]->groupAddress;
        place.strip = findStrip(place.group);
        if (place.strip) {
            place.left = place.strip->getRect().left;
            place.right = place.strip->getRect().right;
        }
    }
    m_notedStrips = blocks().size();
    m_notedLayout = layoutCount();
    m_notedSummaries = summaries.size();
}

void CAmpGroupView::onViewChange(IView* sender, int kind, const tagPROP_ADDR_BF& address)
{
    // A change of state keeps the strips and is passed on to each of them; a change of
    // configuration replaces them, since the groups or their labels may differ. The selection
    // outlives both.
    if (kind == E_STATE_CHANGED) {
        applyHideFlags();
        forEachStrip([&](CMeterStrip& strip) {
            static_cast<CGroupIndicatorBlock&>(strip).onViewChange(sender, kind, address);
        });
        update();
    } else if (kind == E_CONFIG_CHANGED) {
        removeAllBlocks();
        rebuild();
        update();
    }
}

} // namespace ui
