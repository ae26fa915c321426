// The item tables of the P1 page and of the two P38 layouts.
#include <array>

#include "ui/devicepages/DIPSwitchLayout.h"

namespace ui {
namespace {

using R = DipRole;
using S = DipSetting;

// Each row gives item id, role, setting, channel, switch bit, first face and disabled face, where
// -1 means no disabled face. Gain and Vpl switches carry bit 4, 2 or 1: with items 9 and 11 on and
// item 10 off, channel 4 has code 5. Disabled faces belong to the Vpl and Mode switches of
// channels 2 and 4, the second channels of the pairs, and lie two above the first face: 5017 off,
// 5018 on, 5019 disabled. Ids must stay unique, because a click is traced back to its row by id.
constexpr DipItem kP1Items[] = {
    {1, R::Back, S::None, 0, 0, 5001, -1},
    {2, R::ConfSwitch, S::Gain, 1, 4, 5003, -1},
    {3, R::ConfSwitch, S::Gain, 1, 2, 5005, -1},
    {4, R::ConfSwitch, S::Gain, 1, 1, 5007, -1},
    {5, R::ConfSwitch, S::OptionActive, 0, 0, 5009, -1},
    {6, R::ConfSwitch, S::FanMasked, 0, 0, 5011, -1},
    {7, R::ConfSwitch, S::Bridged, 3, 0, 5013, -1},
    {8, R::ConfSwitch, S::Bridged, 1, 0, 5015, -1},
    {9, R::ConfSwitch, S::Vpl, 4, 4, 5017, 5019},
    {10, R::ConfSwitch, S::Vpl, 4, 2, 5020, 5022},
    {11, R::ConfSwitch, S::Vpl, 4, 1, 5023, 5025},
    {12, R::ConfSwitch, S::Mode, 4, 0, 5026, 5028},
    {13, R::ConfSwitch, S::Vpl, 3, 4, 5029, -1},
    {14, R::ConfSwitch, S::Vpl, 3, 2, 5031, -1},
    {15, R::ConfSwitch, S::Vpl, 3, 1, 5033, -1},
    {16, R::ConfSwitch, S::Mode, 3, 0, 5035, -1},
    {17, R::ConfSwitch, S::Vpl, 2, 4, 5037, 5039},
    {18, R::ConfSwitch, S::Vpl, 2, 2, 5040, 5042},
    {19, R::ConfSwitch, S::Vpl, 2, 1, 5043, 5045},
    {20, R::ConfSwitch, S::Mode, 2, 0, 5046, 5048},
    {21, R::ConfSwitch, S::Vpl, 1, 4, 5049, -1},
    {22, R::ConfSwitch, S::Vpl, 1, 2, 5051, -1},
    {23, R::ConfSwitch, S::Vpl, 1, 1, 5053, -1},
    {24, R::ConfSwitch, S::Mode, 1, 0, 5055, -1},
    {25, R::MatchLed, S::Status, 0, 0, 5219, -1},
    {26, R::MatchLed, S::Gain, 1, 0, 5223, -1},
    {27, R::MatchLed, S::OptionActive, 0, 0, 5227, -1},
    {28, R::MatchLed, S::FanMasked, 0, 0, 5230, -1},
    {29, R::MatchLed, S::Bridged, 3, 0, 5233, -1},
    {30, R::MatchLed, S::Bridged, 1, 0, 5236, -1},
    {31, R::MatchLed, S::Vpl, 4, 0, 5239, -1},
    {32, R::MatchLed, S::Mode, 4, 0, 5243, -1},
    {33, R::MatchLed, S::Vpl, 3, 0, 5246, -1},
    {34, R::MatchLed, S::Mode, 3, 0, 5250, -1},
    {35, R::MatchLed, S::Vpl, 2, 0, 5253, -1},
    {36, R::MatchLed, S::Mode, 2, 0, 5257, -1},
    {37, R::MatchLed, S::Vpl, 1, 0, 5260, -1},
    {38, R::MatchLed, S::Mode, 1, 0, 5264, -1},
    {39, R::PhysSwitch, S::Gain, 1, 4, 5057, -1},
    {40, R::PhysSwitch, S::Gain, 1, 2, 5059, -1},
    {41, R::PhysSwitch, S::Gain, 1, 1, 5061, -1},
    {42, R::PhysSwitch, S::OptionActive, 0, 0, 5063, -1},
    {43, R::PhysSwitch, S::FanMasked, 0, 0, 5065, -1},
    {44, R::PhysSwitch, S::Bridged, 3, 0, 5067, -1},
    {45, R::PhysSwitch, S::Bridged, 1, 0, 5069, -1},
    {46, R::PhysSwitch, S::Vpl, 4, 4, 5071, 5073},
    {47, R::PhysSwitch, S::Vpl, 4, 2, 5074, 5076},
    {48, R::PhysSwitch, S::Vpl, 4, 1, 5077, 5079},
    {49, R::PhysSwitch, S::Mode, 4, 0, 5080, 5082},
    {50, R::PhysSwitch, S::Vpl, 3, 4, 5083, -1},
    {51, R::PhysSwitch, S::Vpl, 3, 2, 5085, -1},
    {52, R::PhysSwitch, S::Vpl, 3, 1, 5087, -1},
    {53, R::PhysSwitch, S::Mode, 3, 0, 5089, -1},
    {54, R::PhysSwitch, S::Vpl, 2, 4, 5091, 5093},
    {55, R::PhysSwitch, S::Vpl, 2, 2, 5094, 5096},
    {56, R::PhysSwitch, S::Vpl, 2, 1, 5097, 5099},
    {57, R::PhysSwitch, S::Mode, 2, 0, 5100, 5102},
    {58, R::PhysSwitch, S::Vpl, 1, 4, 5103, -1},
    {59, R::PhysSwitch, S::Vpl, 1, 2, 5105, -1},
    {60, R::PhysSwitch, S::Vpl, 1, 1, 5107, -1},
    {61, R::PhysSwitch, S::Mode, 1, 0, 5109, -1},
    {62, R::PowerButton, S::None, 0, 0, 5111, -1},
    {63, R::ConfButton, S::OptionActive, 0, 0, 5116, -1},
    {64, R::ConfButton, S::FanMasked, 0, 0, 5118, -1},
    {65, R::ConfButton, S::Mode, 4, 0, 5124, -1},
    {66, R::ConfButton, S::Mode, 3, 0, 5126, -1},
    {67, R::ConfButton, S::Mode, 2, 0, 5128, -1},
    {68, R::ConfButton, S::Mode, 1, 0, 5130, -1},
    {69, R::GainStepper, S::Gain, 1, 0, 5132, -1},
    {70, R::VplStepper, S::Vpl, 4, 0, 5139, -1},
    {71, R::VplStepper, S::Vpl, 3, 0, 5146, -1},
    {72, R::VplStepper, S::Vpl, 2, 0, 5153, -1},
    {73, R::VplStepper, S::Vpl, 1, 0, 5160, -1},
    {74, R::PhysGainText, S::Gain, 1, 0, 5167, -1},
    {75, R::PhysVplText, S::Vpl, 4, 0, 5168, -1},
    {76, R::PhysVplText, S::Vpl, 3, 0, 5169, -1},
    {77, R::PhysVplText, S::Vpl, 2, 0, 5170, -1},
    {78, R::PhysVplText, S::Vpl, 1, 0, 5171, -1},
    {79, R::PhysLed, S::OptionActive, 0, 0, 5267, -1},
    {80, R::PhysLed, S::FanMasked, 0, 0, 5269, -1},
    {81, R::PowerLed, S::None, 0, 0, 5279, -1},
    {82, R::PhysLed, S::Mode, 4, 0, 5271, -1},
    {83, R::PhysLed, S::Mode, 3, 0, 5273, -1},
    {84, R::PhysLed, S::Mode, 2, 0, 5275, -1},
    {85, R::PhysLed, S::Mode, 1, 0, 5277, -1},
    {86, R::ConfMarker, S::Bridged, 2, 0, 5285, -1},
    {87, R::PhysMarker, S::Bridged, 2, 0, 5286, -1},
    {88, R::ConfMarker, S::Bridged, 4, 0, 5287, -1},
    {89, R::PhysMarker, S::Bridged, 4, 0, 5288, -1},
    {90, R::ConfButton, S::Bridged, 3, 0, 5120, -1},
    {91, R::ConfButton, S::Bridged, 1, 0, 5122, -1},
    {92, R::PhysBridged, S::Bridged, 3, 0, 5172, -1},
    {93, R::PhysBridged, S::Bridged, 1, 0, 5174, -1},
    {94, R::Cover, S::None, 0, 0, 5281, -1},
    {95, R::Cover, S::None, 1, 0, 5282, -1},
    {96, R::Cover, S::None, 2, 0, 5283, -1},
    {97, R::UnitStepper, S::None, 0, 0, 5176, -1},
    {98, R::LoadStepper, S::None, 4, 0, 5183, -1},
    {99, R::LoadStepper, S::None, 3, 0, 5190, -1},
    {100, R::LoadStepper, S::None, 2, 0, 5197, -1},
    {101, R::LoadStepper, S::None, 1, 0, 5204, -1},
    {102, R::OutPwrText, S::None, 4, 0, 5211, -1},
    {103, R::OutPwrText, S::None, 3, 0, 5212, -1},
    {104, R::OutPwrText, S::None, 2, 0, 5213, -1},
    {105, R::OutPwrText, S::None, 1, 0, 5214, -1},
    {106, R::VrmsText, S::None, 4, 0, 5215, -1},
    {107, R::VrmsText, S::None, 3, 0, 5216, -1},
    {108, R::VrmsText, S::None, 2, 0, 5217, -1},
    {109, R::VrmsText, S::None, 1, 0, 5218, -1},
};

// The rows are numbered on their own: id 7 is the Bridged switch of channel 1 here but of channel
// 3 in the P1 table, so an id means something only together with its layout. Face numbers cannot
// be worked out from the row above: the configured Vpl switches of channel 1 are three apart
// (9027, 9030), the physical ones two (9063, 9065). The bridged markers sit on channel 2, the
// second of the pair, while the Bridged switch, buttons and match LED sit on channel 1, where the
// flag is held.
constexpr DipItem kP38TwoChannelItems[] = {
    {1, R::Back, S::None, 0, 0, 9001, -1},
    {2, R::ConfSwitch, S::Gain, 1, 4, 9003, -1},
    {3, R::ConfSwitch, S::Gain, 1, 2, 9005, -1},
    {4, R::ConfSwitch, S::Gain, 1, 1, 9007, -1},
    {5, R::ConfSwitch, S::OptionActive, 0, 0, 9009, -1},
    {6, R::ConfSwitch, S::FanMasked, 0, 0, 9011, -1},
    {7, R::ConfSwitch, S::Bridged, 1, 0, 9013, -1},
    {8, R::ConfSwitch, S::Vpl, 2, 4, 9015, 9017},
    {9, R::ConfSwitch, S::Vpl, 2, 2, 9018, 9020},
    {10, R::ConfSwitch, S::Vpl, 2, 1, 9021, 9023},
    {11, R::ConfSwitch, S::Mode, 2, 0, 9024, 9026},
    {12, R::ConfSwitch, S::Vpl, 1, 4, 9027, -1},
    {13, R::ConfSwitch, S::Vpl, 1, 2, 9030, -1},
    {14, R::ConfSwitch, S::Vpl, 1, 1, 9033, -1},
    {15, R::ConfSwitch, S::Mode, 1, 0, 9036, -1},
    {16, R::MatchLed, S::Status, 0, 0, 9137, -1},
    {17, R::MatchLed, S::Gain, 1, 0, 9141, -1},
    {18, R::MatchLed, S::OptionActive, 0, 0, 9145, -1},
    {19, R::MatchLed, S::FanMasked, 0, 0, 9148, -1},
    {20, R::MatchLed, S::Bridged, 1, 0, 9151, -1},
    {21, R::MatchLed, S::Vpl, 2, 0, 9154, -1},
    {22, R::MatchLed, S::Mode, 2, 0, 9158, -1},
    {23, R::MatchLed, S::Vpl, 1, 0, 9161, -1},
    {24, R::MatchLed, S::Mode, 1, 0, 9165, -1},
    {25, R::PhysSwitch, S::Gain, 1, 4, 9039, -1},
    {26, R::PhysSwitch, S::Gain, 1, 2, 9041, -1},
    {27, R::PhysSwitch, S::Gain, 1, 1, 9043, -1},
    {28, R::PhysSwitch, S::OptionActive, 0, 0, 9045, -1},
    {29, R::PhysSwitch, S::FanMasked, 0, 0, 9047, -1},
    {30, R::PhysSwitch, S::Bridged, 1, 0, 9049, -1},
    {31, R::PhysSwitch, S::Vpl, 2, 4, 9051, 9053},
    {32, R::PhysSwitch, S::Vpl, 2, 2, 9054, 9056},
    {33, R::PhysSwitch, S::Vpl, 2, 1, 9057, 9059},
    {34, R::PhysSwitch, S::Mode, 2, 0, 9060, 9062},
    {35, R::PhysSwitch, S::Vpl, 1, 4, 9063, -1},
    {36, R::PhysSwitch, S::Vpl, 1, 2, 9065, -1},
    {37, R::PhysSwitch, S::Vpl, 1, 1, 9067, -1},
    {38, R::PhysSwitch, S::Mode, 1, 0, 9069, -1},
    {39, R::PowerButton, S::None, 0, 0, 9071, -1},
    {40, R::ConfButton, S::OptionActive, 0, 0, 9076, -1},
    {41, R::ConfButton, S::FanMasked, 0, 0, 9078, -1},
    {42, R::ConfButton, S::Mode, 2, 0, 9082, -1},
    {43, R::ConfButton, S::Mode, 1, 0, 9084, -1},
    {44, R::GainStepper, S::Gain, 1, 0, 9086, -1},
    {45, R::VplStepper, S::Vpl, 2, 0, 9093, -1},
    {46, R::VplStepper, S::Vpl, 1, 0, 9100, -1},
    {47, R::PhysGainText, S::Gain, 1, 0, 9107, -1},
    {48, R::PhysVplText, S::Vpl, 2, 0, 9108, -1},
    {49, R::PhysVplText, S::Vpl, 1, 0, 9109, -1},
    {50, R::PhysLed, S::OptionActive, 0, 0, 9168, -1},
    {51, R::PhysLed, S::FanMasked, 0, 0, 9170, -1},
    {52, R::PowerLed, S::None, 0, 0, 9176, -1},
    {53, R::PhysLed, S::Mode, 2, 0, 9172, -1},
    {54, R::PhysLed, S::Mode, 1, 0, 9174, -1},
    {55, R::ConfMarker, S::Bridged, 2, 0, 9182, -1},
    {56, R::PhysMarker, S::Bridged, 2, 0, 9183, -1},
    {57, R::ConfButton, S::Bridged, 1, 0, 9080, -1},
    {58, R::PhysBridged, S::Bridged, 1, 0, 9110, -1},
    {59, R::Cover, S::None, 0, 0, 9178, -1},
    {60, R::Cover, S::None, 1, 0, 9179, -1},
    {61, R::Cover, S::None, 2, 0, 9180, -1},
    {62, R::UnitStepper, S::None, 0, 0, 9112, -1},
    {63, R::LoadStepper, S::None, 2, 0, 9119, -1},
    {64, R::LoadStepper, S::None, 1, 0, 9126, -1},
    {65, R::OutPwrText, S::None, 2, 0, 9133, -1},
    {66, R::OutPwrText, S::None, 1, 0, 9134, -1},
    {67, R::VrmsText, S::None, 2, 0, 9135, -1},
    {68, R::VrmsText, S::None, 1, 0, 9136, -1},
};

// The four-channel P38 page has the P1 page's items one for one; its skin family repeats the
// P1 family's faces this far up.
constexpr int kP38FourChannelFaceOffset = 4185;

// Copies the P1 table and moves only its face numbers; ids, roles, settings, channels and bits
// stay as they are. Item 9 with faces 5017 and 5019 becomes 9202 and 9204 with the offset 4185.
// The parameter is a reference to an array of exactly the P1 length, so a table of another size
// does not compile.
constexpr auto shiftedFaces(const DipItem (&items)[std::size(kP1Items)], int offset)
{
    // The braces give the array a value from the start, so that the function can run at compile
    // time.
    std::array<DipItem, std::size(kP1Items)> shifted{};
    for (std::size_t i = 0; i < shifted.size(); ++i) {
        shifted[i] = items[i];
        shifted[i].face += offset;
        // The -1 for no disabled face must survive the shift. Moved along with the rest it would
        // become 4184, which passes the test for a real face, and switches of first channels would
        // be treated as having one.
        if (shifted[i].disFace >= 0)
            shifted[i].disFace += offset;
    }
    return shifted;
}

// Worked out at compile time, so the table is ready before any dynamic initialisation runs. A row
// added to or changed in the P1 table turns up here as well, which means the P38 skin needs a
// matching face 4185 higher.
constexpr auto kP38FourChannelItems = shiftedFaces(kP1Items, kP38FourChannelFaceOffset);

// The number 5000 lies directly below the first item face, 5001. P1 differs from both P38 layouts
// in the second of the three flags.
constexpr DipLayout kP1Layout{"DIPSwitchesP1", "ChannelP1", 5000, 4, 3, false, true, false, kP1Items};
// This layout has two channels, matching the highest channel number in its rows. Its faces start
// at 9000 and end below 9185, where those of the four-channel layout begin.
constexpr DipLayout kP38TwoChannelLayout{"DIPSwitchesP38ch2", "ChannelP38ch2", 9000, 2, 3, false, false, false,
                                         kP38TwoChannelItems};
// 9185 is the P1 number 5000 plus the face offset 4185. It is written out here and not derived, so
// it has to be changed by hand whenever the offset changes.
constexpr DipLayout kP38FourChannelLayout{"DIPSwitchesP38ch4", "ChannelP38ch4", 9185, 4, 3, false, false, false,
                                          kP38FourChannelItems};

} // namespace

// The layout is a constant with static storage: the reference stays valid for the whole run and
// nothing has to be freed.
const DipLayout& dipLayoutP1() { return kP1Layout; }

// Picks the layout by channel count, since the two P38 pages differ in their rows as well as in
// their faces. The result may be null, and the page engine takes its layout by reference, so a
// caller has to test the pointer before building a page from it.
const DipLayout* dipLayoutP38(int channels)
{
    switch (channels) {
    case 2:
        return &kP38TwoChannelLayout;
    case 4:
        return &kP38FourChannelLayout;
    // Any other count, 0 or 3 for example, gets no layout. Falling back to the four-channel one
    // would put up controls for channels the device does not have.
    default:
        return nullptr;
    }
}

} // namespace ui
