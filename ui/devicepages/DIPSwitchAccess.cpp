/*
 * Puts one common set of reads and writes over the switch classes of three amplifier platforms, so
 * that one page can work with any of them. The factories at the end choose the template instance
 * by the device's type; inside it, compile-time flags select the calls that platform has. Reads
 * flatten the device's set into plain values or grades, which are then looked up by setting and
 * channel without another device call. Writes run through one fetch, change and store routine on
 * the configured set, so values read earlier do not follow a write and have to be read again.
 */
#include "ui/devicepages/DIPSwitchAccess.h"

#include <algorithm>
#include <type_traits>

#include "VorUzu/IDeviceP1UI.h"
#include "VorUzu/IDeviceP34UI.h"
#include "VorUzu/IDeviceP38UI.h"

namespace ui {

namespace {

// The entry of a flag setting in the values or in the grades, which keep their device-wide
// and per-channel flags alike; null for other settings and for a channel past the last one.
template <class TEntries>
auto flagEntry(TEntries& entries, DipSetting setting, int channel, int lastChannel) -> decltype(&entries.fanMasked)
{
    // Device-wide flags are answered before the channel is looked at, so any channel number, even
    // 0, will do for them.
    switch (setting) {
    case DipSetting::OptionActive:
        return &entries.optionActive;
    case DipSetting::FanMasked:
        return &entries.fanMasked;
    case DipSetting::GpiMode:
        return &entries.gpiMode;
    case DipSetting::CommMode:
        return &entries.commMode;
    default:
        break;
    }
    // The arrays hold eight entries whatever count the set reports, so the smaller limit applies;
    // channel 8 maps to index 7.
    if (channel < 1 || channel > std::min(lastChannel, kDipMaxChannels))
        return nullptr;
    switch (setting) {
    case DipSetting::Mode:
        return &entries.mode[channel - 1];
    case DipSetting::HighPass:
        return &entries.highPass[channel - 1];
    case DipSetting::Bridged:
        return &entries.bridged[channel - 1];
    default:
        return nullptr;
    }
}

} // namespace

bool DipSwitchValues::flag(DipSetting setting, int channel) const
{
    // The const object makes the helper return a const pointer: to bool here, to DipGrade for the
    // grades.
    const bool* entry = flagEntry(*this, setting, channel, channels);
    return entry && *entry;
}

unsigned DipSwitchValues::code(DipSetting setting, int channel) const
{
    // 0 is also a valid code, so the result alone does not tell a missing channel or another
    // setting from code 0.
    if (!isChannel(channel))
        return 0;
    if (setting == DipSetting::Gain)
        return gainCode[groupOf(channel)];
    if (setting == DipSetting::Vpl)
        return vplCode[channel - 1];
    return 0;
}

DipGrade DipSwitchGrades::of(DipSetting setting, int channel) const
{
    switch (setting) {
    case DipSetting::Status:
        return status;
    case DipSetting::Gain:
        return gain[DipSwitchValues::groupOf(channel)];
    case DipSetting::Vpl:
        return channel >= 1 && channel <= kDipMaxChannels ? vpl[channel - 1] : DipGrade::Same;
    default:
        break;
    }
    // The grades carry no channel count, so entries past the device's own channels can be reached
    // here, up to the eighth.
    const DipGrade* entry = flagEntry(*this, setting, channel, kDipMaxChannels);
    return entry ? *entry : DipGrade::Same;
}

namespace {

// Major wins when both are set. A caller that passes a constant false rules that grade out.
DipGrade grade(bool major, bool minor) { return major ? DipGrade::Major : minor ? DipGrade::Minor : DipGrade::Same; }

// The platforms differ in a handful of calls: P34 has a gain per group of channels, high-pass,
// GPI and communication switches; P38 a lowest allowed VPL code and loads in ohm only; P1 and
// P34 also rate constant-voltage lines.
template <class TDevice, class TSwitches>
class DipSwitchAccess : public IDipSwitchAccess {
    // Both flags steer if constexpr branches. The branch not taken is never instantiated, so a
    // platform's switch class need not have the calls that only another platform offers.
    static constexpr bool kGroupGain = std::is_same_v<TSwitches, CDIPSwitchesP34>;
    static constexpr bool kVplMinimum = std::is_same_v<TSwitches, CDIPSwitchesP38>;

public:
    explicit DipSwitchAccess(TDevice& device) : m_device(device) {}

    DipSwitchValues configured() override { return valuesOf(m_device.getConfiguredDIPSwitches()); }
    DipSwitchValues physical() override { return valuesOf(m_device.getPhysicalDIPSwitches()); }
    bool hasPhysical() override { return m_device.hasPhysicalDIPSwitches(); }

    DipSwitchGrades match() override
    {
        const auto match = m_device.getDIPSwitchMatch();
        DipSwitchGrades grades;
        grades.status = grade(match.hasAnyMajorDifference(), match.hasAnyMinorDifference());
        if constexpr (kGroupGain) {
            for (int group = 0; group < 2; ++group) {
                const unsigned channel = firstChannelOf(group);
                grades.gain[group] = grade(match.isGainMajorDifference(channel), match.isGainMinorDifference(channel));
            }
            grades.gpiMode = grade(false, match.isGPIModeDifference());
            grades.commMode = grade(false, match.isCommunicationModeDifference());
        } else {
            // With a single gain, gain[1] keeps its default Same, as do the GPI, communication and
            // high-pass grades.
            grades.gain[0] = grade(match.isGainMajorDifference(), match.isGainMinorDifference());
            grades.optionActive = grade(match.isOptionActiveDifference(), false);
        }
        grades.fanMasked = grade(false, match.isFanMaskedDifference());
        for (unsigned channel = 1; channel <= kDipMaxChannels; ++channel) {
            // Which grades are ruled out has to fit matchFaces: a bridge or option LED has no
            // minor face (-1 there), a mode or fan LED no major one.
            grades.bridged[channel - 1] = grade(match.isBridgedDifference(channel), false);
            grades.vpl[channel - 1] = grade(match.isVPLMajorDifference(channel), match.isVPLMinorDifference(channel));
            grades.mode[channel - 1] = grade(false, match.isModeDifference(channel));
            if constexpr (kGroupGain)
                grades.highPass[channel - 1] = grade(false, match.isHPFilterModeDifference(channel));
        }
        return grades;
    }

    void storeFlag(DipSetting setting, int channel, bool value) override
    {
        // A setting that this platform lacks, or that is no flag, changes nothing, but the
        // unchanged set is still stored.
        edit([&](TSwitches& set) {
            const unsigned ch = static_cast<unsigned>(channel);
            switch (setting) {
            case DipSetting::Mode:
                set.setMode(value, ch);
                break;
            case DipSetting::Bridged:
                set.setBridged(value, ch);
                break;
            case DipSetting::FanMasked:
                set.setFanMasked(value);
                break;
            case DipSetting::OptionActive:
                if constexpr (!kGroupGain)
                    set.setOptionActive(value);
                break;
            case DipSetting::HighPass:
                if constexpr (kGroupGain)
                    set.setHPFilterMode(value, ch);
                break;
            case DipSetting::GpiMode:
                if constexpr (kGroupGain)
                    set.setGPIMode(value);
                break;
            case DipSetting::CommMode:
                if constexpr (kGroupGain)
                    set.setCommunicationMode(value);
                break;
            default:
                break;
            }
        });
    }

    void storeGainCode(int channel, unsigned code) override
    {
        // The pack is empty on platforms with one gain and holds the channel on P34, so one lambda
        // fits both forms of the setter.
        editGain(channel, [code](TSwitches& set, auto... channelOfGroup) { set.setDIPGain(code, channelOfGroup...); });
    }

    void storeGain(int channel, float dB) override
    {
        editGain(channel, [dB](TSwitches& set, auto... channelOfGroup) { set.setGain(dB, channelOfGroup...); });
    }

    void storeVplCode(int channel, unsigned code) override
    {
        edit([&](TSwitches& set) {
            const unsigned ch = static_cast<unsigned>(channel);
            if constexpr (kVplMinimum) {
                set.setDIPVPL(code, ch);
            } else {
                // These platforms take the VPL as the voltage listed for the code.
                const auto values = set.getVPLValues(ch);
                // The list runs opposite to the codes: of four voltages, code 0 takes index 3 and
                // code 3 takes index 0. Code 4 gives -1 and is ignored, as is every code when the
                // list is empty.
                const int index = values.size() - 1 - static_cast<int>(code);
                if (index >= 0 && index < values.size())
                    set.setVPLVoltage(values[index], ch);
            }
        });
    }

    float outputPower(int channel, float value, bool line) override
    {
        const auto set = m_device.getConfiguredDIPSwitches();
        // A line load on P38 gives 0 W without asking the model, whose call takes no line argument
        // there.
        if constexpr (kVplMinimum)
            return line ? 0.0f : set.getOutputPower(static_cast<unsigned>(channel), value);
        else
            return set.getOutputPower(static_cast<unsigned>(channel), value, line);
    }

private:
    template <class TChange>
    void edit(TChange change)
    {
        // A fresh copy each time carries over earlier edits; storing a set kept from before would
        // undo them. The change reaches the device only with the store below.
        auto set = m_device.getConfiguredDIPSwitches();
        change(set);
        m_device.setConfiguredDIPSwitches(set);
    }

    // P34 keeps a gain per group of channels and takes the channel that names the group; the
    // others keep one gain for the device and take no channel.
    template <class TChange>
    void editGain(int channel, TChange change)
    {
        edit([&](TSwitches& set) {
            if constexpr (kGroupGain)
                change(set, static_cast<unsigned>(channel));
            else
                change(set);
        });
    }

    // The channel that stands for a gain group of P34 (four channels a group).
    static unsigned firstChannelOf(int group) { return 1 + 4 * static_cast<unsigned>(group); }

    // Keeps the order, on which the mapping from VPL code to voltage relies.
    static std::vector<float> toVector(const CSTLVector<float>& values)
    {
        std::vector<float> out;
        for (int32_t i = 0; i < values.size(); ++i)
            out.push_back(values[i]);
        return out;
    }

    static DipSwitchValues valuesOf(const TSwitches& set)
    {
        // Entries not filled below keep their defaults: zero, false or an empty list. That covers
        // channels the set lacks as well as settings the platform lacks.
        DipSwitchValues values;
        values.channels = static_cast<int>(set.getChannelCount());
        values.gainValues = toVector(set.getGainValues());
        if constexpr (kGroupGain) {
            for (int group = 0; group < 2; ++group) {
                const unsigned channel = firstChannelOf(group);
                values.gainDb[group] = set.getGain(channel);
                values.gainCode[group] = set.getDIPGain(channel);
            }
            values.gpiMode = set.getGPIMode();
            values.commMode = set.getCommunicationMode();
        } else {
            values.gainDb[0] = set.getGain();
            values.gainCode[0] = set.getDIPGain();
            values.optionActive = set.getOptionActive();
        }
        if constexpr (kVplMinimum)
            values.minVplCode = set.getMinDIPVPL();
        values.fanMasked = set.getFanMasked();
        // Stops at the array size, though values.channels itself keeps the reported count.
        for (int channel = 1; channel <= values.channels && channel <= kDipMaxChannels; ++channel) {
            const unsigned ch = static_cast<unsigned>(channel);
            const int i = channel - 1;
            values.vplValues[i] = toVector(set.getVPLValues(ch));
            values.vplCode[i] = set.getDIPVPL(ch);
            values.vplPeak[i] = set.getVPLVoltage(ch, false);
            values.vplRms[i] = set.getVPLVoltage(ch, true);
            values.mode[i] = set.getMode(ch);
            values.bridged[i] = set.getBridged(ch);
            // Only P38 can forbid a code; elsewhere each channel's code counts as allowed.
            if constexpr (kVplMinimum)
                values.vplAllowed[i] = set.isDIPVPLAllowed(ch);
            else
                values.vplAllowed[i] = true;
            if constexpr (kGroupGain)
                values.highPass[i] = set.getHPFilterMode(ch);
        }
        return values;
    }

    // Not owned; the device has to outlive this object.
    TDevice& m_device;
};

} // namespace

// The switch class, not the device type, decides the platform branches, so each overload has to
// name the class that belongs to its device.
std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP1UI& device)
{
    return std::make_unique<DipSwitchAccess<IDeviceP1UI, CDIPSwitchesP1>>(device);
}

std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP38UI& device)
{
    return std::make_unique<DipSwitchAccess<IDeviceP38UI, CDIPSwitchesP38>>(device);
}

std::unique_ptr<IDipSwitchAccess> makeDipSwitchAccess(IDeviceP34UI& device)
{
    return std::make_unique<DipSwitchAccess<IDeviceP34UI, CDIPSwitchesP34>>(device);
}

} // namespace ui
