/*
 * Turns switch codes into decibels, volts and watts, and searches the same tables in reverse to
 * turn a value back into a code. The row that rowOf finds for a type code selects the model in the
 * voltage and power tables. outputPower then either reads a line rating or computes power from the
 * rms voltage and caps it. A lookup that fails gives a default value or false.
 */
#include "VorUzu/model/DIPSwitchTables.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double RMS_FACTOR = 0.7071067811865476;
}

double CDIPSwitchTables::roundHalfAway(double x)
{
    // Treats both signs alike: 2.5 gives 3 and -2.5 gives -3, where floor(x + 0.5) would give -2.
    return x < 0.0 ? std::ceil(x - 0.5) : std::floor(x + 0.5);
}

unsigned CDIPSwitchTables::rowOf(int typeCode) const
{
    for (const CTypeRow& entry : typeRows) {
        if (entry.typeCode == typeCode)
            return entry.row;
    }
    return 0;
}

float CDIPSwitchTables::gainOf(unsigned code) const
{
    return isGainCode(code) ? gainByCode[code] : -1.0f;
}

bool CDIPSwitchTables::gainCodeOf(float dB, unsigned& code) const
{
    // The listed gains are distinct whole numbers, so searching in code order finds the same
    // entry as searching in ascending order.
    const double wanted = roundHalfAway(dB);
    for (unsigned c = 0; c < gainByCode.size(); ++c) {
        if (roundHalfAway(gainByCode[c]) == wanted) {
            // code is written only on a match, so the caller's value survives a failed search.
            code = c;
            return true;
        }
    }
    return false;
}

std::vector<float> CDIPSwitchTables::gainValues() const
{
    std::vector<float> values(gainByCode.begin(), gainByCode.end());
    std::sort(values.begin(), values.end());
    return values;
}

std::span<const float> CDIPSwitchTables::vplRow(unsigned row, bool bridged) const
{
    const std::span<const float> table = bridged ? vplBridged : vplNotBridged;
    const std::size_t rows = table.size() / vplCodeCount;
    if (rows <= 1)
        return table.first(vplCodeCount);
    // A row past the end falls back to the last one, which keeps subspan inside the table.
    return table.subspan(std::min<std::size_t>(row, rows - 1) * vplCodeCount, vplCodeCount);
}

float CDIPSwitchTables::vplPeak(unsigned row, bool bridged, unsigned code) const
{
    return isVPLCode(code) ? vplRow(row, bridged)[code] : 0.0f;
}

std::vector<float> CDIPSwitchTables::vplValues(unsigned row, bool bridged) const
{
    const std::span<const float> byCode = vplRow(row, bridged);
    return std::vector<float>(byCode.rbegin(), byCode.rend());
}

bool CDIPSwitchTables::vplCodeOf(unsigned row, bool bridged, float peakVolts, unsigned& code) const
{
    const double wanted = roundHalfAway(peakVolts);
    const std::vector<float> values = vplValues(row, bridged);
    for (std::size_t i = 0; i < values.size(); ++i) {
        // 0 marks a setting the model does not offer; it is no voltage to choose.
        if (values[i] != 0.0f && roundHalfAway(values[i]) == wanted) {
            // The list runs backwards through the codes: with eight entries, i = 0 is code 7. If
            // two codes round to the same voltage, the higher code wins.
            code = static_cast<unsigned>(values.size() - 1 - i);
            return true;
        }
    }
    return false;
}

float CDIPSwitchTables::rmsOf(float peakVolts)
{
    return static_cast<float>(roundHalfAway(peakVolts * RMS_FACTOR));
}

float CDIPSwitchTables::outputPower(unsigned row, bool bridged, unsigned vplCode, float value,
                                    bool line) const
{
    return line ? lineRating(row, bridged, value) : loadPower(row, bridged, vplCode, value);
}

float CDIPSwitchTables::lineRating(unsigned row, bool bridged, float volts) const
{
    const std::span<const float> table = bridged ? lineBridged : lineNotBridged;
    const std::size_t columns = lineVoltages.size();
    for (std::size_t v = 0; v < columns; ++v) {
        // The voltage must match exactly, and the size check makes a row without ratings end in 0.
        if (lineVoltages[v] == volts && (row + 1) * columns <= table.size())
            return table[row * columns + v];
    }
    return 0.0f;
}

float CDIPSwitchTables::loadPower(unsigned row, bool bridged, unsigned vplCode, float load) const
{
    const auto match = std::find(LOADS.begin(), LOADS.end(), load);
    const std::span<const CLoadRow> limits = bridged ? limitBridged : limitNotBridged;
    if (match == LOADS.end() || !isVPLCode(vplCode) || row >= limits.size())
        return 0.0f;

    const double volts = rmsOf(vplPeak(row, bridged, vplCode));
    const double power = volts * volts / static_cast<double>(load);
    // Steps of 10 W below 1000 W, of 100 W from there on: 141 V peak is 100 V rms, so 8 ohm gives
    // 1250 W, rounded to 1300 W.
    const double rounded = power < 1000.0 ? std::floor(power / 10.0 + 0.5) * 10.0
                                          : std::floor(power / 100.0 + 0.5) * 100.0;
    const double limit = limits[row][static_cast<std::size_t>(match - LOADS.begin())];
    // The smaller value wins, which also passes a limit of -1 through as the mark of a forbidden
    // load.
    return static_cast<float>(limit > rounded ? rounded : limit);
}
