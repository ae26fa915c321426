#pragma once
// The item tables of the DIP-switch pages: one table per skin layout (P1; P38 with two and four
// channels; P34 with four and eight channels). A row names an item of the page's indicator
// block, what it shows and its first skin face; the other faces of the item follow its first
// face in the order that its kind gives (the face helpers below). One page engine reads every
// table.
#include <span>

namespace ui {

// What an item of a DIP-switch page is for.
enum class DipRole {
    Back,          // button back to the previous view
    ConfSwitch,    // a configured switch: clickable, latching
    PhysSwitch,    // a physical switch: shown only
    ConfButton,    // the decoded control of a configured flag: latching button
    PhysLed,       // the decoded physical flag
    PhysBridged,   // the decoded physical bridge flag: a disabled latching button
    PowerButton,   // the device's desired power state
    PowerLed,      // the power state the amplifier reports
    MatchLed,      // configured against physical, by severity
    GainStepper,   // configured gain of the channel's gain group
    VplStepper,    // configured VPL voltage of a channel
    PhysGainText,  // physical gain of the channel's gain group
    PhysVplText,   // physical VPL voltage of a channel
    ConfMarker,    // bridge marker on the second channel of a configured bridged pair
    PhysMarker,    // the same for the physical pair
    Cover,         // over the physical side: channel 0 offline, 1 power off, 2 not read
    UnitStepper,   // sensitivity unit: Vrms or dBu
    LoadStepper,   // load of a channel for the output calculator
    OutPwrText,    // output power of a channel
    VrmsText,      // input sensitivity of a channel
};

// The switch setting an item stands for.
enum class DipSetting {
    None,
    Status,  // match LED summing every setting
    Gain,
    Vpl,
    Mode,
    HighPass,
    Bridged,
    OptionActive,
    FanMasked,
    GpiMode,
    CommMode,
};

struct DipItem {
    int id;
    DipRole role;
    DipSetting setting;
    // Channel 1-8. Gain: the first channel of the gain group; Bridged: the first channel of the
    // pair, except for markers, which sit on the second; Cover: which cover.
    int channel;
    // Gain and VPL switches: the weight of the code bit the switch shows.
    int bit;
    int face;
    // The face a switch of the second channel of a pair shows while the pair is bridged, or
    // the disabled face of a switch that has one; -1 for none.
    int disFace;
};

struct DipLayout {
    const char* keyPrefix;     // of every face key, as "DIPSwitchesP1"
    const char* markerPrefix;  // of the bridge marker keys, as "ChannelP1"
    int background;
    int channels;
    int codeBits;              // bits of a gain or VPL code: 3 (P1, P38) or 2 (P34)
    bool gainPerGroup;         // a gain per group of four channels (P34)
    bool lineLoads;            // the load choices include constant-voltage lines (P1, P34)
    bool highPassDifferenceIsMajor;  // the high-pass match LED shows its fault face
    std::span<const DipItem> items;  // ascending ids
};

// The faces of a match LED: the lit faces by severity; -1 where the LED has none.
struct DipMatchFaces {
    int unlit, same, minor, major;
};
constexpr DipMatchFaces matchFaces(const DipItem& led)
{
    switch (led.setting) {
    case DipSetting::OptionActive:
    case DipSetting::Bridged:
        return {led.face, led.face + 1, -1, led.face + 2};
    case DipSetting::FanMasked:
    case DipSetting::Mode:
        return {led.face, led.face + 1, led.face + 2, -1};
    default:
        return {led.face, led.face + 1, led.face + 2, led.face + 3};
    }
}

// The five faces of the power button, in skin order from its first face.
enum class DipPowerFace { OnGreen, OffGreen, OnRed, OffYellow, OnDarkGreen };
constexpr int powerFace(const DipItem& button, DipPowerFace face) { return button.face + static_cast<int>(face); }

// A stepper's seven faces follow its text face: up, up selected, up disabled, down, down
// selected, down disabled. Every other item has its off (unlit) face first and its on (lit)
// face next.

const DipLayout& dipLayoutP1();
// Null for a channel count the platform has no layout for.
const DipLayout* dipLayoutP38(int channels);
const DipLayout* dipLayoutP34(int channels);

// The P38 skin also has a background for three channels, without any item.
inline constexpr int kP38ThreeChannelBackground = 9184;

} // namespace ui
