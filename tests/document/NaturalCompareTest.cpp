#include "document/NaturalCompare.h"

#include <algorithm>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

int sign(int value)
{
    return (value > 0) - (value < 0);
}

struct OrderCase {
    const char* a;
    const char* b;
    int expected;  // -1: a first, 1: b first
};

class NaturalCompareOrder : public testing::TestWithParam<OrderCase> {};

TEST_P(NaturalCompareOrder, OrdersBothWaysRound)
{
    const OrderCase& c = GetParam();
    EXPECT_EQ(sign(naturalCompare(c.a, c.b)), c.expected) << c.a << " vs " << c.b;
    EXPECT_EQ(sign(naturalCompare(c.b, c.a)), -c.expected) << c.b << " vs " << c.a;
}

INSTANTIATE_TEST_SUITE_P(Names, NaturalCompareOrder, testing::Values(
    OrderCase{"Amp2", "Amp10", -1},          // numbers by value, not by text
    OrderCase{"Amp0", "Amp07", -1},          // 0 before 7
    OrderCase{"Amp", "Amp1", -1},            // the shorter name first
    OrderCase{"amp3", "AMP20", -1},          // case does not decide before the numbers
    OrderCase{"Amp1", "Amp0001x", -1},       // equal runs skipped to their own ends
    OrderCase{"Amp07", "Amp7x", -1},         // alike numbers, then the name that ends first
    OrderCase{"Amp7", "Amp07", -1},          // read alike: the shorter text first
    OrderCase{"AMP10", "amp10", -1},         // read alike, same length: by bytes
    OrderCase{"Rack B", "rack c", -1},
    OrderCase{"x99999999999999999999", "x100000000000000000000", -1},  // runs beyond 64 bits
    OrderCase{"", "a", -1}));

TEST(NaturalCompare, EqualOnlyForEqualTexts)
{
    EXPECT_EQ(naturalCompare("Amp10", "Amp10"), 0);
    EXPECT_EQ(naturalCompare("", ""), 0);
}

// A sort by the order gives one result whatever the order of its input, which a comparison
// that calls different names equal cannot promise.
TEST(NaturalCompare, SortResultDoesNotDependOnInputOrder)
{
    std::vector<std::string> names{"amp10", "Amp07", "AMP10", "Amp7", "Amp7x", "Amp2", "amp", "Amp0"};
    const auto less = [](const std::string& x, const std::string& y) {
        return naturalCompare(x.c_str(), y.c_str()) < 0;
    };
    std::vector<std::string> reference = names;
    std::sort(reference.begin(), reference.end(), less);
    std::sort(names.begin(), names.end());
    do {
        std::vector<std::string> sorted = names;
        std::sort(sorted.begin(), sorted.end(), less);
        ASSERT_EQ(sorted, reference);
    } while (std::next_permutation(names.begin(), names.end()));
    EXPECT_EQ(reference, (std::vector<std::string>{"amp", "Amp0", "Amp2", "Amp7", "Amp07", "Amp7x", "AMP10", "amp10"}));
}

// The lists sort with the order, and a sort needs a consistent one: every pair of a sorted list
// compares in its order. Deciding a name that ended during the walk by the lengths of the whole
// names breaks this: "A1c" < "A001" (shorter) while "A01b" < "A1c" (b before c) and "A001" <= "A01b"
// (as long, and it ended).
TEST(NaturalCompare, OrderIsConsistentWhereANameEndsDuringTheWalk)
{
    const std::vector<std::vector<std::string>> sets = {
        {"A01b", "A1c", "A001"},
        {"Amp0001", "Amp1x", "Amp01a", "Amp1"},
        {"x007y", "x7z", "x0007", "x07"},
    };
    const auto less = [](const std::string& x, const std::string& y) {
        return naturalCompare(x.c_str(), y.c_str()) < 0;
    };
    for (std::vector<std::string> names : sets) {
        std::sort(names.begin(), names.end());
        do {
            std::vector<std::string> sorted = names;
            std::sort(sorted.begin(), sorted.end(), less);
            for (size_t i = 0; i < sorted.size(); ++i)
                for (size_t j = i + 1; j < sorted.size(); ++j)
                    ASSERT_TRUE(less(sorted[i], sorted[j])) << sorted[i] << " vs " << sorted[j];
        } while (std::next_permutation(names.begin(), names.end()));
    }
}

} // namespace
