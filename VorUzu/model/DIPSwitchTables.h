#pragma once
// The conversion tables of one amplifier platform's DIP switches and the rules that every
// platform applies to them: gain and VPL codes to engineering values and back, and the output
// power figure of a channel. The three platforms differ only in these tables; the switch sets
// hold one constant instance each.
#include <array>
#include <cstddef>
#include <span>
#include <vector>

class CDIPSwitchTables {
public:
    // The loads (ohm) that power figures are tabled for; 2.67 and 5.33 are the single-precision
    // numbers nearest to them, and a load matches only by exact equality.
    static constexpr std::size_t LOAD_COUNT = 9;
    static constexpr std::array<float, LOAD_COUNT> LOADS = {2.0f, 2.67f, 3.0f, 4.0f, 5.33f,
                                                           6.0f, 8.0f, 12.0f, 16.0f};
    using CLoadRow = std::array<float, LOAD_COUNT>;

    struct CTypeRow {
        int typeCode;
        unsigned row;
    };

    // Channels 1 to pairedChannels form the bridgeable pairs 1-2, 3-4, ...
    unsigned pairedChannels;
    // dB by gain code.
    std::span<const float> gainByCode;
    // The model row of each listed type code; every other code uses row 0.
    std::span<const CTypeRow> typeRows;
    // Peak volts by model row and VPL code, row after row (vplCodeCount entries a row); a table of
    // a single row serves every model. 0 marks a code that the model does not offer.
    std::size_t vplCodeCount;
    std::span<const float> vplNotBridged;
    std::span<const float> vplBridged;
    // Power limits (W) by model row and load; -1 marks a load that is not allowed.
    std::span<const CLoadRow> limitNotBridged;
    std::span<const CLoadRow> limitBridged;
    // Ratings (W) on a distributed line, by model row and line voltage, row after row; empty
    // when the platform has no line form.
    std::span<const float> lineVoltages;
    std::span<const float> lineNotBridged;
    std::span<const float> lineBridged;

    // Rounding to the nearest integer, halves away from zero.
    static double roundHalfAway(double x);

    unsigned rowOf(int typeCode) const;

    bool isGainCode(unsigned code) const { return code < gainByCode.size(); }
    // -1.0 for a code outside the table.
    float gainOf(unsigned code) const;
    // The code of the listed gain equal to dB after rounding; false when none is.
    bool gainCodeOf(float dB, unsigned& code) const;
    // The listed gains, ascending.
    std::vector<float> gainValues() const;

    bool isVPLCode(unsigned code) const { return code < vplCodeCount; }
    // Peak volts of a code; 0 for a code outside the table.
    float vplPeak(unsigned row, bool bridged, unsigned code) const;
    // The voltages of a row in list order: entry i stands for code (count - 1 - i).
    std::vector<float> vplValues(unsigned row, bool bridged) const;
    // The code of the first list entry equal to the peak volts after rounding; false when none.
    bool vplCodeOf(unsigned row, bool bridged, float peakVolts, unsigned& code) const;
    // Peak volts as whole rms volts.
    static float rmsOf(float peakVolts);

    // The output power figure of a channel with the given VPL code: with line, the rating on a
    // distributed line of that voltage; otherwise the power into that load, limited by the
    // model's table. 0.0 for a value that is not tabled and for a code outside the table.
    float outputPower(unsigned row, bool bridged, unsigned vplCode, float value, bool line) const;

private:
    std::span<const float> vplRow(unsigned row, bool bridged) const;
    float lineRating(unsigned row, bool bridged, float volts) const;
    float loadPower(unsigned row, bool bridged, unsigned vplCode, float load) const;
};
