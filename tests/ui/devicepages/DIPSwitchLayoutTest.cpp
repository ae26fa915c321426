// The item tables of the DIP-switch pages against the skin's key table and the switch models:
// every face an item shows is the key its role names, every face of a family has its item, and
// every switch that a platform's amplifier reports shows on its page's physical bank, with a
// clickable configured twin and a decoded control.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "tests/ui/devicepages/support/DipTestPage.h"
#include "ui/devicepages/DIPSwitchLayout.h"
#include "ui/toolkit/SkinKeys.h"

namespace {

using ui::DipItem;
using ui::DipLayout;
using ui::DipRole;
using ui::DipSetting;

// Ties a layout to its range of keys in the skin, with both ends included. The keys without an
// item are listed by number, so that a face nobody uses is a stated exception and not an
// oversight.
struct LayoutCase {
    const char* name;
    const DipLayout* layout;
    const char* family;
    int firstKey, lastKey;
    std::vector<int> keysWithoutItem;  // background, the edit-mode cover, faces no widget shows
};

// GoogleTest finds this function by the argument's type and prints the short name in its messages
// instead of the raw bytes of the struct.
void PrintTo(const LayoutCase& c, std::ostream* out) { *out << c.name; }

// The rows feed both the parameterized suite and the model test at the end, so a layout added here
// is checked by both. Ranges of different families must not overlap, since each id in a range is
// expected to belong to its own layout.
std::vector<LayoutCase> layoutCases()
{
    return {
        {"P1", &ui::dipLayoutP1(), "P1", 5000, 5288, {5000, 5284}},
        {"P38ch2", ui::dipLayoutP38(2), "P38ch2", 9000, 9183, {9000, 9181, 9029, 9032, 9035, 9038}},
        {"P38ch4", ui::dipLayoutP38(4), "P38ch4", 9185, 9473, {9185, 9469}},
        {"P34ch4", ui::dipLayoutP34(4), "P34ch4", 7000, 7325, {7000, 7145}},
        {"P34ch8", ui::dipLayoutP34(8), "P34ch8", 7326, 7921, {7326, 7913}},
    };
}

// Channels count from 1: 1 gives "A" and 8 gives "H".
std::string letter(int channel) { return std::string(1, static_cast<char>('A' + channel - 1)); }
// Takes the lower channel of a bridged pair, so 3 gives "CD".
std::string pairName(int first) { return letter(first) + letter(first + 1); }

// The name of a switch on either bank, as the skin descriptor spells it.
std::string switchStem(const DipLayout& layout, const DipItem& row)
{
    const bool threeBits = layout.codeBits == 3;
    // The digit in a switch's name counts from the highest bit down, against the bit's weight. In
    // a three-bit code 4, 2 and 1 become 0, 1 and 2; in a two-bit code 2 and 1 become 0 and 1.
    const auto bitDigit = [&](int bit) { return std::to_string(threeBits ? (bit == 4 ? 0 : bit == 2 ? 1 : 2) : (bit == 2 ? 0 : 1)); };
    switch (row.setting) {
    case DipSetting::Gain:
        // A three-bit layout has one gain for all channels, so the name holds only the digit.
        // Otherwise the gain is set per group, and channel 1 stands for A to D while another
        // channel number stands for E to H.
        return threeBits ? "Gain" + bitDigit(row.bit) : (row.channel == 1 ? "GainAD" : "GainEH") + bitDigit(row.bit);
    case DipSetting::Vpl:
        return "VPL" + bitDigit(row.bit) + letter(row.channel);
    case DipSetting::Mode:
        return "HardMode" + letter(row.channel);
    case DipSetting::HighPass:
        return "HighPass" + letter(row.channel);
    case DipSetting::Bridged:
        return "Bridge" + pairName(row.channel);
    case DipSetting::OptionActive:
        return "OptionActive";
    case DipSetting::FanMasked:
        return "FanMasked";
    case DipSetting::GpiMode:
        return "GPI2LvlTrig";
    case DipSetting::CommMode:
        return "GPIQuill";
    default:
        // The question mark ends up in the expected name, so a switch whose setting is not handled
        // above shows as a name mismatch and does not pass unseen.
        return "?";
    }
}

std::string matchStem(const DipLayout& layout, const DipItem& row)
{
    // The match LEDs go by gainPerGroup, where switchStem goes by codeBits. Their names carry no
    // bit digit, as one LED speaks for a whole gain or VPL code, and some are shorter than the
    // switch's name, such as "MatchOA" for the option switch.
    const bool p34 = layout.gainPerGroup;
    switch (row.setting) {
    case DipSetting::Status:
        return "MatchStatus";
    case DipSetting::Gain:
        return p34 ? (row.channel == 1 ? "MatchGainAD" : "MatchGainEH") : "MatchGain";
    case DipSetting::OptionActive:
        return "MatchOA";
    case DipSetting::FanMasked:
        return "MatchFM";
    case DipSetting::GpiMode:
        return "GPILTStatus";
    case DipSetting::CommMode:
        return "GPIQLStatus";
    case DipSetting::Bridged:
        return "MatchBridge" + pairName(row.channel);
    case DipSetting::Vpl:
        return "MatchVPL" + letter(row.channel);
    case DipSetting::Mode:
        return "MatchMode" + letter(row.channel);
    case DipSetting::HighPass:
        return "MatchHP" + letter(row.channel);
    default:
        return "?";
    }
}

// Every face of the item with the key name the skin must give it.
std::vector<std::pair<int, std::string>> expectedFaces(const DipLayout& layout, const DipItem& row)
{
    const std::string p = layout.keyPrefix;
    std::vector<std::pair<int, std::string>> faces;
    // Two-state items own two neighbouring ids: row.face is off and row.face + 1 is on. The layout
    // stores just the first.
    const auto offOn = [&](const std::string& stem, const char* off, const char* on) {
        faces.emplace_back(row.face, p + stem + off);
        faces.emplace_back(row.face + 1, p + stem + on);
    };
    // A stepper owns seven ids in a row, and the order of the parts is their order in the skin:
    // the text is at row.face, the pressed up arrow at + 2 and the disabled down arrow at + 6.
    const auto stepper = [&](const std::string& stem) {
        const char* parts[] = {"Text", "Up", "UpSel", "UpDis", "Dn", "DnSel", "DnDis"};
        for (int i = 0; i < 7; ++i)
            faces.emplace_back(row.face + i, p + stem + parts[i]);
    };
    const std::string group = row.channel == 1 ? "AD" : "EH";
    switch (row.role) {
    case DipRole::Back:
        offOn("BnBack", "", "Sel");
        break;
    case DipRole::ConfSwitch:
    case DipRole::PhysSwitch: {
        // The two banks differ in their names only by this first word. The VPL switch with the
        // highest bit of channel 1 is "ConfVPL0A" on one side and "PhysVPL0A" on the other, each
        // followed by "Off" or "On".
        const std::string stem = (row.role == DipRole::ConfSwitch ? "Conf" : "Phys") + switchStem(layout, row);
        offOn(stem, "Off", "On");
        // The disabled face has an id of its own and need not follow the other two; a negative id
        // means that the switch has none.
        if (row.disFace >= 0)
            faces.emplace_back(row.disFace, p + stem + "Dis");
        break;
    }
    case DipRole::ConfButton:
        // The button's key says "BridgedAB" where the switch's key says "BridgeAB", so switchStem
        // cannot be used for it.
        if (row.setting == DipSetting::Bridged)
            offOn("Bridged" + pairName(row.channel), "Off", "On");
        else
            offOn(switchStem(layout, row), "Off", "On");
        break;
    case DipRole::PhysBridged:
        offOn("PhysBridge" + pairName(row.channel) + "Bn", "Off", "On");
        break;
    case DipRole::PhysLed: {
        // The mode and high-pass LEDs have shorter names than their switches, such as "ModeALED"
        // beside "HardModeA". The others use the switch's name with "LED" added.
        std::string stem = row.setting == DipSetting::Mode       ? "Mode" + letter(row.channel) + "LED"
                           : row.setting == DipSetting::HighPass ? "HP" + letter(row.channel) + "LED"
                                                                 : switchStem(layout, row) + "LED";
        offOn(stem, "", "Lit");
        break;
    }
    case DipRole::PowerLed:
        offOn("PowerLED", "", "Lit");
        break;
    case DipRole::PowerButton: {
        // The five faces are told apart by their distance from row.face alone, so this order has
        // to match the order of the ids in the skin.
        const char* names[] = {"PowerOnGreen", "PowerOffGreen", "PowerOnRed", "PowerOffYellow", "PowerOnDarkGreen"};
        for (int i = 0; i < 5; ++i)
            faces.emplace_back(row.face + i, p + names[i]);
        break;
    }
    case DipRole::MatchLed: {
        // A match LED's faces are not a plain run of ids, so they are asked from ui::matchFaces.
        // Unlit and same are expected on each LED; minor and major are negative where an LED has
        // no such state.
        const ui::DipMatchFaces f = ui::matchFaces(row);
        const std::string stem = matchStem(layout, row);
        faces.emplace_back(f.unlit, p + stem + "GreenLED");
        faces.emplace_back(f.same, p + stem + "GreenLEDLit");
        if (f.minor >= 0)
            faces.emplace_back(f.minor, p + stem + "WarnLED");
        if (f.major >= 0)
            faces.emplace_back(f.major, p + stem + "FaultLEDLit");
        break;
    }
    case DipRole::GainStepper:
        stepper(layout.gainPerGroup ? "Gain" + group : "Gain");
        break;
    case DipRole::VplStepper:
        stepper("VPL" + letter(row.channel));
        break;
    case DipRole::UnitStepper:
        stepper("Sens");
        break;
    case DipRole::LoadStepper:
        stepper("Z" + letter(row.channel));
        break;
    case DipRole::PhysGainText:
        faces.emplace_back(row.face, p + (layout.gainPerGroup ? "PhysGain" + group : "PhysGain"));
        break;
    case DipRole::PhysVplText:
        faces.emplace_back(row.face, p + "PhysVPL" + letter(row.channel));
        break;
    case DipRole::OutPwrText:
        faces.emplace_back(row.face, p + "OutPwr" + letter(row.channel));
        break;
    case DipRole::VrmsText:
        faces.emplace_back(row.face, p + "Vrms" + letter(row.channel));
        break;
    case DipRole::ConfMarker:
        // The bridge markers take their own prefix from the layout, not the one that the other
        // items use.
        faces.emplace_back(row.face, std::string(layout.markerPrefix) + "ConfBridge" + letter(row.channel));
        break;
    case DipRole::PhysMarker:
        faces.emplace_back(row.face, std::string(layout.markerPrefix) + "PhysBridge" + letter(row.channel));
        break;
    case DipRole::Cover: {
        // For a cover the channel field is no channel but the position in this list, so it has to
        // be 0, 1 or 2.
        const char* names[] = {"OfflineCover", "PowerOffCover", "UnknownCover"};
        faces.emplace_back(row.face, p + names[row.channel]);
        break;
    }
    }
    return faces;
}

// Checks a layout in both directions: from its items to the skin's keys, and from the key range
// back to the items. Either one alone would miss a face that is left over on the other side.
class DipLayoutTables : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(DipLayoutTables, ItemIdsRunFromTheBackButtonWithoutGaps)
{
    const DipLayout& layout = *GetParam().layout;
    // This has to stop the test, because front() on an empty list is undefined.
    ASSERT_FALSE(layout.items.empty());
    EXPECT_EQ(layout.items.front().role, DipRole::Back);
    // Ids are the position plus 1, so item 1 is the back button, and a row put in the middle moves
    // the id of each row after it.
    for (std::size_t i = 0; i < layout.items.size(); ++i)
        EXPECT_EQ(layout.items[i].id, static_cast<int>(i) + 1);
}

TEST_P(DipLayoutTables, EveryFaceIsTheKeyItsRoleNamesInTheFamily)
{
    const LayoutCase& c = GetParam();
    // The background belongs to the layout and to no item, so the loop over the items below would
    // not reach it.
    const auto background = ui::findKeyById(ui::bitmapKeys(), c.layout->background);
    ASSERT_NE(background, nullptr);
    EXPECT_EQ(background->key, std::string(c.layout->keyPrefix) + "Backgrnd");
    for (const DipItem& row : c.layout->items) {
        for (const auto& [id, name] : expectedFaces(*c.layout, row)) {
            const ui::SkinKey* key = ui::findKeyById(ui::bitmapKeys(), id);
            // Stops at the first missing key because the next lines read through the pointer.
            // Wrong names or families do not stop it, so they are all reported in one run.
            ASSERT_NE(key, nullptr) << "item " << row.id << " face " << id;
            EXPECT_EQ(key->key, name) << "item " << row.id << " face " << id;
            EXPECT_EQ(key->family, c.family) << "face " << id;
        }
    }
}

TEST_P(DipLayoutTables, EveryKeyOfTheFamilyHasItsItem)
{
    const LayoutCase& c = GetParam();
    // A multiset keeps duplicates, so a face claimed by two items counts as 2 and fails, where a
    // plain set would hide it.
    std::multiset<int> used;
    for (const DipItem& row : c.layout->items)
        for (const auto& face : expectedFaces(*c.layout, row))
            used.insert(face.first);
    for (int id = c.firstKey; id <= c.lastKey; ++id) {
        const bool exempt = std::count(c.keysWithoutItem.begin(), c.keysWithoutItem.end(), id) > 0;
        // An exempt key must have no item at all. Once an item starts to use it, the entry in
        // keysWithoutItem has to go.
        EXPECT_EQ(used.count(id), exempt ? 0u : 1u) << "face " << id;
    }
    // The loop looks only inside the range; the total also catches faces outside it. For P38ch2 it
    // is 9183 - 9000 + 1 - 6 = 178.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(c.lastKey - c.firstKey + 1 - c.keysWithoutItem.size()));
}

INSTANTIATE_TEST_SUITE_P(Layouts, DipLayoutTables, ::testing::ValuesIn(layoutCases()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the switch models ------------------------------------------------------------------------

using SwitchKey = std::tuple<DipSetting, int, int>;  // setting, channel, bit

// What the page's bank of a side shows for a switch set: the on state of every switch.
std::vector<bool> bankOf(const DipLayout& layout, DipRole side, const ui::DipSwitchValues& values)
{
    // The states are kept in the order of the layout's items, so two results for the same layout
    // and side can be compared place by place.
    std::vector<bool> shown;
    for (const DipItem& row : layout.items) {
        if (row.role != side)
            continue;
        // Gain and VPL are numbers spread over several switches, one for each bit. A code of 6
        // turns on the switches for 4 and 2 and leaves the one for 1 off. The other settings are
        // plain flags.
        if (row.setting == DipSetting::Gain || row.setting == DipSetting::Vpl)
            shown.push_back((values.code(row.setting, row.channel) & static_cast<unsigned>(row.bit)) != 0);
        else
            shown.push_back(values.flag(row.setting, row.channel));
    }
    return shown;
}

// Gives the switches of one side without regard to their order in the layout, so that the two
// banks can be compared even if their rows are sorted differently.
std::set<SwitchKey> switchesOf(const DipLayout& layout, DipRole side)
{
    std::set<SwitchKey> keys;
    for (const DipItem& row : layout.items)
        if (row.role == side)
            keys.emplace(row.setting, row.channel, row.bit);
    return keys;
}

// Flips every bit of the amplifier's switch bytes alone: each one that changes the model's set
// must change what the physical bank shows.
template <class TDevice>
void expectEveryReportedSwitchShows(const DipLayout& layout, unsigned channels, int typeCode, std::size_t byteCount)
{
    TDevice device(channels, typeCode);
    // The access is made once, before anything is decoded, and has to show each later change of
    // device.physical.
    auto access = ui::makeDipSwitchAccess(device);
    // decodeSwitchBytes gets a pointer and no length, so byteCount has to cover all the bytes that
    // this device type reads.
    const std::vector<uint8_t> zero(byteCount, 0);
    device.physical.decodeSwitchBytes(zero.data());
    // A copy is needed here: a reference would follow each later decoding and then equal itself.
    const auto base = device.physical;
    const std::vector<bool> baseBank = bankOf(layout, DipRole::PhysSwitch, access->physical());
    int changing = 0;
    for (std::size_t byte = 0; byte < byteCount; ++byte) {
        for (int bit = 0; bit < 8; ++bit) {
            // Each round starts from all zeros again, so exactly one bit differs from the base and
            // a failure names the switch bit at fault.
            std::vector<uint8_t> bytes = zero;
            bytes[byte] = static_cast<uint8_t>(1u << bit);
            device.physical.decodeSwitchBytes(bytes.data());
            // Bits that leave the model as it was are no switches of this device, so the page need
            // not show them.
            if (device.physical == base)
                continue;
            ++changing;
            EXPECT_NE(bankOf(layout, DipRole::PhysSwitch, access->physical()), baseBank)
                << "byte " << byte << " bit " << bit << " changes no switch of the page";
        }
    }
    // Without this the test would pass with nothing checked if the decoder ignored all the bytes.
    EXPECT_GT(changing, 0);
}

TEST(DipLayoutModels, EverySwitchTheAmplifierReportsShowsOnItsPage)
{
    // The numbers are the channel count, the type code and the count of switch bytes: three bytes
    // mean 24 bits to try here, and the six of the P34 devices mean 48.
    expectEveryReportedSwitchShows<diptest::FakeP1Device>(ui::dipLayoutP1(), 4, 1, 3);
    expectEveryReportedSwitchShows<diptest::FakeP38Device>(*ui::dipLayoutP38(2), 2, 12, 3);
    expectEveryReportedSwitchShows<diptest::FakeP38Device>(*ui::dipLayoutP38(4), 4, 14, 3);
    expectEveryReportedSwitchShows<diptest::FakeP34Device>(*ui::dipLayoutP34(4), 4, 10, 6);
    expectEveryReportedSwitchShows<diptest::FakeP34Device>(*ui::dipLayoutP34(8), 8, 7, 6);
}

TEST(DipLayoutModels, EveryPhysicalSwitchHasAClickableTwinAndADecodedControl)
{
    for (const LayoutCase& c : layoutCases()) {
        const DipLayout& layout = *c.layout;
        // Comparing the whole sets works both ways: a physical switch without a configured twin
        // fails, and so does a configured switch without a physical one.
        EXPECT_EQ(switchesOf(layout, DipRole::ConfSwitch), switchesOf(layout, DipRole::PhysSwitch)) << c.name;
        for (const auto& [setting, channel, bit] : switchesOf(layout, DipRole::ConfSwitch)) {
            // The control depends on the kind of setting: codes are changed with a stepper and
            // flags with a button.
            const DipRole control = setting == DipSetting::Gain  ? DipRole::GainStepper
                                    : setting == DipSetting::Vpl ? DipRole::VplStepper
                                                                 : DipRole::ConfButton;
            // The GPI and communication modes have no decoded control of their own.
            if (setting == DipSetting::GpiMode || setting == DipSetting::CommMode)
                continue;
            // Named copies: a lambda may not capture a structured binding on every compiler.
            const DipSetting wantedSetting = setting;
            const auto wantedChannel = channel;
            // The bit is left out of the match on purpose, because one stepper serves all the bits
            // of its code: the switches for 2 and 1 of a channel's VPL both lead to the same
            // VplStepper.
            const bool found = std::any_of(layout.items.begin(), layout.items.end(), [&](const DipItem& row) {
                return row.role == control && row.setting == wantedSetting && row.channel == wantedChannel;
            });
            EXPECT_TRUE(found) << c.name << " setting " << static_cast<int>(setting) << " channel " << channel;
        }
    }
}

} // namespace
