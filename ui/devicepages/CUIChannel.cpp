/*
 * Shows one channel live: level and temperature meters, lamps, fault and warning lists, and the
 * solo and mute buttons. Poll data is merged into m_pending under m_pollLock, and a posted message
 * has the user-interface thread take it and run applyPollEntry(). Property changes are posted too,
 * as raw addresses, and onPropertyChangedHere() re-reads the model for the labels, buttons and
 * disabled look. m_bInitialised keeps poll entries from being shown before the items are built and
 * after the window goes.
 */
#include "ui/devicepages/CUIChannel.h"

#include <algorithm>
#include <array>

#include "VorUzu/IDeviceCommonUI.h"
#include "document/INetworkSession.h"
#include "document/TarnixDoc.h"
#include "platform/Clock.h"
#include "res/Strings.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CVUIndicatorItem.h"

namespace {

// The page to itself: a poll entry is waiting under the page's lock.
constexpr unsigned WM_USER_POLL_ENTRY = ui::WM_USER_NODE_CHANGED + 1;

// Skin elements.
constexpr int kBackground = 2500, kBackgroundDisabled = 2501;
constexpr int kBack = 2502, kBackPressed = 2503;
constexpr int kLevelBar = 2504, kTemperatureBar = 2505;
constexpr int kClipUnlit = 2506, kClipLit = 2507;
constexpr int kFaultUnlit = 2508, kFaultLit = 2509;
constexpr int kWarningUnlit = 2510, kWarningLit = 2511;
constexpr int kCurrentUnlit = 2512, kCurrentLit = 2513, kCurrentYellow = 2514;
constexpr int kPowerUnlit = 2517, kPowerLit = 2518, kPowerYellow = 2519, kPowerRed = 2520;
constexpr int kDeviceNameFace = 2521, kChannelNameFace = 2522;
constexpr int kMuteUp = 2523, kMuteLitUp = 2524, kMuteLitDown = 2525, kMuteDisabled = 2526;
constexpr int kSoloUp = 2527, kSoloLitUp = 2528, kSoloLitDown = 2529, kSoloDisabled = 2530;
constexpr int kExpandBothUp = 2531, kExpandFaultsUp = 2534, kExpandWarningsUp = 2537;  // + 1 down, + 2 disabled
constexpr int kFaultFrameFace = 2540, kWarningFrameFace = 2541, kSpacerFace = 2542;
// The fault faces 2543 to 2546 end where the warning faces begin, so kListLines can be 4 at most
// without the two lists sharing faces.
constexpr int kFirstFaultLineFace = 2543, kFirstWarningLineFace = 2547;
// Skin colours of the name texts.
constexpr int kInfoTextColour = 1006, kGreyedTextColour = 1018;

constexpr int kTextPoints = 8;
constexpr int kLevelTop = 31;
constexpr float kTemperatureSecondLevel = 10000.0f;

// Properties of the channel, its device and the root that the page reads besides the named ones.
constexpr int I_GROUP_MUTE_COUNT = 4;
constexpr int I_GROUP_SOLO_COUNT = 22;

// Meter word.
constexpr uint32_t kMeterFaults = 0x1 | 0x4;
constexpr uint32_t kMeterWarnings = 0x2 | 0x8;
constexpr uint32_t kMeterPeakLimiter = 0x10;
constexpr int kLevelShift = 5;
constexpr uint32_t kLevelMask = 0x1F;
// Status word.
constexpr uint32_t kPowerFault = 0x8;
constexpr uint32_t kPowerWarning = 0x20;
constexpr uint32_t kHighZWarning = 0x200;
constexpr uint32_t kPowerOn = 0x2000;
constexpr int kTemperatureShift = 7;
constexpr uint32_t kTemperatureMask = 0x3;

struct SBitText {
    uint32_t bit;
    unsigned stringId;
};
// In the order the lines list them.
constexpr std::array<SBitText, 6> kFaultTexts{{{0x400, res::IDS_DIP_SWITCH_FAULT},
                                               {0x1, res::IDS_VHF_FAULT},
                                               {0x2, res::IDS_DC_FAULT},
                                               {0x4, res::IDS_TEMPERATURE_FAULT},
                                               {kPowerFault, res::IDS_POWER_FAULT},
                                               {0x10, res::IDS_SHORT_CIRCUIT_FAULT}}};

// A meter word of 0x3E1 gives 0x3E1 >> 5 = 31, the full scale, while its lowest bit is one of the
// fault flags.
uint32_t levelOf(uint32_t meter) { return (meter >> kLevelShift) & kLevelMask; }

} // namespace

// Starting the decay clock here keeps the first paint from decaying by the whole tick count.
CUIChannel::CUIChannel() : m_lastDecayTime(platform::getTickCount()) {}

CUIChannel::~CUIChannel() = default;

// m_chAddr is set first because commonUI() looks the device up through it. The change subscription
// covers the root, since the device's label and the solo-active flag lie outside the channel's own
// node.
bool CUIChannel::create(const tagPROP_ADDR_BF& address, IDevUI* parent)
{
    m_chAddr = address;
    bindParent(parent);
    CTarnixDoc* doc = document();
    if (!doc || !commonUI())
        return false;
    subscriptions().toPoll(*doc, *this);
    subscriptions().toChanges(*doc, *this, PA_ROOT);
    return createWindow();
}

// The items must exist before the labels are filled and the block is measured. The refreshes at
// the end work on them too: refreshDisabledState() asks whether the expand buttons are enabled.
bool CUIChannel::onInitDialog()
{
    CDialog::onInitDialog();
    buildItems();
    refreshLabels();
    sizeToBlock();
    m_bInitialised = true;
    refreshDisabledState();
    refreshSoloButton();
    refreshMuteButton();
    return true;
}

// The expand buttons start disabled and the frames, spacer and list lines hidden; the first entry
// with a status word opens them in applyPollEntry() as needed.
bool CUIChannel::buildItems()
{
    CDevIndicatorBlock& block = *getBlock();
    setBackground(kBackground);
    addButton(kBackItem, kBack, kBackPressed, -1, -1, false);
    for (const auto& [item, up] : {std::pair{kExpandBoth, kExpandBothUp}, {kExpandFaults, kExpandFaultsUp},
                                   {kExpandWarnings, kExpandWarningsUp}}) {
        addButton(item, up, up + 1, up + 2, up + 2, true);
        block.getItem(item)->setDisabled(true);
    }
    for (const auto& [item, face] :
         {std::pair{kFaultFrame, kFaultFrameFace}, {kWarningFrame, kWarningFrameFace}, {kSpacer, kSpacerFace}}) {
        addIcon(item, face);
        setItemHidden(item, true);
    }
    const ui::COLORREF textColour = ui::getBitmapPool()->getColor(kInfoTextColour);
    for (int line = 0; line < kListLines; ++line) {
        addText(kFirstFaultLine + line, kFirstFaultLineFace + line, "", kTextPoints, textColour);
        setItemHidden(kFirstFaultLine + line, true);
    }
    for (int line = 0; line < kListLines; ++line) {
        addText(kFirstWarningLine + line, kFirstWarningLineFace + line, "", kTextPoints, textColour);
        setItemHidden(kFirstWarningLine + line, true);
    }
    addLed(kClip, kClipUnlit, kClipLit);
    auto* level = new ui::CVUIndicatorItem(&block, true);
    level->setMeterFaces(kLevelBar, -1);
    level->setRange(kLevelTop, 1);
    block.addItem(kLevel, level);
    auto* temperature = new ui::CVUIndicatorItem(&block, false);
    temperature->setMeterFaces(kTemperatureBar, -1);
    temperature->setRange(100, 0);
    temperature->setLevels(0, kTemperatureSecondLevel);
    block.addItem(kTemperature, temperature);
    addLed(kFaultLed, kFaultUnlit, kFaultLit);
    addLed(kWarningLed, kWarningUnlit, kWarningLit);
    addLed(kPower, kPowerUnlit, kPowerLit);
    addLed(kOutputCurrent, kCurrentUnlit, kCurrentLit);
    addText(kDeviceName, kDeviceNameFace, "", kTextPoints, textColour);
    addText(kChannelName, kChannelNameFace, "", kTextPoints, textColour);
    addButton(kSolo, kSoloUp, kSoloLitDown, kSoloDisabled, kSoloDisabled, true);
    addButton(kMute, kMuteUp, kMuteLitDown, kMuteDisabled, kMuteDisabled, true);
    return true;
}

// ---- Clicks -------------------------------------------------------------------------------------

bool CUIChannel::onItemClicked(ui::CIndicatorItem* item, int itemId)
{
    CTarnixDoc* doc = document();
    switch (itemId) {
    case kBackItem:
        goBack();
        break;
    case kExpandBoth:
        // These two flags store what the user wants, not what is visible: showLists() and
        // applyPollEntry() combine them with whether there is anything to list.
        m_bFaultsExpanded = m_bWarningsExpanded = item->isOn();
        showLists();
        for (int line = 0; line < kListLines; ++line) {
            setItemHidden(kFirstFaultLine + line, !m_bFaultsExpanded);
            setItemHidden(kFirstWarningLine + line, !m_bWarningsExpanded);
        }
        break;
    case kExpandFaults:
    case kExpandWarnings: {
        const bool faults = itemId == kExpandFaults;
        bool& expanded = faults ? m_bFaultsExpanded : m_bWarningsExpanded;
        expanded = !expanded;
        const int frame = faults ? kFaultFrame : kWarningFrame;
        const int firstLine = faults ? kFirstFaultLine : kFirstWarningLine;
        setItemHidden(frame, !expanded);
        for (int line = 0; line < kListLines; ++line)
            setItemHidden(firstLine + line, !expanded);
        setItemOn(kExpandBoth, (isItemEnabled(kExpandFaults) && m_bFaultsExpanded) ||
                                   (isItemEnabled(kExpandWarnings) && m_bWarningsExpanded));
        // The spacer shows only while both frames do; with one list open and the other closed it
        // stays hidden.
        setItemHidden(kSpacer, isItemHidden(kFaultFrame) || isItemHidden(kWarningFrame));
        break;
    }
    case kSolo:
    case kMute: {
        if (!doc)
            break;
        const int index = itemId == kSolo ? I_SOLO_IND : I_MUTE_IND;
        const tagPROP_ADDR_BF property = makePA(m_chAddr, index);
        if (isOperationsLocked()) {
            // The button goes back to what the channel holds.
            int value = 0;
            if (doc->getFacade().getProperty(property, value))
                item->setOn(value != 0);
        } else {
            // The button has already changed when this runs, so its state is the value asked for.
            doc->getFacade().setProperty(property, item->isOn() ? 1 : 0);
        }
        break;
    }
    default:
        break;
    }
    update();
    return true;
}

// Both lists after the "both" button: each frame shows while its button is enabled and its list
// wanted, and the button shows whether it is.
void CUIChannel::showLists()
{
    const bool faults = isItemEnabled(kExpandFaults) && m_bFaultsExpanded;
    const bool warnings = isItemEnabled(kExpandWarnings) && m_bWarningsExpanded;
    setItemHidden(kFaultFrame, !faults);
    setItemOn(kExpandFaults, faults);
    setItemHidden(kWarningFrame, !warnings);
    setItemOn(kExpandWarnings, warnings);
    setItemHidden(kSpacer, !faults || !warnings);
}

// ---- Live data ----------------------------------------------------------------------------------

void CUIChannel::onPollData(IMeterDataService::CSetHandle* set)
{
    if (!set || !set->values)
        return;
    // Looks for this channel's value with something new in it and stops at the first; values of
    // other channels and unchanged ones are passed over.
    for (const IMeterDataService::CMDValue* value : *set->values) {
        if (!value || value->address != m_chAddr)
            continue;
        const bool hasMeter = value->fastChanged && *value->fastChanged != 0;
        const bool hasStatus = value->indicatorChanged && *value->indicatorChanged != 0;
        if (!hasMeter && !hasStatus)
            continue;
        {
            std::lock_guard<std::mutex> hold(m_pollLock);
            // Entries not shown yet add up: the newest words, every kind of data they brought.
            m_pending.online = value->present;
            m_pending.hasMeter = m_pending.hasMeter || hasMeter;
            m_pending.hasStatus = m_pending.hasStatus || hasStatus;
            if (hasMeter)
                m_pending.meter = value->fastMeterWord;
            // A status entry brings the meter word along, because applyPollEntry() takes the fault
            // and warning flags and the level for the current lamp from it. Without that, a
            // freshly reset m_pending would be shown with no real meter word.
            if (hasStatus) {
                m_pending.status = value->indicatorWord;
                m_pending.meter = value->fastMeterWord;
            }
            m_bPending = true;
        }
        // Posted after the lock is released. One queued message will do for several entries, since
        // the handler takes all that has been merged.
        ui::postMessageOnce(m_selfHandle, WM_USER_POLL_ENTRY);
        return;
    }
}

// Asks for a repaint each cycle even when no word changed, so afterPaint() can let the level fall.
void CUIChannel::onPollCycle() { ui::invalidateAsync(m_selfHandle); }

// Entries for a disabled page are dropped, not kept for later. The meter part drives the clip lamp
// and the level; the status part does the other lamps, the lists and the temperature.
void CUIChannel::applyPollEntry(const SPollEntry& entry)
{
    if (!m_bInitialised || m_bDisabled)
        return;
    const uint32_t level = levelOf(entry.meter);
    if (entry.hasMeter) {
        setItemOn(kClip, level == kLevelMask);
        if (auto* meter = itemAs<ui::CVUIndicatorItem>(kLevel))
            meter->setLevels(static_cast<float>(level), kTemperatureSecondLevel);
    }
    if (entry.hasStatus) {
        const bool fault = (entry.meter & kMeterFaults) != 0;
        const bool warning = (entry.meter & kMeterWarnings) != 0;
        setItemOn(kFaultLed, fault);
        setItemOn(kWarningLed, warning);
        setItemDisabled(kExpandBoth, !fault && !warning);
        setItemDisabled(kExpandFaults, !fault);
        setItemDisabled(kExpandWarnings, !warning);
        setItemOn(kExpandBoth, (isItemEnabled(kExpandFaults) && m_bFaultsExpanded) ||
                                   (isItemEnabled(kExpandWarnings) && m_bWarningsExpanded));
        for (const auto& [active, expanded, frame, firstLine, button] :
             {std::tuple{fault, m_bFaultsExpanded, kFaultFrame, kFirstFaultLine, kExpandFaults},
              std::tuple{warning, m_bWarningsExpanded, kWarningFrame, kFirstWarningLine, kExpandWarnings}}) {
            // A list shows only when its condition is active and the user has it expanded, but the
            // wish outlives the condition: a fault that clears and comes back opens its list
            // again.
            const bool shown = active && expanded;
            setItemHidden(frame, !shown);
            for (int line = 0; line < kListLines; ++line)
                setItemHidden(firstLine + line, !shown);
            setItemOn(button, shown || expanded);
        }
        setItemHidden(kSpacer, isItemHidden(kFaultFrame) || isItemHidden(kWarningFrame));
        fillFaultLines(entry);
        fillWarningLines(entry);

        if (auto* current = itemAs<ui::CLedIndicatorBlock>(kOutputCurrent)) {
            // The first face is the off state and the second the on state, so two settings make
            // three looks: level 0 is unlit, a level with status bit 0x200 set is yellow, and a
            // level without it is lit.
            current->setFaces(level != 0 ? kCurrentYellow : kCurrentUnlit, kCurrentLit, -1, -1);
            current->setOn(level != 0 && (entry.status & kHighZWarning) == 0);
        }
        const bool poweredOn = (entry.status & kPowerOn) != 0;
        if (auto* power = itemAs<ui::CLedIndicatorBlock>(kPower)) {
            // The on state follows the desired power, so the faces carry the actual one. Without a
            // fault, desired on but bit 0x2000 missing shows unlit, and desired off shows yellow
            // under a warning. A fault shows red only while power is desired.
            if (entry.status & kPowerFault)
                power->setFaces(kPowerUnlit, kPowerRed, -1, -1);
            else
                power->setFaces((entry.status & kPowerWarning) ? kPowerYellow : kPowerUnlit,
                                poweredOn ? kPowerLit : kPowerUnlit, -1, -1);
            bool desired = false;
            if (CTarnixDoc* doc = document())
                doc->getFacade().getProperty(makePA(deviceAddr(), I_DESIRED_PWR_ON), desired);
            power->setOn(desired);
        }
        unsigned temperature = 0;
        if (IDeviceCommonUI* device = commonUI())
            device->getChannelTemperature(temperature, static_cast<int>(m_chAddr.channel()));
        // While powered, the bar is given at least 2 of its 100, so a reading of 0 still counts as
        // 2; without power it goes to 0.
        if (auto* meter = itemAs<ui::CVUIndicatorItem>(kTemperature))
            meter->setLevels(poweredOn ? static_cast<float>(std::max(temperature, 2u)) : 0.0f,
                             kTemperatureSecondLevel);
    }
    update();
}

// Clears the lines, then fills them in table order from the top; faults beyond kListLines are left
// out. A status of 0x403 lists the DIP switch fault first, then VHF, then DC, although 0x400 is
// the highest of the three bits.
void CUIChannel::fillFaultLines(const SPollEntry& entry)
{
    int line = 0;
    for (int n = 0; n < kListLines; ++n)
        setItemText(kFirstFaultLine + n, "");
    for (const SBitText& fault : kFaultTexts)
        if ((entry.status & fault.bit) && line < kListLines)
            setItemText(kFirstFaultLine + line++, res::loadString(fault.stringId));
}

// Draws on the online flag, the meter word and the status word. The array order decides which
// warnings are kept when more than kListLines are active.
void CUIChannel::fillWarningLines(const SPollEntry& entry)
{
    // A two-bit number and not two flags: status 0x80 gives 1, 0x100 gives 2, and 0x180 gives 3,
    // which matches neither temperature text.
    const uint32_t temperature = (entry.status >> kTemperatureShift) & kTemperatureMask;
    const std::array<std::pair<bool, unsigned>, 9> warnings{{
        {!entry.online, res::IDS_OFFLINE},
        {(entry.status & 0x800) != 0, res::IDS_DIP_SWITCH_WARNING},
        {(entry.meter & kMeterPeakLimiter) != 0, res::IDS_CURRENT_PEAK_LIMITER},
        {(entry.status & kPowerWarning) != 0, res::IDS_POWER_WARNING},
        {(entry.status & 0x40) != 0, res::IDS_POWER_AVERAGE_LIMITER},
        {temperature == 1, res::IDS_TEMPERATURE_WARNING},
        {temperature == 2, res::IDS_SECOND_TEMP_WARNING},
        {(entry.status & kHighZWarning) != 0, res::IDS_HIGH_Z_WARNING},
        {(entry.status & 0x1000) != 0, res::IDS_NOT_VERIFIED_WARNING},
    }};
    int line = 0;
    for (int n = 0; n < kListLines; ++n)
        setItemText(kFirstWarningLine + n, "");
    for (const auto& [active, stringId] : warnings)
        if (active && line < kListLines)
            setItemText(kFirstWarningLine + line++, res::loadString(stringId));
}

// Lets the level meter fall by the time since the last decay. Unsigned subtraction keeps the step
// right when the tick count wraps: from 0xFFFFFFFB to 5 is 10 ticks, passed on as 0.01. Repaints
// within the same tick change nothing.
void CUIChannel::afterPaint()
{
    const uint32_t now = platform::getTickCount();
    if (!m_bInitialised || now == m_lastDecayTime)
        return;
    if (auto* meter = itemAs<ui::CVUIndicatorItem>(kLevel))
        meter->decay(static_cast<float>(static_cast<uint32_t>(now - m_lastDecayTime)) * 0.001f);
    m_lastDecayTime = now;
}

// ---- Model state --------------------------------------------------------------------------------

void CUIChannel::refreshDisabledState()
{
    // Only an even channel can become disabled, as the second of a pair: with I_BRIDGE_PHYS set on
    // channel 2 its page greys out while online, and channel 1 stays as it is. A failed read keeps
    // the earlier state.
    if (m_chAddr.channel() % 2 == 0) {
        bool disabled = false;
        if (CTarnixDoc* doc = document(); doc && doc->getFacade().getProperty(makePA(m_chAddr, I_BRIDGE_PHYS), disabled))
            m_bDisabled = disabled;
    }
    // Offline, the page is not disabled, whatever the flag above said.
    if (!isOnline())
        m_bDisabled = false;
    setBackground(m_bDisabled ? kBackgroundDisabled : kBackground);
    const ui::COLORREF textColour = ui::getBitmapPool()->getColor(m_bDisabled ? kGreyedTextColour : kInfoTextColour);
    for (int item : {kDeviceName, kChannelName})
        if (auto* text = itemAs<ui::CTextIndicatorBlock>(item))
            text->setTextColor(textColour);
    // This part only hides; an allowed list comes back with a click or the next status entry.
    if (m_bDisabled || !isItemEnabled(kExpandFaults)) {
        setItemHidden(kFaultFrame, true);
        for (int line = 0; line < kListLines; ++line)
            setItemHidden(kFirstFaultLine + line, true);
    }
    if (m_bDisabled || !isItemEnabled(kExpandWarnings)) {
        setItemHidden(kWarningFrame, true);
        for (int line = 0; line < kListLines; ++line)
            setItemHidden(kFirstWarningLine + line, true);
    }
    if (m_bDisabled || (!isItemEnabled(kExpandFaults) && !isItemEnabled(kExpandWarnings)))
        setItemHidden(kSpacer, true);
    for (int item : {kExpandBoth, kExpandFaults, kExpandWarnings})
        setItemHidden(item, m_bDisabled);
    // Runs through the ids by number, so an item whose id is placed between kClip and kMute is
    // hidden and shown along with these.
    for (int item = kClip; item <= kMute; ++item)
        setItemHidden(item, m_bDisabled);
}

// The on state is the channel's own solo, while the off face tells of a group's: solo 0 with a
// group count of 1 leaves the button up but lit. Nothing changes while the button is held down, so
// a press in progress is not disturbed.
void CUIChannel::refreshSoloButton()
{
    int solo = 0;
    int groupSolo = 0;
    if (!readInt(makePA(m_chAddr, I_SOLO_IND), solo) || !readInt(makePA(m_chAddr, I_GROUP_SOLO_COUNT), groupSolo))
        return;
    auto* button = itemAs<ui::CButtonIndicatorBlock>(kSolo);
    if (!button || button->isHeldDown())
        return;
    button->setFaces(groupSolo != 0 ? kSoloLitUp : kSoloUp, kSoloLitDown, kSoloDisabled, kSoloDisabled);
    button->setOn(solo != 0);
}

// The on state is the channel's own mute; the off face lights when something else silences the
// channel: a group, the subnet, or a solo elsewhere.
void CUIChannel::refreshMuteButton()
{
    CTarnixDoc* doc = document();
    if (!doc)
        return;
    bool soloActive = false;
    doc->getFacade().getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), soloActive);
    bool mutedBySolo = false;
    // While a solo is active, a channel that is soloed neither itself nor through a group counts
    // as muted.
    if (soloActive) {
        int solo = 0;
        int groupSolo = 0;
        readInt(makePA(m_chAddr, I_SOLO_IND), solo);
        readInt(makePA(m_chAddr, I_GROUP_SOLO_COUNT), groupSolo);
        mutedBySolo = solo == 0 && groupSolo == 0;
    }
    int mute = 0;
    int subnetMute = 0;
    int groupMute = 0;
    if (!readInt(makePA(m_chAddr, I_MUTE_IND), mute) || !readInt(makePA(m_chAddr, I_MUTE_SUBNET_SUM), subnetMute) ||
        !readInt(makePA(m_chAddr, I_GROUP_MUTE_COUNT), groupMute))
        return;
    auto* button = itemAs<ui::CButtonIndicatorBlock>(kMute);
    if (!button || button->isHeldDown())
        return;
    const bool mutedElsewhere = groupMute != 0 || subnetMute != 0 || mutedBySolo;
    button->setFaces(mutedElsewhere ? kMuteLitUp : kMuteUp, kMuteLitDown, kMuteDisabled, kMuteDisabled);
    button->setOn(mute != 0);
}

// A label that cannot be read keeps the text shown before.
void CUIChannel::refreshLabels()
{
    CTarnixDoc* doc = document();
    if (!doc)
        return;
    CSTLString label;
    if (doc->getFacade().getProperty(makePA(deviceAddr(), I_CANVAS_LABEL), label))
        setItemText(kDeviceName, label.c_str());
    if (doc->getFacade().getProperty(makePA(m_chAddr, I_CANVAS_LABEL), label))
        setItemText(kChannelName, label.c_str());
}

// Filters on the notifying thread, then posts, since the root subscription also brings changes of
// other devices. The solo-active flag passes from whatever node it is reported.
void CUIChannel::onPropertyChanged(const tagPROP_ADDR_BF& address, uint32_t /*reserved*/)
{
    const bool ofChannel = address.nodeAddr() == m_chAddr;
    const bool labelOfDevice =
        address.propIndex() == I_CANVAS_LABEL && withDevice(address, address.device()) == deviceAddr();
    if (ofChannel || labelOfDevice || address.propIndex() == I_SOLO_ACTIVE)
        ui::postMessage(m_selfHandle, ui::WM_USER_NODE_CHANGED, 0, static_cast<ui::LPARAM>(address.raw));
}

// Any change of the channel redoes both buttons, as the mute face also depends on the solo values;
// the disabled look is redone only for I_BRIDGE_PHYS.
void CUIChannel::onPropertyChangedHere(const tagPROP_ADDR_BF& address)
{
    if (m_bInitialised && address.nodeAddr() == m_chAddr) {
        if (address.propIndex() == I_BRIDGE_PHYS)
            refreshDisabledState();
        refreshSoloButton();
        refreshMuteButton();
        update();
    } else if (m_bInitialised && address.propIndex() == I_SOLO_ACTIVE) {
        refreshMuteButton();
        update();
    }
    if (address.propIndex() == I_CANVAS_LABEL && withDevice(address, address.device()) == deviceAddr()) {
        refreshLabels();
        update();
    }
}

// Going offline clears the level and the clip lamp, and refreshDisabledState() then lifts the
// disabled look. A configuration change re-reads the labels only when it concerns the channel or
// its device.
void CUIChannel::onViewChange(IView* /*sender*/, int kind, const tagPROP_ADDR_BF& address)
{
    if (kind == IView::E_STATE_CHANGED && !isOnline()) {
        if (auto* meter = itemAs<ui::CVUIndicatorItem>(kLevel))
            meter->reset();
        setItemOn(kClip, false);
        refreshDisabledState();
        update();
    } else if (kind == IView::E_CONFIG_CHANGED &&
               (address.nodeAddr() == m_chAddr || address.nodeAddr() == deviceAddr())) {
        refreshLabels();
        update();
    }
}

ui::LRESULT CUIChannel::onMessage(unsigned message, ui::WPARAM wParam, ui::LPARAM lParam)
{
    switch (message) {
    case WM_USER_POLL_ENTRY: {
        // Takes the entry and resets it under the lock, then draws without the lock so
        // onPollData() does not wait for the drawing.
        SPollEntry entry;
        {
            std::lock_guard<std::mutex> hold(m_pollLock);
            if (!m_bPending)
                return 0;
            entry = std::exchange(m_pending, SPollEntry{});
            m_bPending = false;
        }
        applyPollEntry(entry);
        return 0;
    }
    case ui::WM_USER_NODE_CHANGED:
        onPropertyChangedHere(tagPROP_ADDR_BF(static_cast<uint32_t>(lParam)));
        return 0;
    case ui::WM_DESTROY:
        m_bInitialised = false;
        break;
    default:
        break;
    }
    return CDetailPage::onMessage(message, wParam, lParam);
}

// ---- Helpers ------------------------------------------------------------------------------------

bool CUIChannel::isItemEnabled(int itemId) const
{
    // A missing item counts as not enabled here and as hidden in isItemHidden(), so its list is
    // taken as closed.
    const ui::CIndicatorItem* item = getBlock()->getItem(itemId);
    return item && !item->isDisabled();
}

bool CUIChannel::isItemHidden(int itemId) const
{
    const ui::CIndicatorItem* item = getBlock()->getItem(itemId);
    return !item || item->isHidden();
}

void CUIChannel::setItemOn(int itemId, bool on)
{
    if (ui::CIndicatorItem* item = getBlock()->getItem(itemId))
        item->setOn(on);
}

void CUIChannel::setItemDisabled(int itemId, bool disabled)
{
    if (ui::CIndicatorItem* item = getBlock()->getItem(itemId))
        item->setDisabled(disabled);
}

bool CUIChannel::isOperationsLocked() const
{
    CTarnixDoc* doc = document();
    return doc && doc->isOperationsLocked();
}

bool CUIChannel::isOnline() const
{
    CTarnixDoc* doc = document();
    return doc && doc->getMode().getValue() == CAppState::CMode::ONLINE;
}

// Looked up anew on each call and null when the document or the device's face is absent, so
// callers test it before use.
IDeviceCommonUI* CUIChannel::commonUI() const
{
    CTarnixDoc* doc = document();
    return doc ? dynamic_cast<IDeviceCommonUI*>(doc->getFacade().getDeviceUI(deviceAddr())) : nullptr;
}

tagPROP_ADDR_BF CUIChannel::deviceAddr() const { return withDevice(m_chAddr, m_chAddr.device()); }

bool CUIChannel::readInt(const tagPROP_ADDR_BF& address, int& value) const
{
    CTarnixDoc* doc = document();
    return doc && doc->getFacade().getProperty(address, value);
}
