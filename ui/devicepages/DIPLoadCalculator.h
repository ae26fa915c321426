#pragma once
// The output calculator of the DIP-switch pages: which loads a channel can drive, and the
// output power and input sensitivity for the chosen load. Pure functions of the model's figures.
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ui {

// A load choice text: " 4" ohm or " 100V" constant-voltage line. The number follows the
// text's first character.
struct DipLoad {
    double value = 0.0;
    bool line = false;
};
std::optional<DipLoad> parseLoadText(const char* text);

struct DipLoadChoices {
    std::vector<std::string> texts;
    int selected = 0;
};
// The ohm loads from the smallest one the channel drives with positive power up to the largest,
// then, with lineLoads, the lines the channel's rms VPL voltage reaches. The previous choice
// stays selected while it is offered; an ohm load below the smallest driven one moves up to it;
// anything else falls back to the first choice. previous: the number of the last choice, or
// none when the stepper had no choice.
DipLoadChoices dipLoadChoices(std::optional<double> previous, const std::function<float(float ohms)>& powerInto,
                              bool lineLoads, float rmsVpl);

struct DipOutputFigures {
    std::string power;
    std::string sensitivity;
    bool overVpl = false;  // a line above the channel's VPL: the power is marked and both drawn orange
};
// power: the model's output power for the load; gainDb: the channel's gain; vrms: the
// sensitivity in Vrms, else in dBu.
DipOutputFigures dipOutputFigures(const DipLoad& load, float power, float rmsVpl, float gainDb, bool vrms);

} // namespace ui
