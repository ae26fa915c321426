#pragma once
// The DIP-switch page engine's view of one amplifier's switch sets, the same for every platform.
// Reading gives a plain copy of a set; each write takes the configured set from the device,
// changes one setting and stores the whole copy back, so that the page never keeps a set of
// its own between operations and the physical set is never written.
#include <array>
#include <memory>
#include <vector>

#include "ui/devicepages/DIPSwitchLayout.h"

class IDeviceP1UI;
class IDeviceP34UI;
class IDeviceP38UI;

namespace ui {

inline constexpr int kDipMaxChannels = 8;

// One switch set as the page shows it. Channels count from 1; a gain group is the channel's
// group of four (all channels share group 0 on platforms with one gain).
struct DipSwitchValues {
    int channels = 0;
    unsigned minVplCode = 0;  // VPL codes below it mute the channel
    std::vector<float> gainValues;
    std::array<float, 2> gainDb{};
    std::array<unsigned, 2> gainCode{};
    std::array<std::vector<float>, kDipMaxChannels> vplValues;  // entry i stands for code size - 1 - i
    std::array<unsigned, kDipMaxChannels> vplCode{};
    std::array<float, kDipMaxChannels> vplPeak{};
    std::array<float, kDipMaxChannels> vplRms{};
    std::array<bool, kDipMaxChannels> vplAllowed{};
    std::array<bool, kDipMaxChannels> mode{};
    std::array<bool, kDipMaxChannels> highPass{};
    std::array<bool, kDipMaxChannels> bridged{};
    bool optionActive = false;
    bool fanMasked = false;
    bool gpiMode = false;
    bool commMode = false;

    static int groupOf(int channel) { return channel > 4 ? 1 : 0; }
    bool isChannel(int channel) const { return channel >= 1 && channel <= channels; }
    // A flag setting of a channel (channel ignored for the device-wide flags); false for a
    // channel the set lacks.
    bool flag(DipSetting setting, int channel) const;
    // The gain code of the channel's group or the channel's VPL code.
    unsigned code(DipSetting setting, int channel) const;
};

enum class DipGrade { Same, Minor, Major };

// One comparison of the configured with the physical set, graded per setting as the model does.
struct DipSwitchGrades {
    DipGrade status = DipGrade::Same;
    std::array<DipGrade, 2> gain{};
    DipGrade optionActive = DipGrade::Same;
    DipGrade fanMasked = DipGrade::Same;
    DipGrade gpiMode = DipGrade::Same;
    DipGrade commMode = DipGrade::Same;
    std::array<DipGrade, kDipMaxChannels> bridged{};
    std::array<DipGrade, kDipMaxChannels> vpl{};
    std::array<DipGrade, kDipMaxChannels> mode{};
    std::array<DipGrade, kDipMaxChannels> highPass{};

    DipGrade of(DipSetting setting, int channel) const;
};

class IDipSwitchAccess {
public:
    virtual ~IDipSwitchAccess() = default;

    virtual DipSwitchValues configured() = 0;
    virtual DipSwitchValues physical() = 0;
    // The switches read from the amplifier are current.
    virtual bool hasPhysical() = 0;
    virtual DipSwitchGrades match() = 0;

    // Copy, change one setting, store. Flags of a pair are given with either channel of it.
    virtual void storeFlag(DipSetting setting, int channel, bool value) = 0;
    virtual void storeGainCode(int channel, unsigned code) = 0;
    virtual void storeGain(int channel, float dB) = 0;
    virtual void storeVplCode(int channel, unsigned code) = 0;

    // Output power of the configured channel into a load (ohm) or, with line, the rating on a
    // constant-voltage line of that many volts; negative for a load the model does not allow.
    virtual float outputPower(int channel, float value, bool line) = 0;
};

std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP1UI& device);
std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP38UI& device);
std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP34UI& device);

} // namespace ui
