/*
 * Checks the model table through its lookup functions, which return success as a bool and hand the
 * value back through a reference. One direction goes from a platform and model number to a row
 * key, the others from a key to the model, name or channel count. Outputs are preloaded with
 * marker values, so a failed lookup that writes to its output shows up. The fixed texts are
 * fetched by index and have no failure result.
 */
#include <gtest/gtest.h>

#include "VorUzu/model/ModelTable.h"
#include "core/STLString.h"

namespace {

TEST(ModelTable, KeyOfTheFirstRowWithPlatformAndModel)
{
    struct Case {
        tagDEV_MODEL_ID model;
        bool found;
        int key;
    };
    const Case cases[] = {
        {{1, 6, 0, 4}, true, 7},
        {{1, 6, 9, 0}, true, 7},    // variant and third value are not compared
        {{1, 1, 0, 4}, true, 2},    // never the later row 8
        {{1, 201, 0, 4}, true, 29},
        {{3, 1, 5, 0}, true, 28},
        {{4, 100, 0, 1}, true, 18},
        {{5, 7, 0, 0}, true, 26},
        {{2, 1, 0, 0}, false, -5},  // no row: the key is left alone
        {{1, 7, 0, 0}, false, -5},
    };
    for (const Case& c : cases) {
        // Reset for each case, so a key left by an earlier match cannot pass for the -5 expected
        // on a miss.
        int key = -5;
        EXPECT_EQ(lookupModelKey(key, c.model), c.found);
        EXPECT_EQ(key, c.key);
    }
}

TEST(ModelTable, LookupsByKey)
{
    // No expected field is -1, so each check below proves that the lookup wrote that field, even
    // the 0 in thirdValue.
    tagDEV_MODEL_ID model{-1, -1, -1, -1};
    EXPECT_TRUE(lookupModelDeviceType(model, 25));
    EXPECT_EQ(model.platformId, 5);
    EXPECT_EQ(model.modelNumber, 6);
    EXPECT_EQ(model.thirdValue, 0);
    EXPECT_EQ(model.variant, 2);
    EXPECT_FALSE(lookupModelDeviceType(model, 33));

    CSTLString name("kept");
    EXPECT_TRUE(lookupModelName(name, 28));
    EXPECT_TRUE(name.isEqual("RBX-24E"));
    EXPECT_TRUE(lookupModelName(name, 13));
    EXPECT_TRUE(name.isEqual("M26:8V"));
    // The name still holds the text of key 13, which must survive the miss.
    EXPECT_FALSE(lookupModelName(name, 40));
    EXPECT_TRUE(name.isEqual("M26:8V"));
    const char* text = nullptr;
    EXPECT_TRUE(lookupModelNameText(text, 6));
    EXPECT_STREQ(text, "VT100 Prototype");

    // Rows without channels fail with 0; a missing key leaves the count untouched.
    for (int key : {0, 1, 12, 19, 27, 28}) {
        // Starting at -1 tells a written 0 apart from an untouched count.
        int count = -1;
        EXPECT_FALSE(lookupModelChannelCount(count, key)) << key;
        EXPECT_EQ(count, 0) << key;
    }
    int count = -1;
    EXPECT_FALSE(lookupModelChannelCount(count, 33));
    EXPECT_EQ(count, -1);
    EXPECT_TRUE(lookupModelChannelCount(count, 17));
    EXPECT_EQ(count, 8);
}

TEST(ModelTable, FixedTextsFallBackToTheErrorText)
{
    // Both ends are tried: -1 lies below the range and 5 directly follows the last text, 4.
    EXPECT_STREQ(getStringByIndex(-1), "CODING ERROR - String index is out of range !!!");
    EXPECT_STREQ(getStringByIndex(5), "CODING ERROR - String index is out of range !!!");
    EXPECT_STREQ(getStringByIndex(1), "Harvik AB");
    // The placeholder comes back unformatted.
    EXPECT_STREQ(getStringByIndex(3), "Subnet %d");
    EXPECT_STREQ(getStringByIndex(4), "Zento Audio");
}

} // namespace
