/*
 * Fills a pane with the strips of one channel group and feeds them the poll records. A rebuild
 * picks and sorts the members and makes the first strips; posted messages make the rest, m_made
 * growing along m_members. Each poll goes through a table of places that ties a record's index to
 * its strip, and through the set's runs, so that strips out of sight cost little. The table is
 * noted again when the strips, the layout or the set's length change, or when a walked record has
 * another address. Making strips and polling both hold the pane's lock.
 */
#include "ui/views/CAmpChView.h"

#include <algorithm>
#include <set>

#include "VorUzu/ChannelStatusWords.h"
#include "document/TarnixDoc.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/views/CAmpChTextView.h"
#include "ui/views/IGroupAllView.h"

namespace ui {

namespace {
constexpr int kStripBackground = 3509;  // "ChRightBackgrnd": the strips' height
constexpr unsigned kAddressBit10 = 1u << 10;
// The changed flag of a record that a strip coming into sight takes whole.
const uint32_t kFresh = 1;

// Either flag pointer may be null, which counts as unchanged; one part changed is enough to make
// the record fresh.
bool isFresh(const IMeterDataService::CMDValue* value)
{
    return value && ((value->fastChanged && *value->fastChanged) || (value->indicatorChanged && *value->indicatorChanged));
}
} // namespace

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
    // Selecting the group already shown succeeds without a rebuild, so its strips and their
    // expansion stay as they are.
    if (group != m_group) {
        m_group = group;
        removeAllBlocks();
        rebuild();
    }
    return true;
}

// Only stores the slice: it shows at the next rebuild, and selecting the same group again does not
// cause one. The positions count the list after bridged members are dropped and before it is
// sorted, so first 8 and end 16 show its ninth to sixteenth entries.
void CAmpChView::setMemberRange(int first, int end)
{
    m_first = first;
    m_end = end;
}

// Expects the old strips to be gone: selectGroup and onViewChange both call removeAllBlocks first,
// and clearing m_made here drops only the pointers to them. Without a document or a group the
// lists stay empty.
void CAmpChView::rebuild()
{
    // The header is a channel header: setHeader takes no other.
    if (auto* channelHeader = static_cast<CAmpChTextView*>(header()))
        channelHeader->resetExpandButtons();
    m_allExpanded = false;
    m_members.clear();
    m_made.clear();
    CTarnixDoc* document = getTarnixDoc();
    if (!document || m_group.raw == 0)
        return;
    CVorUzuFacade& facade = document->getFacade();
    CSTLVector<tagPROP_ADDR_BF> members;
    facade.getGroupMembers(members, m_group);
    // A bridged pair shows as one strip.
    CSTLVector<tagPROP_ADDR_BF> shown;
    // Of a bridged pair the member with address bit 10 set stays. A member without that bit is
    // dropped only when I_BRIDGE can be read and is not zero; if the read fails, it is shown.
    for (int32_t i = 0; i < members.size(); ++i) {
        int bridged = 0;
        if (!(members[i].raw & kAddressBit10) && facade.getProperty(makePA(members[i], I_BRIDGE), bridged) &&
            bridged != 0)
            continue;
        shown.push_back(members[i]);
    }
    for (int32_t index = std::max(0, m_first); index < m_end && index < shown.size(); ++index)
        m_members.push_back(shown[index]);
    // The strips show in address order: made in that order, each turn's strips come after
    // the others.
    std::sort(m_members.begin(), m_members.end());
    // unique removes only neighbouring duplicates, so it needs the sort before it. Strips are
    // looked up by address, so one address must not stand for two of them.
    m_members.erase(std::unique(m_members.begin(), m_members.end()), m_members.end());
    const HideFlags flags = hideFlags();
    {
        const auto guard = lock();
        makeStrips(flags);
    }
    updateScrollSizes();
    // The rest follows by message: with 150 members, 64 strips are made here, then 64 and 22 in
    // two further turns.
    if (m_made.size() < m_members.size())
        postMessageOnce(handle(), WM_APP_MAKE_STRIPS);
}

// The count of strips made is also the index of the next member, so each call goes on where the
// last one stopped. The caller holds the lock.
void CAmpChView::makeStrips(HideFlags flags)
{
    CTarnixDoc* document = getTarnixDoc();
    if (!document)
        return;
    CVorUzuFacade& facade = document->getFacade();
    for (size_t count = 0; count < kStripsPerTurn && m_made.size() < m_members.size(); ++count) {
        const tagPROP_ADDR_BF address = m_members[m_made.size()];
        const bool added = addStrip(address, [&]() -> std::unique_ptr<CMeterStrip> {
            auto strip = std::make_unique<CChIndicatorBlock>(address, facade, facade.network());
            return strip->createItems(this) ? std::move(strip) : nullptr;
        });
        if (!added) {
            // Cutting the members to the strips made brings both sizes level, which also stops
            // further turns from being posted.
            m_members.resize(m_made.size());
            return;
        }
        CMeterStrip* strip = stripAt(address);
        strip->enableSoloButtons(flags.solo);
        strip->enableMuteButton(flags.mute);
        if (m_allExpanded)
            strip->setExpanded(true, false);
        m_made.push_back(strip);
    }
}

void CAmpChView::makeMoreStrips()
{
    // The message works on whatever lists are current when it arrives; if they are complete or
    // empty, there is nothing to do.
    if (m_made.size() >= m_members.size())
        return;
    const HideFlags flags = hideFlags();
    Rect extent;
    {
        const auto guard = lock();
        // Laid out so far (the order of the strips made so far is still known).
        extent = blocksExtent();
        const size_t first = m_made.size();
        makeStrips(flags);
        // Only the new strips are placed: every earlier one keeps its place before them.
        for (size_t n = first; n < m_made.size(); ++n) {
            // The right edge of the extent is the next free position: if the strips so far end at
            // 640 and the new one is 20 wide, it goes to 640 and the next one to 660.
            m_made[n]->moveTo({extent.right, 0});
            extent.right += m_made[n]->getWidth();
            extent.bottom = std::max(extent.bottom, m_made[n]->getHeight());
        }
        setBlockOrder(m_made, extent);
    }
    setScrollSizes({extent.width(), std::max(scrollHeight(), extent.height())});
    noteSight();
    update();
    if (m_made.size() < m_members.size())
        postMessageOnce(handle(), WM_APP_MAKE_STRIPS);
}

LRESULT CAmpChView::onMessage(unsigned message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_APP_MAKE_STRIPS) {
        makeMoreStrips();
        return 0;
    }
    return CMeterPane::onMessage(message, wParam, lParam);
}

void CAmpChView::expandAll(bool expanded)
{
    // Remembered for the strips that later turns still have to make; a rebuild clears it.
    m_allExpanded = expanded;
    forEachStrip([expanded](CMeterStrip& strip) { strip.setExpanded(expanded, false); });
    updateScrollSizes();
}

// Goes straight to the base class, so a call from the group overview does not come back to it
// through clearFocusExcept.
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
    // The cast holds because makeStrips adds no other kind of strip to this pane.
    return static_cast<CChIndicatorBlock*>(stripAt(channel));
}

// Makes at most two passes. If the table is out of date, or a walked place turns out not to match,
// the places are noted from these same records and served again; the second result needs no check,
// since every address then matches.
void CAmpChView::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->values)
        return;
    const Records& records = *set->values;
    const Span inSight = sight();
    const auto guard = lock();
    if (!placesHold(records) || !serve(records, set->runs, inSight)) {
        notePlaces(records);
        serve(records, set->runs, inSight);
    }
}

bool CAmpChView::serve(const Records& records, const IMeterDataService::CValueRuns* runs, Span inSight)
{
    // A set without runs fits an empty run table. Otherwise the layout number must be the noted
    // one, and the number of runs too, unless the table was left empty because the runs did not
    // fit the places.
    const bool runsHold = runs == nullptr ? m_runPlaces.empty()
                                          : runs->layout == m_notedRunLayout &&
                                                (m_runPlaces.empty() || runs->runs.size() == m_runPlaces.size());
    if (!m_runsNoted || !runsHold)
        notePlacesOfRuns(runs);
    // Raised before any walk, so the first cycle is 1 and a stamp of 0 means never.
    ++m_cycle;
    bool settled = false;
    if (m_runPlaces.empty())
        return servePlaces(records, 0, m_places.size(), inSight, 0, settled);
    for (size_t r = 0; r < m_runPlaces.size(); ++r) {
        SRunPlaces& run = m_runPlaces[r];
        const uint32_t flagChanges = *runs->runs[r].flagChanges;
        // A settled run with the same count of flag changes has no strip waiting for new flags, so
        // its strips out of sight can be skipped. Any other run is walked from end to end.
        const bool still = run.settled && flagChanges == run.flagChanges;
        const bool seen = run.left < inSight.right && run.right > inSight.left;
        size_t first = run.begin;
        size_t end = run.end;
        // Both searches need the places to lie left to right. With 480 strips of width 20 from 0
        // on and a sight from 1000 to 1500, the first search stops at strip 50 (1000 to 1020) and
        // the second at strip 75 (1500 to 1520), so 25 strips are walked.
        if (still && run.leftToRight && seen) {
            // Only the strips in sight: the others' flags did not move.
            const auto begin = m_places.begin();
            first = size_t(std::partition_point(begin + run.begin, begin + run.end,
                                                [&](const SPlace& place) { return place.right <= inSight.left; }) -
                           begin);
            end = size_t(std::partition_point(begin + first, begin + run.end,
                                              [&](const SPlace& place) { return place.left < inSight.right; }) -
                         begin);
        } else if (still && !seen) {
            first = end = run.begin;
        }
        run.flagChanges = flagChanges;
        bool walkedSettled = false;
        if (!servePlaces(records, first, end, inSight, run.passed, walkedSettled))
            return false;
        // After a partial walk this still speaks for the whole run: the places left out were
        // settled before, and the flag count has not moved since.
        run.settled = walkedSettled;
        // The records of a run share their provider's changed flags: its first tells.
        if ((first > run.begin || end < run.end) && isFresh(records[m_places[run.begin].place]))
            run.passed = m_cycle;
    }
    return true;
}

bool CAmpChView::servePlaces(const Records& records, size_t first, size_t end, Span inSight, uint64_t passed,
                             bool& settled)
{
    settled = true;
    for (size_t i = first; i < end; ++i) {
        SPlace& place = m_places[i];
        const IMeterDataService::CMDValue* value = records[place.place];
        if (!value || value->address != place.address)
            return false;
        // Tells a place skipped by earlier cycles that it has something to catch up on. With
        // passed at 7, a place last walked in cycle 5 missed a fresh record, while one walked in
        // cycle 7 did not.
        place.missed = place.missed || passed > place.walked;
        place.walked = m_cycle;
        const bool fresh = isFresh(value);
        // The level bits are masked off, so a moving meter alone does not count as a change of
        // flags.
        const uint32_t flags = value->fastMeterWord & ~CChannelIndicatorWord::LEVEL_MASK;
        // Spans are half open: a strip from 980 to 1000 is out of sight when the sight begins at
        // 1000.
        if (place.left >= inSight.right || place.right <= inSight.left) {
            // Out of sight the meter and the signs may lag; the faults and warnings that the
            // pane's commands look at may not.
            place.missed = place.missed || fresh;
            if (fresh && flags != place.flags) {
                place.strip->updateIndicators(*value);
                place.flags = flags;
                place.missed = false;
            }
        } else if (fresh) {
            place.strip->updateIndicators(*value);
            place.flags = flags;
            place.missed = false;
        } else if (place.missed) {
            // Come into sight: the last record, which came fresh out of sight, taken whole.
            IMeterDataService::CMDValue whole = *value;
            // The flags are set on a local copy, so the poll set's own record keeps the ones it
            // came with.
            whole.fastChanged = &kFresh;
            whole.indicatorChanged = &kFresh;
            place.strip->updateIndicators(whole);
            place.flags = flags;
            place.missed = false;
        }
        // A strip that has not yet taken its record's flags keeps its run walked.
        settled = settled && flags == place.flags;
    }
    return true;
}

void CAmpChView::notePlacesOfRuns(const IMeterDataService::CValueRuns* runs)
{
    // What passed the places of the runs going stays with the places.
    for (const SRunPlaces& run : m_runPlaces)
        for (size_t i = run.begin; i < run.end; ++i)
            m_places[i].missed = m_places[i].missed || run.passed > m_places[i].walked;
    m_runPlaces.clear();
    // Set even when the table ends up empty, so runs that do not fit are not sorted again in every
    // cycle, only once the layout number changes or the places are noted anew.
    m_runsNoted = true;
    m_notedRunLayout = runs ? runs->layout : 0;
    if (!runs)
        return;
    const auto placeBefore = [](const SPlace& place, size_t at) { return place.place < at; };
    size_t nextFirst = 0;
    size_t placed = 0;
    for (const IMeterDataService::CValueRun& run : runs->runs) {
        // Runs must rise without overlap. After a run from 0 with 48 records, one starting at 40
        // is refused because 40 is below 48; the whole table is then dropped and every place is
        // walked.
        if (run.first < nextFirst || run.flagChanges == nullptr) {
            m_runPlaces.clear();
            return;
        }
        nextFirst = run.first + run.count;
        // A new run starts unsettled, so its first walk covers all of its places.
        SRunPlaces noted;
        // The search relies on notePlaces adding places in rising record order. With places for
        // records 3, 10 and 50, a run of records 0 to 47 gets begin 0 and end 2.
        noted.begin = size_t(std::lower_bound(m_places.begin(), m_places.end(), run.first, placeBefore) - m_places.begin());
        noted.end = size_t(std::lower_bound(m_places.begin(), m_places.end(), nextFirst, placeBefore) - m_places.begin());
        noted.leftToRight = true;
        for (size_t i = noted.begin; i < noted.end; ++i) {
            noted.left = i == noted.begin ? m_places[i].left : std::min(noted.left, m_places[i].left);
            noted.right = i == noted.begin ? m_places[i].right : std::max(noted.right, m_places[i].right);
            noted.leftToRight = noted.leftToRight && (i == noted.begin || m_places[i - 1].right <= m_places[i].left);
        }
        placed += noted.end - noted.begin;
        m_runPlaces.push_back(noted);
    }
    // A shortfall means that some strip's record lies outside every run. Going by runs would never
    // reach that strip, so they are given up.
    if (placed != m_places.size())
        m_runPlaces.clear();
}

bool CAmpChView::placesHold(const Records& records)
{
    // Compares only totals; whether a record still belongs to its strip is checked in servePlaces,
    // place by place.
    return m_notedStrips == blocks().size() && m_notedLayout == layoutCount() && m_notedRecords == records.size();
}

void CAmpChView::notePlaces(const Records& records)
{
    // The runs' places go with them: new places take their first record whatever it brings.
    m_places.clear();
    // Old runs hold positions in the old table; left here, notePlacesOfRuns would use them to
    // index the new one.
    m_runPlaces.clear();
    std::set<tagPROP_ADDR_BF> placed;
    for (size_t i = 0; i < records.size(); ++i) {
        const IMeterDataService::CMDValue* value = records[i];
        CChIndicatorBlock* strip = value ? findStrip(value->address) : nullptr;
        // Records of channels without a strip here are passed over, and of two records with the
        // same address the first counts.
        if (!strip || !placed.insert(value->address).second)
            continue;
        // Flags no record carries: the strip takes its first record whatever it brings.
        m_places.push_back({strip, value->address, i, strip->getRect().left, strip->getRect().right, ~0u, false});
    }
    m_notedStrips = blocks().size();
    m_notedLayout = layoutCount();
    // Makes the next serve sort the new places into runs, even if the set's run layout is the
    // same.
    m_runsNoted = false;
    m_notedRecords = records.size();
}

void CAmpChView::onViewChange(IView*, int kind, const tagPROP_ADDR_BF&)
{
    if (kind == E_STATE_CHANGED) {
        applyHideFlags();
    } else if (kind == E_CONFIG_CHANGED) {
        // The strips go before rebuild reads the group's members again, as it only adds strips.
        removeAllBlocks();
        rebuild();
        update();
    }
}

} // namespace ui
