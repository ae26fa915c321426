/*
 * Runs a DIP switch page from a layout table: one toolkit control is created per row, and later
 * passes walk the same rows and pick them by role. Configured values come from the access object
 * and are written back there on edits; physical values and match grades are only read and
 * displayed. A click changes the control first, then the handler reads the control, stores the
 * value and redraws from the model. Polls keep the power and offline flags, which decide whether
 * the physical side or a cover is shown. build() has to succeed before polls have an effect.
 */
#include "ui/devicepages/DIPSwitchPageEngine.h"

#include <cstdio>
#include <memory>

#include "res/Strings.h"
#include "ui/devicepages/DIPLoadCalculator.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CIconIndicatorBlock.h"
#include "ui/toolkit/CIndicatorBlock.h"
#include "ui/toolkit/CLedIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CUpDnIndicator.h"

namespace ui {
namespace {

// The two colour ids are looked up in the bitmap pool by skinColour(), so the text colours follow
// the loaded skin.
constexpr int kSkinColourStepperText = 1005;
constexpr int kSkinColourValueText = 1006;
constexpr COLORREF kOverVplColour = RGB(255, 128, 0);
constexpr unsigned kStringMutedChannels = 495;
constexpr unsigned kStringNotAvailable = 580;
constexpr unsigned kStringInvalidVplSwitch = 651;
// Zero-based, so this is the fourth entry of the gain list.
constexpr int kGainIndexWhenUnlisted = 3;  // " 32" dB
// The values are matched against the channel column of the Cover rows in the layout tables, so
// both must be changed together.
enum Cover { kOfflineCover = 0, kPowerOffCover = 1, kNotReadCover = 2 };

// Without a bitmap pool the colour is 0, which is black.
COLORREF skinColour(int id)
{
    CBitmapPool* pool = getBitmapPool();
    return pool ? pool->getColor(id) : 0;
}

// The pattern must take exactly one double. " %.0f" turns 31.7 into " 32", and text beyond 63
// characters is cut off by snprintf. Because the text is rounded, the steppers are matched by
// value and not by what they show.
std::string formatFigure(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// Whatever is not Gain or Vpl counts as a plain on/off setting. A new setting with a multi-bit
// code has to be excluded here, or its switches would be read as flags.
bool isFlag(DipSetting setting) { return setting != DipSetting::Gain && setting != DipSetting::Vpl; }
// Channels count from 1 and pair up as 1+2 and 3+4. The test for greater than 0 is needed because
// 0, used by device-wide rows, is even too.
bool isSecondChannel(int channel) { return channel > 0 && channel % 2 == 0; }
// Channel 1 gives 'A', channel 3 gives 'C'.
char letterOf(int channel) { return static_cast<char>('A' + channel - 1); }

} // namespace

// No controls exist yet after construction; build() creates them.
DIPSwitchPageEngine::DIPSwitchPageEngine(const DipLayout& layout, CIndicatorBlock& block, IDipSwitchAccess& access,
                                         IDipPageHost& host)
    : m_layout(layout), m_block(block), m_access(access), m_host(host)
{
}

// ---- items ------------------------------------------------------------------------------------

const DipItem* DIPSwitchPageEngine::row(int itemId) const
{
    for (const DipItem& item : m_layout.items)
        if (item.id == itemId)
            return &item;
    // Null tells onItemClicked() that the id belongs to no row of this layout, and the click is
    // dropped.
    return nullptr;
}

// All four fields have to match. The bit counts too, so a Vpl switch is found only with its own 4,
// 2 or 1.
const DipItem* DIPSwitchPageEngine::find(DipRole role, DipSetting setting, int channel, int bit) const
{
    for (const DipItem& item : m_layout.items)
        if (item.role == role && item.setting == setting && item.channel == channel && item.bit == bit)
            return &item;
    return nullptr;
}

// A null row gives a null item, so the result of find() can be passed straight on. The setters
// below rely on this and skip whatever a layout leaves out.
CIndicatorItem* DIPSwitchPageEngine::item(const DipItem* row) const { return row ? m_block.getItem(row->id) : nullptr; }

CUpDnIndicator* DIPSwitchPageEngine::stepper(const DipItem* row) const
{
    // Null stands for a missing item as well as for one that is not a stepper.
    return dynamic_cast<CUpDnIndicator*>(item(row));
}

void DIPSwitchPageEngine::setOn(const DipItem* row, bool on) const
{
    if (CIndicatorItem* it = item(row))
        it->setOn(on);
}

void DIPSwitchPageEngine::setHidden(const DipItem* row, bool hidden) const
{
    if (CIndicatorItem* it = item(row))
        it->setHidden(hidden);
}

void DIPSwitchPageEngine::setDisabled(const DipItem* row, bool disabled) const
{
    if (CIndicatorItem* it = item(row))
        it->setDisabled(disabled);
}

void DIPSwitchPageEngine::setSecondChannelFaces(const DipItem* row, bool bridged) const
{
    CIndicatorItem* it = item(row);
    // item() returns null for a null row, so the test on the left must come first: it keeps
    // disFace from being read through a null pointer.
    if (it == nullptr || row->disFace < 0)
        return;
    // The faces are given as off, on, disabled off, disabled on. For a row with 5017 and 5019,
    // bridged shows 5019 in all four states, so the switch position no longer appears; unbridged
    // goes back to 5017, 5018, 5017, 5018.
    if (bridged)
        it->setFaces(row->disFace, row->disFace, row->disFace, row->disFace);
    else
        it->setFaces(row->face, row->face + 1, row->face, row->face + 1);
}

// Creates the control for one row according to its role. The unique_ptr owns it until the block
// takes it over at the end.
void DIPSwitchPageEngine::addItem(const DipItem& row)
{
    std::unique_ptr<CIndicatorItem> created;
    const auto button = [&](int off, int on, int disOff, int disOn, bool latching) {
        auto b = std::make_unique<CButtonIndicatorBlock>(&m_block);
        b->setFaces(off, on, disOff, disOn);
        b->setLatching(latching);
        b->setTransparent(true);
        return b;
    };
    const auto led = [&](int unlit, int lit) {
        auto l = std::make_unique<CLedIndicatorBlock>(&m_block);
        l->setFaces(unlit, lit, -1, -1);
        return l;
    };
    const auto text = [&](const char* initial, int points) {
        auto t = std::make_unique<CTextIndicatorBlock>(&m_block, false);
        t->setFaces(row.face, -1, -1, -1);
        t->setFont(points, "Arial", 0, 400, false, false);
        t->setTextColor(skinColour(kSkinColourValueText));
        t->setTextAlign(0);
        t->setText(initial);
        t->setWordWrap(false);
        return t;
    };
    switch (row.role) {
    case DipRole::Back:
        created = button(row.face, row.face + 1, -1, -1, false);
        break;
    case DipRole::ConfSwitch:
    case DipRole::PhysSwitch: {
        const bool clickable = row.role == DipRole::ConfSwitch;
        auto s = std::make_unique<CButtonIndicatorBlock>(&m_block);
        s->setLatching(true);
        // The device-wide switches with a disabled face keep it; the switches of a pair's second
        // channel take theirs from the bridged state later.
        const bool ownDisabledFace = clickable && row.disFace >= 0 && row.channel == 0;
        if (ownDisabledFace)
            s->setFaces(row.face, row.face + 1, row.disFace, row.disFace);
        else
            s->setFaces(row.face, row.face + 1, row.face, row.face + 1);
        // Physical switches only display what was read from the device, so they cannot be clicked.
        s->setDisabled(!clickable);
        created = std::move(s);
        break;
    }
    case DipRole::ConfButton:
        created = button(row.face, row.face + 1, -1, -1, true);
        break;
    case DipRole::PhysBridged: {
        // The disabled faces repeat the normal ones, so this read-only button still shows off and
        // on although it is disabled at once.
        auto b = button(row.face, row.face + 1, row.face, row.face + 1, true);
        b->setDisabled(true);
        created = std::move(b);
        break;
    }
    case DipRole::PowerButton:
        // These faces only last until build() calls setPowerFaces().
        created = button(powerFace(row, DipPowerFace::OffGreen), powerFace(row, DipPowerFace::OnGreen), -1, -1, true);
        break;
    case DipRole::PhysLed:
    case DipRole::PowerLed:
        created = led(row.face, row.face + 1);
        break;
    case DipRole::MatchLed:
        created = led(matchFaces(row).unlit, matchFaces(row).same);
        break;
    case DipRole::GainStepper:
    case DipRole::VplStepper:
    case DipRole::UnitStepper:
    case DipRole::LoadStepper: {
        auto s = std::make_unique<CUpDnIndicator>(&m_block);
        // A stepper takes seven faces in a row: the gain stepper at 5132 uses 5132 to 5138, and
        // the next one starts at 5139.
        s->createParts(row.face, row.face + 1, row.face + 2, row.face + 3, row.face + 4, row.face + 5, row.face + 6);
        s->setFont(6, "Arial Bold", 0, 400, false, false);
        s->setTextColor(skinColour(kSkinColourStepperText));
        s->setTextAlign(0);
        // The order of the options matters: updateOutputFigures() takes index 0 as Vrms. The page
        // starts with dBu.
        if (row.role == DipRole::UnitStepper) {
            s->addOption(" Vrms");
            s->addOption(" dBu");
            s->select(1, false);
        }
        created = std::move(s);
        break;
    }
    case DipRole::PhysGainText:
        // A placeholder, like the "100" below, until showPhysical() writes the value that was
        // read.
        created = text("32", 7);
        break;
    case DipRole::PhysVplText:
        created = text("100", 6);
        break;
    case DipRole::OutPwrText:
    case DipRole::VrmsText:
        created = text("", 7);
        break;
    case DipRole::ConfMarker:
    case DipRole::PhysMarker:
    case DipRole::Cover: {
        auto icon = std::make_unique<CIconIndicatorBlock>(&m_block);
        // One face for all four states, as these icons are only shown or hidden.
        icon->setFaces(row.face, row.face, row.face, row.face);
        icon->setTransparent(true);
        created = std::move(icon);
        break;
    }
    }
    // release() gives up ownership, so the block is responsible for the control from here on. A
    // role without a case above would pass on a null pointer.
    m_block.addItem(row.id, created.release());
}

// Rebuilds the option list and selects the configured gain. The comparison is exact, and a gain
// that is not in the list selects the fixed fallback index.
void DIPSwitchPageEngine::fillGainStepper(const DipItem& row, const DipSwitchValues& configured) const
{
    CUpDnIndicator* s = stepper(&row);
    if (s == nullptr)
        return;
    s->clearOptions();
    int selected = kGainIndexWhenUnlisted;
    for (std::size_t i = 0; i < configured.gainValues.size(); ++i) {
        s->addOption(formatFigure(" %.0f", configured.gainValues[i]).c_str());
        if (configured.gainValues[i] == configured.gainDb[DipSwitchValues::groupOf(row.channel)])
            selected = static_cast<int>(i);
    }
    s->select(selected, false);
}

// Moves the selection only and leaves the options alone, so fillGainStepper() must have run
// before. Unlike there, a gain that is not listed keeps the present selection.
void DIPSwitchPageEngine::selectGain(const DipItem* stepperRow, const DipSwitchValues& configured) const
{
    CUpDnIndicator* s = stepper(stepperRow);
    if (s == nullptr)
        return;
    const float gain = configured.gainDb[DipSwitchValues::groupOf(stepperRow->channel)];
    for (std::size_t i = 0; i < configured.gainValues.size(); ++i) {
        if (configured.gainValues[i] == gain) {
            s->select(static_cast<int>(i), false);
            return;
        }
    }
}

bool DIPSwitchPageEngine::build()
{
    m_block.setBackground(m_layout.background, -1);
    // The controls have to exist before anything below can fill, light or hide them.
    for (const DipItem& row : m_layout.items)
        addItem(row);
    const DipSwitchValues configured = m_access.configured();
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::GainStepper)
            continue;
        // A gain row without a usable stepper makes the build fail. m_initialised is still false
        // then, so polls and output figures stay without effect.
        if (stepper(&row) == nullptr)
            return false;
        fillGainStepper(row, configured);
    }
    fillVplLists();
    setPowerFaces(DipPowerFace::OffGreen, DipPowerFace::OnDarkGreen);
    setOn(find(DipRole::PowerButton), m_host.getDesiredPower());
    // Covers and physical markers start hidden, as nothing has been read yet; showCover() then
    // brings up the one cover that applies.
    for (const DipItem& row : m_layout.items)
        if (row.role == DipRole::PhysMarker || row.role == DipRole::Cover)
            setHidden(&row, true);
    showCover(m_host.isApplicationOnline() ? kNotReadCover : kOfflineCover);
    // Must be set before updateOutputFigures(), which returns at once without it. The load lists
    // are filled first because the figures are computed from the selected load.
    m_initialised = true;
    fillLoadLists();
    updateOutputFigures();
    return true;
}

// ---- display ----------------------------------------------------------------------------------

bool DIPSwitchPageEngine::isSecondOfBridgedPair(int channel, const DipSwitchValues& values) const
{
    // The Bridged flag is held by the first channel of a pair, so channel 4 looks at channel 3.
    // First channels and channel 0 stop at the left-hand test, and no flag is read for channel -1.
    return isSecondChannel(channel) && values.flag(DipSetting::Bridged, channel - 1);
}

// Shows one set of values on either the configured or the physical switches. For Gain and Vpl each
// switch shows its own bit of the code: code 5 lights the switches with bits 4 and 1 and leaves
// bit 2 off.
void DIPSwitchPageEngine::showSwitches(DipRole switchRole, const DipSwitchValues& values) const
{
    for (const DipItem& row : m_layout.items) {
        if (row.role != switchRole)
            continue;
        if (isFlag(row.setting))
            setOn(&row, values.flag(row.setting, row.channel));
        else
            setOn(&row, (values.code(row.setting, row.channel) & static_cast<unsigned>(row.bit)) != 0);
        // Only second-channel switches with a disabled face change their look with bridging.
        // Physical switches must stay disabled even when unbridged, hence the role in the second
        // condition.
        if (row.disFace >= 0 && isSecondChannel(row.channel)) {
            const bool bridged = values.flag(DipSetting::Bridged, row.channel - 1);
            setSecondChannelFaces(&row, bridged);
            setDisabled(&row, bridged || switchRole == DipRole::PhysSwitch);
        }
    }
}

// Redraws the configured side from the model, so switch, button and stepper of one setting agree
// again whichever was clicked. It does not rebuild the Vpl lists; fillVplLists() does that and
// then calls this.
void DIPSwitchPageEngine::showConfigured()
{
    const DipSwitchValues configured = m_access.configured();
    showSwitches(DipRole::ConfSwitch, configured);
    for (const DipItem& row : m_layout.items) {
        switch (row.role) {
        case DipRole::ConfButton:
            setOn(&row, configured.flag(row.setting, row.channel));
            // The second channel of a bridged pair follows the first.
            if (isSecondChannel(row.channel))
                setDisabled(&row, isSecondOfBridgedPair(row.channel, configured));
            break;
        case DipRole::ConfMarker:
            setHidden(&row, !isSecondOfBridgedPair(row.channel, configured));
            break;
        case DipRole::GainStepper:
            selectGain(&row, configured);
            break;
        default:
            break;
        }
    }
    showStepperStates(configured);
    showVplToolTips(configured);
}

void DIPSwitchPageEngine::showVplToolTips(const DipSwitchValues& configured) const
{
    // With a lowest code of 0 no code can be refused, so no switch needs a hint.
    if (configured.minVplCode == 0)
        return;
    const std::string refusal = res::loadString(kStringInvalidVplSwitch);
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::ConfSwitch || row.setting != DipSetting::Vpl)
            continue;
        const unsigned code = configured.code(DipSetting::Vpl, row.channel);
        const unsigned bit = static_cast<unsigned>(row.bit);
        // Only switching a bit off can lower the code. With lowest code 2 and present code 3,
        // switching off bit 2 would leave 1 and is refused, while switching off bit 1 leaves 2 and
        // is allowed.
        const bool refused = !isSecondOfBridgedPair(row.channel, configured) && (code & bit) != 0 &&
                             (code & ~bit) < configured.minVplCode;
        if (CIndicatorItem* it = item(&row))
            it->setToolTip(refused ? refusal : std::string());
    }
}

void DIPSwitchPageEngine::fillVplLists()
{
    const DipSwitchValues configured = m_access.configured();
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::VplStepper)
            continue;
        CUpDnIndicator* s = stepper(&row);
        if (s == nullptr)
            continue;
        // Both channels of a pair offer the pair's list: the bridged list while it is bridged.
        const int first = isSecondChannel(row.channel) ? row.channel - 1 : row.channel;
        const std::vector<float>& values = configured.vplValues[first - 1];
        // The list belongs to the pair but the selected voltage to the channel itself: channel 4
        // looks up vplPeak[3] in vplValues[2].
        const float volts = configured.vplPeak[row.channel - 1];
        s->clearOptions();
        // -1 stays when the voltage is not in the list, and applyVpl() then stores nothing from
        // the stepper. Of equal values the first is selected.
        int selected = -1;
        for (std::size_t i = 0; i < values.size(); ++i) {
            s->addOption(formatFigure(" %.0f", values[i]).c_str());
            if (values[i] == volts && selected < 0)
                selected = static_cast<int>(i);
        }
        s->select(selected, false);
    }
    showConfigured();
}

// Shows the cover whose number is given and hides the others. No row carries -1, so that value
// hides them all.
void DIPSwitchPageEngine::showCover(int cover) const
{
    for (const DipItem& row : m_layout.items)
        if (row.role == DipRole::Cover)
            setHidden(&row, row.channel != cover);
}

void DIPSwitchPageEngine::showPhysical()
{
    const bool online = m_host.isApplicationOnline();
    const bool shown = m_powerOn && !m_offline && online && m_access.hasPhysical();
    // Several reasons can apply together: offline goes before power off, and power off before not
    // read yet.
    if (!shown) {
        for (const DipItem& row : m_layout.items)
            if (row.role == DipRole::PhysMarker)
                setHidden(&row, true);
        // Stale switches of an earlier session are not shown while the application is offline.
        showCover(m_offline || !online ? kOfflineCover : !m_powerOn ? kPowerOffCover : kNotReadCover);
        m_host.repaint();
        return;
    }
    // Done once, the first time physical values can be shown, so the configured lists are
    // refreshed at that moment; later edits refill them themselves.
    if (!m_confFilled) {
        fillVplLists();
        m_confFilled = true;
    }
    const DipSwitchValues physical = m_access.physical();
    const std::string notAvailable = res::loadString(kStringNotAvailable);
    showSwitches(DipRole::PhysSwitch, physical);
    for (const DipItem& row : m_layout.items) {
        switch (row.role) {
        case DipRole::PhysLed:
        case DipRole::PhysBridged:
            setOn(&row, physical.flag(row.setting, row.channel));
            break;
        case DipRole::PhysMarker:
            setHidden(&row, !isSecondOfBridgedPair(row.channel, physical));
            break;
        case DipRole::PhysGainText:
            if (auto* t = dynamic_cast<CTextIndicatorBlock*>(item(&row)))
                t->setText(formatFigure(" %.0f", physical.gainDb[DipSwitchValues::groupOf(row.channel)]).c_str());
            break;
        case DipRole::PhysVplText:
            if (auto* t = dynamic_cast<CTextIndicatorBlock*>(item(&row))) {
                const int i = row.channel - 1;
                // The formatted string is a temporary that lives until the setText() call has
                // returned.
                t->setText(physical.vplAllowed[i] ? formatFigure(" %.0f", physical.vplPeak[i]).c_str()
                                                  : notAvailable.c_str());
            }
            break;
        default:
            break;
        }
    }
    // The covers go only after the values beneath them have been updated.
    showCover(-1);
    m_host.repaint();
}

// Lights each match LED with the face for its grade. Without physical values there is nothing to
// compare, so the LEDs go dark apart from a possible warning on the status LED.
void DIPSwitchPageEngine::showMatch()
{
    if (!m_access.hasPhysical()) {
        for (const DipItem& row : m_layout.items) {
            if (row.role != DipRole::MatchLed)
                continue;
            // Online and powered but not read yet: the status LED warns.
            const bool warns = row.setting == DipSetting::Status && !m_offline && m_powerOn;
            if (CIndicatorItem* it = item(&row)) {
                it->setFaces(matchFaces(row).unlit, warns ? matchFaces(row).minor : matchFaces(row).same, -1, -1);
                it->setOn(warns);
            }
        }
        return;
    }
    const DipSwitchGrades grades = m_access.match();
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::MatchLed)
            continue;
        DipGrade grade = grades.of(row.setting, row.channel);
        // Some layouts treat a high-pass difference as major, although the comparison grades it
        // minor.
        if (row.setting == DipSetting::HighPass && m_layout.highPassDifferenceIsMajor && grade == DipGrade::Minor)
            grade = DipGrade::Major;
        const DipMatchFaces faces = matchFaces(row);
        // A row may lack a face for one of the two grades. If major is -1 the minor face is used
        // and the other way round, so a difference is still lit as one.
        int lit = faces.same;
        if (grade == DipGrade::Major)
            lit = faces.major >= 0 ? faces.major : faces.minor;
        else if (grade == DipGrade::Minor)
            lit = faces.minor >= 0 ? faces.minor : faces.major;
        if (CIndicatorItem* it = item(&row)) {
            it->setFaces(faces.unlit, lit, -1, -1);
            // Agreement is shown by a lit LED as well; a dark one means there was nothing to
            // compare.
            it->setOn(true);
        }
    }
}

void DIPSwitchPageEngine::fillLoadLists()
{
    const DipSwitchValues configured = m_access.configured();
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::LoadStepper)
            continue;
        CUpDnIndicator* s = stepper(&row);
        if (s == nullptr)
            continue;
        // The selected text is the only record of the user's load, so it must be read before
        // clearOptions() empties the stepper.
        std::optional<double> previous;
        if (const auto load = parseLoadText(s->getSelectedText()))
            previous = load->value;
        const int channel = row.channel;
        // The list depends on the power at each load and on the channel's Vpl, which is why it is
        // rebuilt after Vpl and Bridged edits.
        const DipLoadChoices choices = dipLoadChoices(
            previous, [&](float ohms) { return m_access.outputPower(channel, ohms, false); }, m_layout.lineLoads,
            configured.vplRms[channel - 1]);
        s->clearOptions();
        for (const std::string& text : choices.texts)
            s->addOption(text.c_str());
        s->select(choices.selected, false);
    }
}

void DIPSwitchPageEngine::updateOutputFigures()
{
    if (!m_initialised)
        return;
    const DipSwitchValues configured = m_access.configured();
    const CUpDnIndicator* unit = stepper(find(DipRole::UnitStepper));
    // Without a unit stepper the sensitivity is given in dBu.
    const bool vrms = unit != nullptr && unit->getSelectedIndex() == 0;
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::LoadStepper)
            continue;
        const int channel = row.channel;
        const DipItem* powerRow = find(DipRole::OutPwrText, DipSetting::None, channel);
        const DipItem* sensitivityRow = find(DipRole::VrmsText, DipSetting::None, channel);
        // A bridged pair gets one set of figures, shown at its first channel. The stepper and both
        // texts of the second are hidden, and rows a layout lacks are skipped by setHidden().
        const bool hidden = isSecondOfBridgedPair(channel, configured);
        for (const DipItem* r : {&row, powerRow, sensitivityRow})
            setHidden(r, hidden);
        if (hidden)
            continue;
        auto* powerText = dynamic_cast<CTextIndicatorBlock*>(item(powerRow));
        auto* sensitivityText = dynamic_cast<CTextIndicatorBlock*>(item(sensitivityRow));
        const CUpDnIndicator* loadStepper = stepper(&row);
        const auto load = parseLoadText(loadStepper ? loadStepper->getSelectedText() : nullptr);
        // If the selected text is no load, the figures keep their default values, and those are
        // written to the page in place of the old ones.
        DipOutputFigures figures;
        if (load) {
            const float power = m_access.outputPower(channel, static_cast<float>(load->value), load->line);
            figures = dipOutputFigures(*load, power, configured.vplRms[channel - 1],
                                       configured.gainDb[DipSwitchValues::groupOf(channel)], vrms);
        }
        // Figures that exceed the configured Vpl turn orange.
        const COLORREF colour = figures.overVpl ? kOverVplColour : skinColour(kSkinColourValueText);
        if (powerText) {
            powerText->setText(figures.power.c_str());
            powerText->setTextColor(colour);
        }
        if (sensitivityText) {
            sensitivityText->setText(figures.sensitivity.c_str());
            sensitivityText->setTextColor(colour);
        }
    }
    m_host.repaint();
}

// For edits that can change the Vpl lists as well as the values. The order matters at the end: the
// figures use the load that fillLoadLists() has just selected.
void DIPSwitchPageEngine::refreshAfterEdit()
{
    fillVplLists();
    showPhysical();
    showMatch();
    fillLoadLists();
    updateOutputFigures();
}

void DIPSwitchPageEngine::showStepperStates(const DipSwitchValues& configured) const
{
    // Every refresh of the configured side comes here, so a stepper a lock refuses is drawn
    // disabled until the unlock, whatever was clicked or polled meanwhile. The second channel
    // of a bridged pair is set through the first: its stepper stays off after an unlock too,
    // or a hidden channel's voltage could be changed.
    const bool locked = m_host.isConfigurationLocked() || m_host.isOperationsLocked();
    for (const DipItem& row : m_layout.items) {
        if (row.role == DipRole::GainStepper)
            setDisabled(&row, locked);
        else if (row.role == DipRole::VplStepper)
            setDisabled(&row, locked || isSecondOfBridgedPair(row.channel, configured));
    }
}

// Changes only the two faces, not whether the button is on; onPollEntry() sets that separately
// from the desired power.
void DIPSwitchPageEngine::setPowerFaces(DipPowerFace off, DipPowerFace on) const
{
    const DipItem* button = find(DipRole::PowerButton);
    if (CIndicatorItem* it = item(button))
        it->setFaces(powerFace(*button, off), powerFace(*button, on), -1, -1);
}

void DIPSwitchPageEngine::warnInvalidPhysicalVpl()
{
    // The user is warned once, not on each poll. The flag is set only when a warning is really
    // shown, so an earlier read without bad channels does not use it up.
    if (m_vplWarned || !m_access.hasPhysical())
        return;
    const DipSwitchValues physical = m_access.physical();
    std::vector<std::string> names;
    for (int channel = 1; channel <= physical.channels && channel <= m_layout.channels; ++channel) {
        // The second channel of a bridged pair is named together with its first, so it gets no
        // entry of its own.
        if (physical.vplAllowed[channel - 1] || isSecondOfBridgedPair(channel, physical))
            continue;
        std::string name(1, letterOf(channel));
        if (!isSecondChannel(channel) && physical.flag(DipSetting::Bridged, channel))
            name += std::string("+") + letterOf(channel + 1);
        names.push_back(name);
    }
    if (names.empty())
        return;
    m_vplWarned = true;
    std::string text = res::loadString(kStringMutedChannels);
    for (std::size_t i = 0; i < names.size(); ++i) {
        // Joins the names as in a sentence: three give " A, B & C", while a bridged pair and one
        // more channel give " A+B & C".
        const char* joint = i == 0 ? " " : i + 1 == names.size() ? " & " : ", ";
        text += joint + names[i];
    }
    m_host.warn(text);
}

// ---- clicks and edits -------------------------------------------------------------------------

void DIPSwitchPageEngine::onItemClicked(int itemId)
{
    const DipItem* clicked = row(itemId);
    if (clicked == nullptr)
        return;
    switch (clicked->role) {
    case DipRole::Back:
        m_host.returnToSavedView();
        // Leaves at once: the page is being left, so nothing is stored or redrawn.
        return;
    case DipRole::PowerButton:
        // Comes before the lock check below because switching power depends on the operations lock
        // alone, which togglePower() tests itself.
        togglePower();
        break;
    case DipRole::UnitStepper:
    case DipRole::LoadStepper:
    case DipRole::OutPwrText:
    case DipRole::VrmsText:
        // Unit and load only affect what is displayed and are not stored, so they work under a
        // lock too.
        updateOutputFigures();
        break;
    default:
        break;
    }
    // The clicked control has already changed its own state, so a refusal has to redraw it from
    // the model.
    if (m_host.isConfigurationLocked() || m_host.isOperationsLocked()) {
        // Refused without a word: every control goes back to what the model holds.
        fillVplLists();
        showPhysical();
        showMatch();
        return;
    }
    switch (clicked->role) {
    case DipRole::GainStepper:
        applyGain(false);
        break;
    case DipRole::VplStepper:
        applyVpl(clicked->channel, false);
        break;
    case DipRole::ConfSwitch:
        if (clicked->setting == DipSetting::Gain)
            applyGain(true);
        else if (clicked->setting == DipSetting::Vpl)
            applyVpl(clicked->channel, true);
        else
            applyFlag(*clicked);
        break;
    case DipRole::ConfButton:
        applyFlag(*clicked);
        break;
    default:
        break;
    }
}

void DIPSwitchPageEngine::togglePower()
{
    const bool desired = m_host.getDesiredPower();
    // The latching button has flipped with the click, so under the lock it is set back. Otherwise
    // the host gets the opposite of the old wish, and the next status poll sets the button.
    if (m_host.isOperationsLocked())
        setOn(find(DipRole::PowerButton), desired);
    else
        m_host.setDesiredPower(!desired);
}

void DIPSwitchPageEngine::applyFlag(const DipItem& clicked)
{
    const CIndicatorItem* it = item(&clicked);
    if (it == nullptr)
        return;
    // The control has latched by now, so its state is the new value.
    const bool value = it->isOn();
    const DipRole partnerRole = clicked.role == DipRole::ConfSwitch ? DipRole::ConfButton : DipRole::ConfSwitch;
    // A flag can have both a switch and a button; the one that was not clicked is brought into
    // line here.
    setOn(find(partnerRole, clicked.setting, clicked.channel), value);
    m_access.storeFlag(clicked.setting, clicked.channel, value);
    // Bridging changes the Vpl lists, the loads and which channels are shown, so the whole page is
    // refreshed. Other flags only affect the match LEDs.
    if (clicked.setting == DipSetting::Bridged)
        refreshAfterEdit();
    else
        showMatch();
}

// The reverse of showSwitches(): adds up the bits of the switches that are on, so bits 4 and 1
// give 5. A missing switch counts as off.
unsigned DIPSwitchPageEngine::codeOfSwitches(DipSetting setting, int channel) const
{
    unsigned code = 0;
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::ConfSwitch || row.setting != setting || row.channel != channel)
            continue;
        const CIndicatorItem* it = item(&row);
        if (it && it->isOn())
            code |= static_cast<unsigned>(row.bit);
    }
    return code;
}

void DIPSwitchPageEngine::applyGain(bool fromSwitches)
{
    // Every gain group is applied whichever was clicked; the others store what they show.
    for (const DipItem& row : m_layout.items) {
        if (row.role != DipRole::GainStepper)
            continue;
        if (fromSwitches) {
            m_access.storeGainCode(row.channel, codeOfSwitches(DipSetting::Gain, row.channel));
        } else if (const CUpDnIndicator* s = stepper(&row)) {
            // Read again for each group, after the store for the group before.
            const DipSwitchValues configured = m_access.configured();
            const int index = s->getSelectedIndex();
            // The index may be -1 or lie outside the list; then this group's gain stays as it is.
            if (index >= 0 && index < static_cast<int>(configured.gainValues.size()))
                m_access.storeGain(row.channel, configured.gainValues[index]);
        }
    }
    showConfigured();
    showMatch();
    updateOutputFigures();
}

void DIPSwitchPageEngine::applyVpl(int channel, bool fromSwitches)
{
    const DipSwitchValues configured = m_access.configured();
    // Must come before the arrays below are indexed with channel - 1.
    if (!configured.isChannel(channel))
        return;
    unsigned code = codeOfSwitches(DipSetting::Vpl, channel);
    if (!fromSwitches) {
        const CUpDnIndicator* s = stepper(find(DipRole::VplStepper, DipSetting::Vpl, channel));
        if (s == nullptr)
            return;
        const int first = isSecondChannel(channel) ? channel - 1 : channel;
        const int count = static_cast<int>(configured.vplValues[first - 1].size());
        const int index = s->getSelectedIndex();
        if (index < 0 || index >= count)
            return;
        // The list runs from the highest code down to 0. With eight entries index 0 gives code 7
        // and index 7 gives code 0.
        code = static_cast<unsigned>(count - 1 - index);
    }
    // A code below the model's lowest would mute the channel: refused, the old code stays.
    if (code >= configured.minVplCode)
        m_access.storeVplCode(channel, code);
    // Runs after a refusal too, which puts the clicked switch or stepper back to the stored code.
    refreshAfterEdit();
}

// ---- live state -------------------------------------------------------------------------------

void DIPSwitchPageEngine::onPollEntry(const DipPollEntry& entry)
{
    if (!m_initialised)
        return;
    if (entry.hasStatus) {
        // Both flags must be updated before showPhysical() and showMatch(), which choose the cover
        // and the status warning by them.
        m_powerOn = (entry.status & kPowerOn) != 0;
        m_offline = !entry.online;
        const bool fault = (entry.status & kPowerFault) != 0;
        const bool warning = (entry.status & kPowerWarning) != 0;
        const DipPowerFace onFace = m_powerOn ? DipPowerFace::OnGreen : DipPowerFace::OnDarkGreen;
        // A fault outranks a warning, and a warning outranks being offline. A warning changes the
        // off face to yellow and leaves the on face to show whether power is really on.
        if (fault)
            setPowerFaces(DipPowerFace::OffGreen, DipPowerFace::OnRed);
        else if (warning)
            setPowerFaces(DipPowerFace::OffYellow, onFace);
        else if (m_offline)
            setPowerFaces(DipPowerFace::OffGreen, DipPowerFace::OnDarkGreen);
        else
            setPowerFaces(DipPowerFace::OffGreen, onFace);
        setOn(find(DipRole::PowerButton), m_host.getDesiredPower());
        // A fault keeps the LED dark and a warning lights it even with power off. Otherwise the
        // device must be both online and on.
        setOn(find(DipRole::PowerLed), !fault && (warning || (!m_offline && m_powerOn)));
        showPhysical();
        showMatch();
        m_host.repaint();
        warnInvalidPhysicalVpl();
        m_refresh = false;
        return;
    }
    // An entry without status only matters when the device has just gone offline or a refresh is
    // due, so repeated offline polls do not repaint the page.
    if (!entry.online && (!m_offline || m_refresh)) {
        m_offline = true;
        for (const DipItem& row : m_layout.items)
            if (row.role == DipRole::PhysMarker)
                setHidden(&row, true);
        showCover(kOfflineCover);
        m_host.repaint();
        m_refresh = false;
        return;
    }
    // m_offline is left set here: only an entry with status clears it, and the cover stays until
    // then.
    if (m_offline && m_host.isApplicationOnline())
        setPowerFaces(DipPowerFace::OffGreen, DipPowerFace::OnDarkGreen);
}

void DIPSwitchPageEngine::onStateChanged()
{
    // Lock changes arrive here, so the gain and Vpl steppers are enabled or disabled without
    // waiting for an edit.
    showStepperStates(m_access.configured());
    // Coming back online does not remove the cover; the next poll with status does that through
    // showPhysical().
    if (!m_host.isApplicationOnline()) {
        showCover(kOfflineCover);
        setPowerFaces(DipPowerFace::OffGreen, DipPowerFace::OnDarkGreen);
    }
    m_host.repaint();
}

} // namespace ui
