#include "ui/toolkit/CChIndicatorBlock.h"

#include <new>

#include "VorUzu/ChannelStatusWords.h"
#include "core/STLString.h"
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

// Skin elements of the channel strip.
enum : int {
    kLabelFont = 1,
    kGreyedText = 1018,
    kBackground = 3509, kDisabledBackground = 3510, kSelectedBackground = 3511,
    kExpandedBackground = 3512, kExpandedSelectedBackground = 3513,
    kFocusedIcon = 3517, kBridgedIcon = 3518, kBridgedFocusedIcon = 3519,
    kLabel = 3520,
    kSoloViaGroup = 3522, kSoloLit = 3523, kSoloDisabled = 3524,
    kOkLit = 3526,
    kExpandLit = 3528, kExpandDisabled = 3529,
    kFaultLit = 3531,
    kExpandFwLit = 3533, kExpandFwDisabled = 3534,
    kWarningLit = 3536,
    kClipLit = 3538,
    kBar = 3539,
    kMuteOther = 3544, kMuteLit = 3545, kMuteDisabled = 3546,
    kDetailsLit = 3548,
    kOkSign = 3549,
};

constexpr uint32_t kLevelBits = CChannelIndicatorWord::LEVEL_MASK;

// The signs of an expanded strip: what they show and when. Faults are read from the detailed
// status word, the match (DIP-switch) flags and the limiter from the indicator word.
struct Sign {
    int face;
    bool (*shows)(uint32_t indicator, uint32_t status);
};
using W = CChannelStatusWord;
using I = CChannelIndicatorWord;
const Sign kFaultSigns[] = {
    {1508, [](uint32_t i, uint32_t s) {  // "ProtectFaultSign": protection, or a fault not told apart
         return (s & (W::VHF_FAULT | W::DC_FAULT)) != 0 || ((i & I::FAULT) && !(s & W::FAULTS));
     }},
    {1509, [](uint32_t, uint32_t s) { return (s & W::TEMP_FAULT) != 0; }},     // "TempFaultSign"
    {1507, [](uint32_t, uint32_t s) { return (s & W::POWER_FAULT) != 0; }},    // "PwrOffFaultSign"
    {1510, [](uint32_t, uint32_t s) { return (s & W::SHORT_CIRCUIT) != 0; }},  // "OutCurrFaultSign"
    {1512, [](uint32_t i, uint32_t) { return (i & I::DIP_FAULT) != 0; }},      // "MatchFaultSign"
};
const Sign kWarningSigns[] = {
    {1515, [](uint32_t, uint32_t s) { return W::tempLevel(s) != 0; }},              // "TempWarningSign"
    {1519, [](uint32_t, uint32_t s) { return (s & W::POWER_WARNING) != 0; }},       // "PowerWarningSign"
    {1522, [](uint32_t, uint32_t s) { return (s & W::AVERAGE_LIMITER) != 0; }},     // "ProtectWarningSign"
    {1518, [](uint32_t i, uint32_t) { return (i & I::LIMITER) != 0; }},             // "ClipWarningSign"
    {1516, [](uint32_t, uint32_t s) { return (s & W::HIGH_Z) != 0; }},              // "HighZWarningSign"
    {1520, [](uint32_t i, uint32_t) { return (i & I::DIP_WARNING) != 0; }},         // "MatchWarningSign"
};
// The device's connection state: below 2 the device is not online.
constexpr int kOfflineSign = 1514;  // "OfflineWarningSign"
constexpr unsigned kAddressBit10 = 1u << 10;

bool isMuteOrSolo(int index)
{
    switch (index) {
    case I_MUTE_IND:
    case I_MUTE_GRP_SUM:
    case I_MUTE_SUBNET_SUM:
    case I_MUTE_IND_TOT:
    case I_SOLO_GRP:
    case I_SOLO_IND:
    case I_SOLO_TOT:
        return true;
    default:
        return false;
    }
}

} // namespace

CChIndicatorBlock::CChIndicatorBlock(const PA& channel, IPropertyAccess& properties, INetworkSession& network)
    : CMeterStrip(channel, properties, network)
{
    m_faultSigns.reserve(10);
    m_warningSigns.reserve(10);
    // What the strip shows comes from its channel, its amplifier's connection state and the
    // root's solo (another channel's solo mutes this one): it hears the first two alone, and
    // its pane the root's solo for all its strips. Under the amplifier's whole address each
    // change of a channel reached the eight strips of its amplifier, so the solo reset going
    // online called every strip of a view of the whole network eight times per channel change;
    // with each strip hearing the root's solo it called them all twice more.
    m_network.subscribe(this, channel);
    m_network.subscribe(this, makePA(withChannel(channel, 0), I_CONN_STATE));
}

CChIndicatorBlock::~CChIndicatorBlock() { leaveNetwork(); }

bool CChIndicatorBlock::readInt(int index, int& value) { return m_properties.getProperty(propertyOf(index), value); }

bool CChIndicatorBlock::evaluateDisabledRule()
{
    if (!m_view || !m_view->isDocumentOnline() || (m_address.raw & kAddressBit10))
        return false;
    bool bridgedPhysically = false;
    return m_properties.getProperty(propertyOf(I_BRIDGE_PHYS), bridgedPhysically) && bridgedPhysically;
}

bool CChIndicatorBlock::createItems(IStripHost* view)
{
    if (m_created)
        return true;
    attachView(view);
    m_disabled = evaluateDisabledRule();
    setInputDisabled(m_disabled);
    if (!(m_disabled ? setBackground(kDisabledBackground, kDisabledBackground)
                     : setBackground(kBackground, kSelectedBackground)))
        return false;
    try {
        m_icon = new CIconIndicatorBlock(this);
        m_icon->setTransparent(true);
        addItem(ID_ICON, m_icon);
        chooseIconFaces();

        m_label = addLabel(ID_LABEL, kLabel, kLabelFont);
        if (m_disabled)
            m_label->setTextColor(getBitmapPool()->getColor(kGreyedText));
        CSTLString label;
        if (m_properties.getProperty(propertyOf(I_CANVAS_LABEL), label))
            m_label->setText(label.c_str());

        auto latching = [this](int id, int on, int disabled) {
            return addButton(id, -1, on, disabled, disabled, true);
        };
        m_solo = latching(ID_SOLO, kSoloLit, kSoloDisabled);
        m_hasSolo = m_properties.isAddrValid(propertyOf(I_SOLO_IND));
        m_solo->setDisabled(!m_hasSolo);
        m_ok = addLed(ID_OK, kOkLit);
        m_expand = latching(ID_EXPAND, kExpandLit, kExpandDisabled);
        m_faultLed = addLed(ID_FAULT, kFaultLit);
        m_expandFw = latching(ID_EXPAND_FW, kExpandFwLit, kExpandFwDisabled);
        m_warningLed = addLed(ID_WARNING, kWarningLit);
        m_clip = addLed(ID_CLIP, kClipLit);
        m_meter = addMeter(ID_METER, kBar, -1);
        m_mute = latching(ID_MUTE, kMuteLit, kMuteDisabled);
        m_hasMute = m_properties.isAddrValid(propertyOf(I_MUTE_IND));
        m_mute->setDisabled(!m_hasMute);
        addButton(ID_DETAILS, -1, kDetailsLit, -1, kDetailsLit, false);
        m_okSign = addSign(ID_OK_SIGN, kOkSign);

        int id = ID_FIRST_SIGN;
        auto sign = [this, &id](int face) { return addSign(id++, face); };
        for (const Sign& fault : kFaultSigns)
            m_faultSigns.push_back(sign(fault.face));
        for (const Sign& warning : kWarningSigns)
            m_warningSigns.push_back(sign(warning.face));
        m_warningSigns.push_back(sign(kOfflineSign));
    } catch (const std::bad_alloc&) {
        return false;
    }
    m_created = true;
    // A strip of a device that is not online shows so from the start, online or offline, as
    // its neighbours made before do once the model told them: a view shown after going offline
    // looks as the one it replaced.
    refresh();
    return true;
}

void CChIndicatorBlock::chooseIconFaces()
{
    bool bridged = false;
    if (m_properties.getProperty(propertyOf(I_BRIDGE), bridged) && bridged)
        m_icon->setFaces(kBridgedIcon, kBridgedFocusedIcon, -1, -1);
    else
        m_icon->setFaces(-1, kFocusedIcon, -1, -1);
}

void CChIndicatorBlock::onItemEvent(CIndicatorItem* item)
{
    switch (item->getId()) {
    // The button shows what the model took, not what was clicked: a refused write puts it back.
    case ID_SOLO:
        if (m_properties.setProperty(propertyOf(I_SOLO_IND), item->isOn()))
            refreshSoloButton(true);
        else
            item->setOn(!item->isOn());
        break;
    case ID_MUTE:
        if (m_properties.setProperty(propertyOf(I_MUTE_IND), item->isOn()))
            refreshMuteButton(true);
        else
            item->setOn(!item->isOn());
        break;
    case ID_EXPAND:
    case ID_EXPAND_FW:
        setExpanded(item->isOn(), true);
        break;
    case ID_DETAILS:
        postViewRequest(m_window, kDeviceDetailsView, true, m_address);
        item->setOn(false);
        break;
    default:
        break;
    }
}

void CChIndicatorBlock::updateIndicators(const IMeterDataService::CMDValue& entry)
{
    if (!m_created || m_disabled)
        return;
    const uint32_t word = entry.fastMeterWord;
    const bool fault = !m_warningOverride && (word & (I::FAULT | I::DIP_FAULT));
    const bool warning = m_warningOverride || (word & (I::WARNING | I::DIP_WARNING));
    m_ok->setOn(!fault && !warning);
    m_expandFw->setDisabled(!fault && !warning);
    m_faultLed->setOn(fault);
    m_warningLed->setOn(warning);
    if (entry.fastChanged && *entry.fastChanged) {
        const int level = static_cast<int>(I::level(word));
        m_meter->setLevels(static_cast<float>(level), kLevelAboveRange);
        // Clip is full scale. Bits 8 and 9 belong to the 5-bit level here: taken as flags of
        // their own they would light the clip LED from a level of 8 of 31 upwards.
        m_clip->setOn((word & kLevelBits) == kLevelBits);
    }
    m_fault = fault;
    m_warning = warning;
    m_indicatorWord = word;
    m_statusWord = entry.indicatorWord;
    layoutSigns();
}

void CChIndicatorBlock::setExpanded(bool expanded, bool relayoutView)
{
    if (m_disabled || !m_created)
        return;
    m_expanded = expanded;
    const QPoint origin = getOrigin();
    if (expanded)
        setBackground(kExpandedBackground, kExpandedSelectedBackground);
    else
        setBackground(kBackground, kSelectedBackground);
    moveTo(origin);
    m_expand->setOn(expanded);
    m_expandFw->setOn(expanded);
    if (expanded) {
        layoutSigns();
    } else {
        hideSigns(m_okSign);
    }
    if (relayoutView)
        postRelayout();
}

void CChIndicatorBlock::layoutSigns()
{
    if (!m_expanded || !m_created)
        return;
    const Rect start = m_okSign->getRect();
    const int height = start.height();
    const int step = height + height / 6;
    QPoint at(start.left, start.top);
    auto place = [&](CIndicatorItem* sign, bool shown) {
        sign->setHidden(!shown);
        if (shown) {
            sign->moveTo(at);
            at.ry() += step;
        }
    };
    const bool healthy = !m_fault && !m_warning;
    m_okSign->setHidden(!healthy);
    if (healthy)
        at.ry() += step;
    for (size_t n = 0; n < std::size(kFaultSigns); ++n)
        place(m_faultSigns[n], !m_warningOverride && m_fault && kFaultSigns[n].shows(m_indicatorWord, m_statusWord));
    for (size_t n = 0; n < std::size(kWarningSigns); ++n)
        place(m_warningSigns[n],
              !m_warningOverride && m_warning && kWarningSigns[n].shows(m_indicatorWord, m_statusWord));
    place(m_warningSigns.back(), m_warningOverride);
}

void CChIndicatorBlock::enableSoloButtons(bool hide)
{
    if (m_created && m_hasSolo)
        m_solo->setDisabled(hide && !m_disabled);
}

void CChIndicatorBlock::enableMuteButton(bool hide)
{
    if (m_created && m_hasMute)
        m_mute->setDisabled(hide && !m_disabled);
}

void CChIndicatorBlock::refreshSoloButton(bool evenWhilePressed)
{
    if (!m_hasSolo || m_disabled || (m_solo->isPressed() && !evenWhilePressed))
        return;
    int solo = 0;
    int soloViaGroup = 0;
    if (!readInt(I_SOLO_IND, solo) || !readInt(I_SOLO_GRP, soloViaGroup))
        return;
    m_solo->setFaces(soloViaGroup ? kSoloViaGroup : -1, kSoloLit, kSoloDisabled, kSoloDisabled);
    m_solo->setOn(solo != 0);
}

void CChIndicatorBlock::refreshMuteButton(bool evenWhilePressed)
{
    if (!m_hasMute || m_disabled)
        return;
    // Another channel's solo mutes this one, unless this one is soloed itself.
    bool soloActive = false;
    if (m_properties.getProperty(makePA(PA_ROOT, I_SOLO_ACTIVE), soloActive) && soloActive) {
        int solo = 0;
        int soloViaGroup = 0;
        readInt(I_SOLO_IND, solo);
        readInt(I_SOLO_GRP, soloViaGroup);
        if (solo || soloViaGroup)
            soloActive = false;
    }
    int mute = 0;
    int subnetMute = 0;
    int groupMute = 0;
    if (!readInt(I_MUTE_IND, mute) || !readInt(I_MUTE_SUBNET_SUM, subnetMute) || !readInt(I_MUTE_GRP_SUM, groupMute))
        return;
    if (m_mute->isPressed() && !evenWhilePressed)
        return;
    const bool mutedOtherwise = groupMute || subnetMute || soloActive;
    m_mute->setFaces(mutedOtherwise ? kMuteOther : -1, kMuteLit, kMuteDisabled, kMuteDisabled);
    m_mute->setOn(mute != 0);
}

void CChIndicatorBlock::refresh()
{
    if (!m_created || m_disabled)
        return;
    CSTLString label;
    if (m_properties.getProperty(propertyOf(I_CANVAS_LABEL), label))
        m_label->setText(label.c_str());
    int state = 0;
    const PA device(m_address.raw & ~(tagPROP_ADDR_BF::CHANNEL_MASK | tagPROP_ADDR_BF::INDEX_MASK));
    const bool read = m_properties.getProperty(makePA(device, I_CONN_STATE), state);
    const bool wasOverridden = m_warningOverride;
    m_warningOverride = read && (state == 0 || state == 1);
    if (wasOverridden && !m_warningOverride) {
        // Back online: the warning told the device's absence, and its own data are still to
        // come; no LED speaks for them before.
        m_warning = false;
        m_warningLed->setOnNow(false);
        m_expandFw->setDisabled(true);
    }
    if (read && m_warningOverride) {
        m_fault = false;
        m_warning = true;
        // The device's data ended with it: no LED shows what it last said, not even for the
        // hold that keeps a short pulse in sight.
        m_ok->setOnNow(false);
        m_faultLed->setOnNow(false);
        m_warningLed->setOn(true);
        m_expandFw->setDisabled(false);
        m_meter->reset();
        m_clip->setOnNow(false);
    }
    refreshSoloButton();
    refreshMuteButton();
    layoutSigns();
}

void CChIndicatorBlock::reapplyDisabledRule()
{
    if (!m_created || (m_address.raw & kAddressBit10))
        return;
    const bool disabled = evaluateDisabledRule();
    if (disabled == m_disabled)
        return;
    const QPoint origin = getOrigin();
    if (disabled) {
        if (m_expanded)
            setExpanded(false, false);
        m_disabled = true;
        postMessage(m_window, WM_USER_PANE_UPDATE);
        setInputDisabled(true);
        setBackground(kDisabledBackground, kDisabledBackground);
        m_label->setTextColor(getBitmapPool()->getColor(kGreyedText));
        m_meter->setLevels(0, kLevelAboveRange);
        m_meter->reset();
        for (CIndicatorItem* item : {static_cast<CIndicatorItem*>(m_clip), static_cast<CIndicatorItem*>(m_ok),
                                     static_cast<CIndicatorItem*>(m_faultLed),
                                     static_cast<CIndicatorItem*>(m_warningLed),
                                     static_cast<CIndicatorItem*>(m_solo), static_cast<CIndicatorItem*>(m_mute)})
            item->setOn(false);
    } else {
        // Back in use: the strip looks as a new one would and shows the model's state at once.
        m_disabled = false;
        setInputDisabled(false);
        setBackground(kBackground, kSelectedBackground);
        SkinFontInfo font;
        getBitmapPool()->getFontInfo(kLabelFont, font);
        m_label->setTextColor(font.colour);
        refresh();
    }
    moveTo(origin);
}

void CChIndicatorBlock::markChanged(unsigned changes)
{
    // A strip out of sight keeps a mute or solo change waiting, so it cannot tell by its own
    // marks whether a message is on its way: the pane posts one for all its strips.
    m_pendingChanges.fetch_or(changes);
    if (m_view)
        m_view->stripChanged(changes == CHANGE_MUTE_SOLO);
}

void CChIndicatorBlock::onPropertyChanged(const PA& address, uint32_t)
{
    if (!m_created)
        return;
    const int index = address.propIndex();
    if (address.nodeAddr() == m_address) {
        // A mute or solo changes the buttons alone: the solo reset going online changes two of
        // them on every channel, and a whole refresh of each strip made the turn after it long.
        unsigned changes = isMuteOrSolo(index) ? CHANGE_MUTE_SOLO : CHANGE_REFRESH;
        if (index == I_BRIDGE)
            changes |= CHANGE_ICON;
        if (index == I_BRIDGE_PHYS)
            changes |= CHANGE_DISABLED_RULE;
        markChanged(changes);
        return;
    }
    const uint32_t deviceBits = tagPROP_ADDR_BF::BRIDGE_MASK | tagPROP_ADDR_BF::DEVICE_MASK;
    const bool sameDevice = (address.raw & deviceBits) == (m_address.raw & deviceBits);
    if (sameDevice && address.channel() == 0 && index == I_CONN_STATE)
        markChanged(CHANGE_DISABLED_RULE | CHANGE_REFRESH);
}

void CChIndicatorBlock::applyModelChanges(bool inSight, uint32_t soloActiveChanges)
{
    unsigned changes = m_pendingChanges.exchange(0);
    if (soloActiveChanges != m_soloActiveShown)
        changes |= CHANGE_MUTE_SOLO;
    if (!inSight && (changes & CHANGE_MUTE_SOLO)) {
        m_pendingChanges.fetch_or(CHANGE_MUTE_SOLO);
        changes &= ~unsigned(CHANGE_MUTE_SOLO);
    } else {
        m_soloActiveShown = soloActiveChanges;
    }
    if (!m_created || changes == 0)
        return;
    if (changes & CHANGE_DISABLED_RULE)
        reapplyDisabledRule();
    if (changes & CHANGE_ICON)
        chooseIconFaces();
    if (changes & CHANGE_REFRESH)
        refresh();
    if (changes & CHANGE_MUTE_SOLO) {
        refreshMuteButton();
        refreshSoloButton();
    }
}

} // namespace ui
