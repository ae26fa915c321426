/*
 * Turns the switch model's power, voltage and gain figures into what the DIP-switch pages show
 * about loads. Two constant tables supply the choice texts with their numbers; dipLoadChoices
 * filters them, parseLoadText turns a chosen text back into a number, and dipOutputFigures
 * computes the displayed texts from it. Nothing is kept between calls, so the last choice has to
 * be passed in again.
 */
#include "ui/devicepages/DIPLoadCalculator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace ui {
namespace {

struct LoadEntry {
    const char* text;
    double value;
};
// Must stay in ascending order, because the search for the smallest driven load stops at its first
// hit. Each text has to parse to exactly its number, since the selection compares doubles for
// equality.
constexpr LoadEntry kOhmLoads[] = {{" 2", 2},   {" 2.67", 2.67}, {" 3", 3},   {" 4", 4},  {" 5.33", 5.33},
                                   {" 6", 6},   {" 8", 8},       {" 12", 12}, {" 16", 16}};
// Each line is offered from the rms VPL voltage given with it.
struct LineEntry {
    const char* text;
    double value;
    float minimumRms;
};
constexpr LineEntry kLines[] = {{" 70V", 70, 70}, {" 100V", 100, 100}, {" 140V", 140, 141}, {" 200V", 200, 199}};

constexpr double kDefaultLoad = 4.0;
constexpr double kDbuReference = 0.775;
constexpr double kLineHeadroom = 1.5;

std::string format(const char* pattern, double value)
{
    char text[64];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

// A figure that rounds to zero reads "0.0", never "-0.0".
std::string oneDecimal(double value)
{
    const double rounded = std::round(value * 10.0) / 10.0;
    return format("%.1f", rounded == 0.0 ? 0.0 : value);
}

} // namespace

std::optional<DipLoad> parseLoadText(const char* text)
{
    if (text == nullptr || text[0] == '\0')
        return std::nullopt;
    DipLoad load;
    load.value = std::strtod(text + 1, nullptr);
    load.line = std::strchr(text, 'V') != nullptr;
    return load;
}

DipLoadChoices dipLoadChoices(std::optional<double> previous, const std::function<float(float ohms)>& powerInto,
                              bool lineLoads, float rmsVpl)
{
    double current = previous.value_or(kDefaultLoad);
    DipLoadChoices choices;
    const auto first = std::find_if(std::begin(kOhmLoads), std::end(kOhmLoads), [&](const LoadEntry& load) {
        // Raises the remembered load along with the search: a previous 4 ends as 8 when 8 is the
        // first driven load, while a previous 16 or a line's 100 stays.
        current = std::max(current, load.value);
        return powerInto(static_cast<float>(load.value)) > 0.0f;
    });
    for (auto load = first; load != std::end(kOhmLoads); ++load)
        choices.texts.push_back(load->text);
    std::vector<double> numbers;
    for (auto load = first; load != std::end(kOhmLoads); ++load)
        numbers.push_back(load->value);
    if (lineLoads) {
        for (const LineEntry& line : kLines) {
            if (rmsVpl >= line.minimumRms) {
                choices.texts.push_back(line.text);
                numbers.push_back(line.value);
            }
        }
    }
    const auto kept = std::find(numbers.begin(), numbers.end(), current);
    // Also 0 when nothing is offered, so index 0 does not prove that texts has an entry.
    choices.selected = kept == numbers.end() ? 0 : static_cast<int>(kept - numbers.begin());
    return choices;
}

DipOutputFigures dipOutputFigures(const DipLoad& load, float power, float rmsVpl, float gainDb, bool vrms)
{
    DipOutputFigures figures;
    // A load the model refuses reports a negative power: shown as none, and no voltage from it.
    const double watts = std::max(0.0, static_cast<double>(power));
    const double outputVolts = load.line ? load.value : std::sqrt(watts * load.value);
    // 100 W into 4 ohm is 20 V; at 32 dB gain that takes about 0.502 V, shown as 0.5 Vrms or -3.8
    // dBu.
    const double inputVolts = outputVolts / std::pow(10.0, 0.05 * gainDb);
    // A 100 V line is marked below 98.5 V rms.
    figures.overVpl = load.line && rmsVpl + kLineHeadroom < load.value;
    figures.power = format("%.0f", watts) + (figures.overVpl ? '*' : ' ');
    // At 0 V the logarithm has no finite value, so dBu shows a dash where Vrms shows 0.0.
    if (vrms)
        figures.sensitivity = oneDecimal(inputVolts);
    else
        figures.sensitivity = inputVolts > 0.0 ? oneDecimal(20.0 * std::log10(inputVolts / kDbuReference)) : "-";
    return figures;
}

} // namespace ui
