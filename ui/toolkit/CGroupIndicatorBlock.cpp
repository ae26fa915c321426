/*
 * Shows the state of one channel group from two sources: the model's properties, read by refresh,
 * and the polled summary, handed to updateIndicators. createItems must succeed first; until then
 * m_created keeps refresh, the poll data and the sign layout from touching items. A property
 * change only sets m_changed and tells the view, and applyModelChanges later clears the mark and
 * reads the model. For a subnet group an offline bridge overrides the polled counts: the LEDs, the
 * signs and m_counts then show one warning and no fault. Clicks go to onItemEvent, which writes to
 * the model or posts a view request.
 */
#include "ui/toolkit/CGroupIndicatorBlock.h"

#include <algorithm>
#include <array>
#include <new>

#include "core/STLString.h"
#include "document/IGroupAccess.h"
#include "document/INetworkSession.h"
#include "document/IPropertyAccess.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CIconIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace ui {

namespace {

// Skin elements of the group strip.
enum : int {
    kGroupLabelFont = 2,
    kGroupBackground = 3007, kGroupSelectedBackground = 3008,
    kGroupFocusedIcon = 3014, kGroupLabel = 3015,
    kGroupSoloLit = 3017, kGroupSoloDisabled = 3018,
    kGroupClearSoloUp = 3019, kGroupClearSoloDown = 3020, kGroupClearSoloDisabled = 3021,
    kGroupFaultLit = 3023,
    kGroupExpandDisabled = 3024, kGroupExpandUp = 3025, kGroupExpandDown = 3026,
    kGroupWarningLit = 3028, kGroupClipLit = 3030,
    kGroupHighBar = 3031, kGroupLowBar = 3032,
    kGroupMuteLit = 3036, kGroupMuteDisabled = 3037,
    kGroupMembersUp = 3038, kGroupMembersDown = 3039,
    kGroupDetailsUp = 3040, kGroupDetailsDown = 3041,
    kGroupSmallOkSign = 3042, kGroupSmallFaultSign = 3043, kGroupSmallWarningSign = 3044,
};

// Count signs: the picture for a count n >= 1 is the row's first + min(n - 1, 8).
enum : int {
    kFaultsSigns = 1523, kMatchFaultsSigns = 1532, kWarningsSigns = 1541, kMatchWarningsSigns = 1550,
    kCommFaultSign = 1502, kCurrentLimitFaultSign = 1503, kClosedLoopWarningSign = 1504,
    kGroupOfflineSign = 1514,
};
// A count of 3 faults gives 1523 + 2 = 1525, and 12 gives 1523 + 8 = 1531, the last picture before
// the next row starts at 1532. The count must not be 0: count - 1 would wrap round and pick the
// last picture.
int countSign(int row, uint32_t count) { return row + static_cast<int>(std::min<uint32_t>(count - 1, 8)); }

// Bridge properties read for a subnet group.
enum : int { kBridgeCommFault = 17, kBridgeCurrentLimitFault = 18, kBridgeClosedLoopWarning = 19 };

constexpr uint32_t kLevelMask = 0x1F;
constexpr int kSignsPerList = 8;
constexpr float kLedHoldSeconds = 0.3f;
// An offline bridge's subnet group counts as one warning and nothing else.
constexpr CGroupIndicatorBlock::Counts kOfflineCounts{0, 1, 0, 0};

} // namespace

CGroupIndicatorBlock::CGroupIndicatorBlock(const PA& group, IPropertyAccess& properties, IGroupAccess& groups,
                                           INetworkSession& network)
    : CMeterStrip(group, properties, network), m_groups(groups)
{
    PA bridge = PA_NONE;
    // Asked once here, and m_bridge stays PA_NONE for a group without a bridge. onPropertyChanged
    // checks m_isSubnetGroup before it compares an address with m_bridge.
    m_isSubnetGroup = m_groups.getSubnetGroupBridge(bridge, m_address);
    m_bridge = m_isSubnetGroup ? bridge.nodeAddr() : PA_NONE;
    m_isAllGroup = m_groups.isAllGroup(m_address);
    m_faultSigns.reserve(kSignsPerList);
    m_warningSigns.reserve(kSignsPerList);
    // A subnet group follows its bridge too, and the solo-active value, which its pane hears
    // for it. Under these filters and not the whole tree's: a subnet group of each of 63
    // bridges hearing every change made the solo reset going online 63 calls per channel change.
    m_network.subscribe(this, m_address);
    if (m_isSubnetGroup)
        m_network.subscribe(this, m_bridge);
}

// Called here and not left to a base class, so that it runs while the members onPropertyChanged
// uses still exist.
CGroupIndicatorBlock::~CGroupIndicatorBlock() { leaveNetwork(); }

bool CGroupIndicatorBlock::createItems(QPoint origin, IStripHost* view)
{
    attachView(view);
    if (!m_created) {
        if (!setBackground(kGroupBackground, kGroupSelectedBackground))
            return false;
        try {
            auto* icon = new CIconIndicatorBlock(this);
            icon->setTransparent(true);
            icon->setFaces(-1, kGroupFocusedIcon, -1, -1);
            addItem(ID_ICON, icon);

            m_label = addLabel(ID_LABEL, kGroupLabel, kGroupLabelFont);

            const bool soloValid = m_properties.isAddrValid(makePA(m_address, I_SOLO_GRP_IND));
            // Only one of the two buttons is made, so code for both kinds of group must test the
            // pointer before using it.
            if (m_isAllGroup) {
                m_clearSolo = addButton(ID_CLEAR_SOLO, kGroupClearSoloUp, kGroupClearSoloDown, kGroupClearSoloDisabled,
                                        kGroupClearSoloDisabled, true);
                m_hasClearSolo = soloValid;
            } else {
                m_solo = addButton(ID_SOLO, -1, kGroupSoloLit, kGroupSoloDisabled, kGroupSoloDisabled, true);
                m_hasSolo = soloValid;
                m_solo->setDisabled(!m_hasSolo);
            }
            m_faultLed = addLed(ID_FAULT, kGroupFaultLit);
            m_expand = addButton(ID_EXPAND, kGroupExpandUp, kGroupExpandDown, kGroupExpandDisabled, -1, true);
            m_warningLed = addLed(ID_WARNING, kGroupWarningLit);
            m_clip = addLed(ID_CLIP, kGroupClipLit);
            m_meter = addMeter(ID_METER, kGroupHighBar, kGroupLowBar);
            m_mute = addButton(ID_MUTE, -1, kGroupMuteLit, kGroupMuteDisabled, kGroupMuteDisabled, true);
            m_hasMute = m_properties.isAddrValid(makePA(m_address, I_MUTE_GRP_IND));
            m_mute->setDisabled(!m_hasMute);
            m_members = addButton(ID_MEMBERS, -1, kGroupMembersDown, kGroupMembersUp, kGroupMembersDown, true);
            if (m_isSubnetGroup) {
                auto* details = addButton(ID_DETAILS, kGroupDetailsUp, kGroupDetailsDown, kGroupDetailsUp,
                                          kGroupDetailsDown, false);
                details->setTransparent(false);
            }
            m_signOrigin = addSign(ID_SIGN_ORIGIN, kGroupSmallOkSign);
            // The warning signs take ids 15 to 22 and the fault signs 23 to 30, so kSignsPerList
            // cannot go above 8 without moving ID_FIRST_FAULT_SIGN.
            for (int n = 0; n < kSignsPerList; ++n) {
                m_warningSigns.push_back(addSign(ID_FIRST_WARNING_SIGN + n, kGroupSmallWarningSign));
                m_faultSigns.push_back(addSign(ID_FIRST_FAULT_SIGN + n, kGroupSmallFaultSign));
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
        setLedHoldTime(kLedHoldSeconds);
        m_created = true;
    }
    moveTo(origin);
    refresh();
    return true;
}

bool CGroupIndicatorBlock::readBridgeOffline()
{
    // The state starts at 0, so a read that leaves it untouched counts as offline, as do the
    // states 0 and 1.
    int state = 0;
    m_properties.getProperty(makePA(m_bridge, I_CONN_STATE), state);
    return state == 0 || state == 1;
}

void CGroupIndicatorBlock::setOfflineCounts() { m_counts = kOfflineCounts; }

void CGroupIndicatorBlock::refresh()
{
    if (!m_created)
        return;
    CSTLString label;
    if (m_properties.getProperty(makePA(m_address, I_CANVAS_LABEL), label))
        m_label->setText(label.c_str());
    if (m_isSubnetGroup) {
        m_properties.getProperty(makePA(m_bridge, kBridgeCommFault), m_bridgeCommFault);
        m_properties.getProperty(makePA(m_bridge, kBridgeCurrentLimitFault), m_bridgeCurrentLimitFault);
        m_properties.getProperty(makePA(m_bridge, kBridgeClosedLoopWarning), m_bridgeClosedLoopWarning);
        m_bridgeOffline = readBridgeOffline();
        if (m_bridgeOffline) {
            setOfflineCounts();
            // The bridge's data ended with it: the fault LED does not show what it last said,
            // not even for the hold that keeps a short pulse in sight.
            m_faultLed->setOnNow(false);
            m_warningLed->setOn(true);
            layoutSigns();
        }
    }
    int value = 0;
    // A button held down is left alone, so that a model change does not flip it during the click.
    // Solo lights for any value but 0 and mute only for exactly 1; onItemEvent uses the same
    // tests.
    if (m_solo && m_hasSolo && !m_solo->isPressed() && m_properties.getProperty(makePA(m_address, I_SOLO_GRP_IND), value))
        m_solo->setOn(value != 0);
    if (m_hasMute && !m_mute->isPressed() && m_properties.getProperty(makePA(m_address, I_MUTE_GRP_IND), value))
        m_mute->setOn(value == 1);
}

void CGroupIndicatorBlock::onItemEvent(CIndicatorItem* item)
{
    int value = 0;
    switch (item->getId()) {
    // Solo and mute show what the model took, not what was clicked: a refused write puts the
    // button back.
    case ID_SOLO:
        m_properties.setProperty(makePA(m_address, I_SOLO_GRP_IND), item->isOn() ? 1 : 0);
        if (m_properties.getProperty(makePA(m_address, I_SOLO_GRP_IND), value))
            item->setOn(value != 0);
        break;
    case ID_CLEAR_SOLO:
        // Set and then cleared, in this order, so that the last value written is 0.
        m_properties.setProperty(makePA(m_address, I_SOLO_GRP_IND), 1);
        m_properties.setProperty(makePA(m_address, I_SOLO_GRP_IND), 0);
        break;
    case ID_EXPAND:
        setExpanded(item->isOn(), true);
        break;
    case ID_MUTE:
        m_properties.setProperty(makePA(m_address, I_MUTE_GRP_IND), item->isOn() ? 1 : 0);
        if (m_properties.getProperty(makePA(m_address, I_MUTE_GRP_IND), value))
            item->setOn(value == 1);
        break;
    case ID_MEMBERS:
        // Selecting tells every view at once, this pane included: posted, as this runs under
        // the pane's lock.
        postViewRequest(m_window, -1, true, m_address);
        break;
    case ID_DETAILS: {
        // The bridge is asked for again at the click and not taken from m_bridge. The button is
        // put back whether or not a request went out.
        PA bridge = PA_NONE;
        if (m_groups.getSubnetGroupBridge(bridge, m_address))
            postViewRequest(m_window, kDeviceDetailsView, true, bridge);
        item->setOn(false);
        break;
    }
    default:
        break;
    }
}

bool CGroupIndicatorBlock::hasWarning() const
{
    return m_counts.warnings || m_counts.matchWarnings || m_bridgeClosedLoopWarning;
}

bool CGroupIndicatorBlock::hasFault() const
{
    return m_counts.faults || m_counts.matchFaults || m_bridgeCommFault || m_bridgeCurrentLimitFault;
}

void CGroupIndicatorBlock::updateIndicators(const IMeterDataService::CMDSummary& entry)
{
    if (!m_created)
        return;
    // The summary's order is faults, warnings, match faults, match warnings.
    const Counts counts{entry.counts[0], entry.counts[1], entry.counts[2], entry.counts[3]};
    m_faultLed->setOn((counts.faults || counts.matchFaults || m_bridgeCommFault || m_bridgeCurrentLimitFault) &&
                      !m_bridgeOffline);
    m_warningLed->setOn(counts.warnings || counts.matchWarnings || m_bridgeClosedLoopWarning || m_bridgeOffline);
    // Only the low five bits are used, a level from 0 to 31: 0x2A3 gives 3. The clip LED is lit at
    // the top level alone.
    const int level = static_cast<int>(entry.levels & kLevelMask);
    m_meter->setLevels(static_cast<float>(level), kLevelAboveRange);
    m_clip->setOn(level == kTopLevel);
    // m_counts still holds the numbers from before this call, so the new ones are passed in.
    layoutSigns(&counts);
    if (m_bridgeOffline)
        setOfflineCounts();
    else
        m_counts = counts;
}

void CGroupIndicatorBlock::layoutSigns(const Counts* given)
{
    // A collapsed strip has no sign column; setExpanded hides the signs itself, as this returns
    // before it could.
    if (!m_expanded || !m_created)
        return;
    const Counts& counts = given ? *given : m_counts;
    const Rect start = m_signOrigin->getRect();
    const int height = start.height();
    // A sixth of the height is left between signs. With a top of 40 and a height of 12 the step is
    // 14: two fault signs sit at 40 and 54, and the first warning sign follows at 68.
    const int step = height + height / 6;
    QPoint at(start.left, start.top);
    // A strip in sight lays its signs out on every poll cycle: the faces are gathered in fixed
    // room (four kinds of fault, three of warning at most), not in lists allocated per call.
    struct Faces {
        std::array<int, 4> faces{};
        size_t count = 0;
        // The array has room for just as many faces as there are kinds, so a new kind of fault
        // needs a larger one.
        void add(int face) { faces[count++] = face; }
    };
    // The position is held by reference and moves on with each sign placed, so the warnings start
    // below the last fault. Signs not needed this time are hidden.
    auto fill = [&at, step](std::vector<CIndicatorItem*>& list, const Faces& shown) {
        size_t n = 0;
        for (; n < shown.count && n < list.size(); ++n) {
            list[n]->setFaces(shown.faces[n], -1, -1, -1);
            list[n]->moveTo(at);
            list[n]->setHidden(false);
            at.ry() += step;
        }
        for (; n < list.size(); ++n)
            list[n]->setHidden(true);
    };

    Faces faults;
    if (!m_bridgeOffline && (counts.faults || counts.matchFaults || hasFault())) {
        if (counts.faults)
            faults.add(countSign(kFaultsSigns, counts.faults));
        if (counts.matchFaults)
            faults.add(countSign(kMatchFaultsSigns, counts.matchFaults));
        if (m_bridgeCommFault)
            faults.add(kCommFaultSign);
        if (m_bridgeCurrentLimitFault)
            faults.add(kCurrentLimitFaultSign);
    }
    fill(m_faultSigns, faults);

    Faces warnings;
    if (m_bridgeOffline) {
        warnings.add(kGroupOfflineSign);
    } else if (counts.warnings || counts.matchWarnings || hasWarning()) {
        if (m_bridgeClosedLoopWarning)
            warnings.add(kClosedLoopWarningSign);
        if (counts.warnings)
            warnings.add(countSign(kWarningsSigns, counts.warnings));
        if (counts.matchWarnings)
            warnings.add(countSign(kMatchWarningsSigns, counts.matchWarnings));
    }
    fill(m_warningSigns, warnings);
}

void CGroupIndicatorBlock::setSelected(bool selected)
{
    m_selected = selected;
    // Read before the background changes and set again after it, so that the strip stays where it
    // is.
    const QPoint origin = getOrigin();
    // The four backgrounds run from 3007: collapsed, collapsed and selected, expanded, expanded
    // and selected. The last of them is 3007 + 2 + 1 = 3010.
    const int background = kGroupBackground + 2 * (m_expanded ? 1 : 0) + (selected ? 1 : 0);
    setBackground(background, background);
    moveTo(origin);
    layoutSigns();
}

void CGroupIndicatorBlock::setExpanded(bool expanded, bool relayoutView)
{
    // Stored first, as setSelected picks the background by it and layoutSigns returns early
    // without it.
    m_expanded = expanded;
    setSelected(m_selected);
    if (!m_created)
        return;
    m_expand->setOn(expanded);
    if (!expanded)
        hideSigns(m_signOrigin);
    if (relayoutView)
        postRelayout();
}

// A true hide disables the buttons and false enables them. A button whose property the model does
// not have is left as createItems made it.
void CGroupIndicatorBlock::enableSoloButtons(bool hide)
{
    if (m_hasSolo && m_solo)
        m_solo->setDisabled(hide);
    if (m_hasClearSolo && m_clearSolo)
        m_clearSolo->setDisabled(hide);
}

void CGroupIndicatorBlock::enableMuteButton(bool hide)
{
    if (m_hasMute && m_mute)
        m_mute->setDisabled(hide);
}

void CGroupIndicatorBlock::setMembersButton(bool on)
{
    if (!m_members)
        return;
    m_members->setOn(on);
    m_members->setDisabled(on);
}

void CGroupIndicatorBlock::onPropertyChanged(const PA& address, uint32_t)
{
    if (!m_created)
        return;
    const PA node = address.nodeAddr();
    if (node == m_address || (m_isSubnetGroup && node == m_bridge)) {
        // The mark is set before the view is told, so that the update the view asks for cannot
        // miss it.
        m_changed = true;
        if (m_view)
            m_view->stripChanged(false);
    }
}

void CGroupIndicatorBlock::applyModelChanges(bool inSight, uint32_t soloActiveChanges)
{
    // Out of sight the shown count stays behind, so the change is caught up later: with 4 shown
    // and a count of 6, this asks for no refresh until the strip is in sight, then for one, and 6
    // is stored.
    const bool soloActiveChanged = m_isSubnetGroup && inSight && soloActiveChanges != m_soloActiveShown;
    if (inSight)
        m_soloActiveShown = soloActiveChanges;
    // The mark is cleared before the read, so a change that comes in during refresh sets it again
    // and is taken up next time. It stands first in the condition, so that it is cleared even when
    // the solo-active count alone would do.
    if (m_changed.exchange(false) || soloActiveChanged)
        refresh();
}

void CGroupIndicatorBlock::onViewChange(IView*, int kind, const PA&)
{
    if (kind != E_STATE_CHANGED || !m_created)
        return;
    // Cleared first, so that only an offline bridge puts a warning back and keeps the warning LED
    // lit below.
    m_counts = {};
    if (m_isSubnetGroup) {
        m_bridgeOffline = readBridgeOffline();
        if (m_bridgeOffline)
            setOfflineCounts();
    }
    // A change of mode ends what the poll data said, and offline no poll cycle follows to
    // repaint an LED once its hold is over: the LEDs show the new state at once.
    m_faultLed->setOnNow(false);
    m_warningLed->setOnNow(m_counts.warnings != 0);
    layoutSigns();
    m_meter->reset();
    m_clip->setOnNow(false);
}

} // namespace ui
