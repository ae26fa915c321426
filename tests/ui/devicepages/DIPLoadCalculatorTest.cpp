// The output calculator: which loads a channel offers and the figures for the chosen one.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "ui/devicepages/DIPLoadCalculator.h"

namespace {

using ui::DipLoad;

// A channel that drives every load from minOhms up with 100 W and refuses smaller ones.
auto drivesFrom(float minOhms)
{
    // A refused load is reported as -1 and not as 0. With minOhms 4, a load of 2.67 gives -1 and a
    // load of 4 gives 100, as the limit itself is still driven. The limit is captured by value
    // because the lambda outlives this call.
    return [minOhms](float ohms) { return ohms >= minOhms ? 100.0f : -1.0f; };
}

// A null or empty text gives no result at all, which is different from a load of 0. The comparison
// is at double precision, so 2.67 read as a float would fail.
TEST(DipLoadText, TheNumberFollowsTheFirstCharacterAndAVMarksALine)
{
    EXPECT_DOUBLE_EQ(ui::parseLoadText(" 2.67")->value, 2.67);
    EXPECT_FALSE(ui::parseLoadText(" 2.67")->line);
    EXPECT_DOUBLE_EQ(ui::parseLoadText(" 100V")->value, 100.0);
    EXPECT_TRUE(ui::parseLoadText(" 100V")->line);
    EXPECT_FALSE(ui::parseLoadText(nullptr));
    EXPECT_FALSE(ui::parseLoadText(""));
}

// One row of the choice table. An empty previous means that nothing was chosen yet; selected is
// the position in texts counted from 0, and is 0 as well when texts is empty.
struct ChoiceCase {
    const char* name;
    std::optional<double> previous;
    float minOhms;
    bool lineLoads;
    float rmsVpl;
    std::vector<std::string> texts;
    int selected;
};

class DipLoadChoiceTable : public ::testing::TestWithParam<ChoiceCase> {};

TEST_P(DipLoadChoiceTable, OffersAndKeeps)
{
    const ChoiceCase& c = GetParam();
    const ui::DipLoadChoices choices = ui::dipLoadChoices(c.previous, drivesFrom(c.minOhms), c.lineLoads, c.rmsVpl);
    EXPECT_EQ(choices.texts, c.texts);
    EXPECT_EQ(choices.selected, c.selected);
}

// What is left of the nine ohm loads when the channel drives nothing below 4 ohms: 2, 2.67 and 3
// are gone, so 8 ohms stands at position 3.
const std::vector<std::string> kFromFour = {" 4", " 5.33", " 6", " 8", " 12", " 16"};
// Takes the first list by value, so the shared kFromFour is not changed when lines are added to
// it.
std::vector<std::string> plus(std::vector<std::string> texts, std::vector<std::string> more)
{
    texts.insert(texts.end(), more.begin(), more.end());
    return texts;
}

// The line rows pin the limits: 99 V offers 70V but not 100V, and 140V is missing at 140 V but
// there at 141 V. It then stands behind six ohm loads and two lines, at position 8. A previous
// load that is no longer offered falls to position 0, as 200V does at 150 V, while a first choice
// takes 4 ohms.
INSTANTIATE_TEST_SUITE_P(
    Cases, DipLoadChoiceTable,
    ::testing::Values(
        ChoiceCase{"NoChoiceYetTakesFourOhm", std::nullopt, 2.0f, false, 0.0f,
                   {" 2", " 2.67", " 3", " 4", " 5.33", " 6", " 8", " 12", " 16"}, 3},
        ChoiceCase{"TwoOhmBelowTheSmallestDrivenMovesUp", 2.0, 4.0f, false, 0.0f, kFromFour, 0},
        ChoiceCase{"AnOfferedFractionStays", 5.33, 4.0f, false, 0.0f, kFromFour, 1},
        ChoiceCase{"NinetyNineVoltsOfferSeventyOnly", 8.0, 4.0f, true, 99.0f, plus(kFromFour, {" 70V"}), 3},
        ChoiceCase{"HundredFortyNeedsOneFortyOne", 8.0, 4.0f, true, 140.0f, plus(kFromFour, {" 70V", " 100V"}), 3},
        ChoiceCase{"OneFortyOneOffersTheHundredFortyLine", 140.0, 4.0f, true, 141.0f,
                   plus(kFromFour, {" 70V", " 100V", " 140V"}), 8},
        ChoiceCase{"ALineTheVplNoLongerReachesFallsBack", 200.0, 4.0f, true, 150.0f,
                   plus(kFromFour, {" 70V", " 100V", " 140V"}), 0},
        ChoiceCase{"OhmOnlyPlatformsOfferNoLine", 4.0, 4.0f, false, 200.0f, kFromFour, 0},
        ChoiceCase{"NoDrivenLoadNoLineIsEmpty", 4.0, 100.0f, true, 50.0f, {}, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// One row of the figure table. For an ohm load the voltage is sqrt(P * R): 60.0625 W into 1 ohm is
// 7.75 V, ten times 0.775 V and so 20.0 dBu, or "7.8" in volts. A line load uses its own voltage:
// 100 V through 26 dB of gain needs about 5.0 V at the input.
struct FigureCase {
    const char* name;
    DipLoad load;
    float power, rmsVpl, gainDb;
    bool vrms;
    // The last character is the overload mark, a star or a space, so the text keeps its width. A
    // 100 V line is marked at a VPL of 98 but not at 99.
    const char* powerText;
    const char* sensitivityText;
    bool over;
};

class DipOutputFigureTable : public ::testing::TestWithParam<FigureCase> {};

// The mark in the power text and the overVpl flag are checked apart, so they cannot drift from
// each other. A refused load of -1 W shows as "0 ", and a voltage of 0 shows "-" in dBu, since its
// logarithm does not exist.
TEST_P(DipOutputFigureTable, Formats)
{
    const FigureCase& c = GetParam();
    const ui::DipOutputFigures figures = ui::dipOutputFigures(c.load, c.power, c.rmsVpl, c.gainDb, c.vrms);
    EXPECT_EQ(figures.power, c.powerText);
    EXPECT_EQ(figures.sensitivity, c.sensitivityText);
    EXPECT_EQ(figures.overVpl, c.over);
}

// 0.775 V into 0 dB gain: sqrt(P * R) = 0.775 with R = 1 ohm.
INSTANTIATE_TEST_SUITE_P(
    Cases, DipOutputFigureTable,
    ::testing::Values(FigureCase{"DbuReferenceIsZero", {1.0, false}, 0.600625f, 0, 0, false, "1 ", "0.0", false},
                      FigureCase{"SevenPointSevenFiveVoltsInDbu", {1.0, false}, 60.0625f, 0, 0, false, "60 ", "20.0",
                                 false},
                      FigureCase{"SevenPointSevenFiveVoltsInVrms", {1.0, false}, 60.0625f, 0, 0, true, "60 ", "7.8",
                                 false},
                      FigureCase{"ALineAboveTheVplIsMarked", {100.0, true}, 400, 98, 26, true, "400*", "5.0", true},
                      FigureCase{"OnePointFiveVoltsOfHeadroom", {100.0, true}, 400, 99, 26, true, "400 ", "5.0", false},
                      FigureCase{"ARefusedLoadShowsNoPower", {2.0, false}, -1, 99, 26, true, "0 ", "0.0", false},
                      FigureCase{"NoInputVoltageHasNoDbu", {2.0, false}, 0, 99, 26, false, "0 ", "-", false}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
