// The key tables against what the widgets ask for: every face id that the strips' item tables
// use exists under its name in the expected family, and the tables hold what acceptance counts.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "ui/toolkit/SkinKeys.h"

namespace ui {
namespace {

// Checks the bitmap and colour key tables against lists written out here, so that a changed id,
// name or family is noticed. The first tests cover what both tables must keep: ids that rise
// strictly, names that differ in more than case, and lookups by name and by id. The later ones go
// through the bitmap table by id, for the faces of the strips and the counting signs, and by
// family, for the id ranges. A key that is added, moved or renamed has to be changed in these
// lists too.
TEST(SkinKeys, TablesHoldEveryKeyOnceInIdOrder)
{
    ASSERT_EQ(bitmapKeys().size(), kBitmapKeyCount);
    ASSERT_EQ(colourKeys().size(), kColourKeyCount);
    // Names are collected for each table separately, so this loop does not compare a bitmap key's
    // name with a colour key's.
    for (const auto table : {bitmapKeys(), colourKeys()}) {
        std::set<std::string> names;
        // Starts below 0 because 0 is itself an id in use, that of BackgroundLogo. Demanding a
        // strictly greater id each time rules out duplicates as well as disorder.
        int previous = -1;
        for (const SkinKey& key : table) {
            EXPECT_GT(key.id, previous) << key.key;
            // 0x7FFF is the largest value that a signed 16 bit number can hold.
            EXPECT_LE(key.id, 0x7FFF) << key.key;
            previous = key.id;
            // Lookup by name ignores case, so two names that differ only in case could not be told
            // apart. They are compared in lower case for that reason.
            std::string lower(key.key);
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            // insert() reports false in its second part when the name is already in the set.
            EXPECT_TRUE(names.insert(lower).second) << "names differ only in case: " << key.key;
        }
    }
    // With strictly rising ids, these two ends leave room for at most 19 colour keys.
    EXPECT_EQ(colourKeys().front().id, 1000);
    EXPECT_EQ(colourKeys().back().id, 1018);
}

TEST(SkinKeys, LookupIgnoresCaseAndFindsById)
{
    const SkinKey* vu = findKey(bitmapKeys(), "chrigthvu");
    ASSERT_NE(vu, nullptr);
    EXPECT_EQ(vu->id, 3539);
    EXPECT_EQ(findKey(bitmapKeys(), "ChRightVU"), nullptr);  // the contract's spelling only
    // Each search stays in the table it is given: a bitmap key is not found among the colours.
    EXPECT_EQ(findKey(colourKeys(), "ChRigthVU"), nullptr);
    ASSERT_NE(findKeyById(bitmapKeys(), 1533), nullptr);
    EXPECT_EQ(findKeyById(bitmapKeys(), 1533)->key, "21MatchFaultsSign");
    // 3 is the first id after those of the logo and the label fonts. An id that is not in the
    // table gives null, not the nearest key.
    EXPECT_EQ(findKeyById(bitmapKeys(), 3), nullptr);
}

// Faces as the widgets' item tables give them: id, key name, family.
struct Face {
    // The id is what the table is searched by; the other two fields are then compared letter for
    // letter, case included, although lookup by name would accept another case.
    int id;
    const char* key;
    const char* family;
};

// The channel strip (its items, backgrounds and left header), the group strip, the signs the
// group strip counts with, the label fonts and the meter pane's logo.
const Face kStripFaces[] = {
    {0, "BackgroundLogo", "BackgroundLogo"},
    {1, "ChRightLabelFont", "LabelFont"}, {2, "GrpRightLabelFont", "LabelFont"},
    {3500, "ChLeftBackgrnd", "ChStrip"}, {3501, "ChLeftHideSoloBnUp", "ChStrip"},
    {3502, "ChLeftHideSoloBnDn", "ChStrip"}, {3503, "ChLeftExpAllBnUp", "ChStrip"},
    {3504, "ChLeftExpAllBnDn", "ChStrip"}, {3505, "ChLeftExpWFBnUp", "ChStrip"},
    {3506, "ChLeftExpWFBnDn", "ChStrip"}, {3507, "ChLeftHideMuteBnUp", "ChStrip"},
    {3508, "ChLeftHideMuteBnDn", "ChStrip"},
    {3509, "ChRightBackgrnd", "ChStrip"}, {3510, "ChRightDisBackgrnd", "ChStrip"},
    {3511, "ChRightSelBackgrnd", "ChStrip"}, {3512, "ChRightExpBackgrnd", "ChStrip"},
    {3513, "ChRightExpSelBackgrnd", "ChStrip"},
    {3517, "ChRightFocusedIcon", "ChStrip"}, {3518, "ChRightBridgedIcon", "ChStrip"},
    {3519, "ChRightBridgedFocusedIcon", "ChStrip"}, {3520, "ChRightTextLabel", "ChStrip"},
    {3522, "ChRightLitSoloBnUp", "ChStrip"}, {3523, "ChRightLitSoloBnDn", "ChStrip"},
    {3524, "ChRightSoloBnUpDis", "ChStrip"}, {3526, "ChRightLitOKLed", "ChStrip"},
    {3528, "ChRightExpandBnDn", "ChStrip"}, {3529, "ChRightExpandBnDis", "ChStrip"},
    {3531, "ChRightLitFaultLed", "ChStrip"}, {3533, "ChRightExpandFWBnDn", "ChStrip"},
    {3534, "ChRightExpandFWBnDis", "ChStrip"}, {3535, "ChRRightWarningLed", "ChStrip"},
    {3536, "ChRRightLitWarningLed", "ChStrip"}, {3538, "ChRightLitClipLed", "ChStrip"},
    {3539, "ChRigthVU", "ChStrip"}, {3544, "ChRightLitMuteBnUp", "ChStrip"},
    {3545, "ChRightLitMuteBnDn", "ChStrip"}, {3546, "ChRightMuteBnUpDis", "ChStrip"},
    {3548, "ChRightDetailsDn", "ChStrip"}, {3549, "ChRightSmallOkSign", "ChStrip"},
    {3554, "ChRightLargeWarningSign", "ChStrip"},
    {3000, "GrpLeftBackgrnd", "GrpStrip"}, {3001, "GrpLeftHideSoloBnUp", "GrpStrip"},
    {3002, "GrpLeftHideSoloBnDn", "GrpStrip"}, {3003, "GrpLeftExpWFBnUp", "GrpStrip"},
    {3004, "GrpLeftExpWFBnDn", "GrpStrip"}, {3005, "GrpLeftHideMuteBnUp", "GrpStrip"},
    {3006, "GrpLeftHideMuteBnDn", "GrpStrip"},
    {3007, "GrpRightBackgrnd", "GrpStrip"}, {3008, "GrpRightSelBackgrnd", "GrpStrip"},
    {3009, "GrpRightExpBackgrnd", "GrpStrip"}, {3010, "GrpRightExpSelBackgrnd", "GrpStrip"},
    {3014, "GrpRightFocusedIcon", "GrpStrip"}, {3015, "GrpRightTextLabel", "GrpStrip"},
    {3017, "GrpRightSoloBnDn", "GrpStrip"}, {3018, "GrpRightSoloBnUpDis", "GrpStrip"},
    {3019, "GrpRightClearSoloBnUp", "GrpStrip"}, {3020, "GrpRightClearSoloBnDn", "GrpStrip"},
    {3021, "GrpRightClearSoloBnDis", "GrpStrip"}, {3023, "GrpRightLitFaultLed", "GrpStrip"},
    {3024, "GrpRightExpandBnDis", "GrpStrip"}, {3025, "GrpRightExpandBnUp", "GrpStrip"},
    {3026, "GrpRightExpandBnDn", "GrpStrip"}, {3028, "GrpRightLitWarningLed", "GrpStrip"},
    {3030, "GrpRightLitClipLed", "GrpStrip"}, {3031, "GrpRigthHiVU", "GrpStrip"},
    {3032, "GrpRigthLoVU", "GrpStrip"}, {3036, "GrpRightMuteBnDn", "GrpStrip"},
    {3037, "GrpRightMuteBnUpDis", "GrpStrip"}, {3038, "GrpRightMembersBnUp", "GrpStrip"},
    {3039, "GrpRightMembersBnDn", "GrpStrip"}, {3040, "GrpRightDetailsUp", "GrpStrip"},
    {3041, "GrpRightDetailsDn", "GrpStrip"}, {3042, "GrpRightSmallOkSign", "GrpStrip"},
    {3043, "GrpRightSmallFaultSign", "GrpStrip"}, {3044, "GrpRightSmallWarningSign", "GrpStrip"},
    {3047, "GrpRightLargeWarningSign", "GrpStrip"},
    {1500, "GroupFaultsSign", "Sign"}, {1502, "GroupCOMFaultsSign", "Sign"},
    {1503, "GroupSoubnetILimFaultSign", "Sign"}, {1504, "GroupClosedLoopWarningSign", "Sign"},
    {1507, "PwrOffFaultSign", "Sign"}, {1514, "OfflineWarningSign", "Sign"},
};

TEST(SkinKeys, EveryFaceOfTheStripsExistsInItsFamily)
{
    for (const Face& face : kStripFaces) {
        const SkinKey* key = findKeyById(bitmapKeys(), face.id);
        // Ends the test at the first id that is missing, because the lines below dereference the
        // key.
        ASSERT_NE(key, nullptr) << face.id;
        EXPECT_EQ(key->key, face.key) << face.id;
        EXPECT_EQ(key->family, face.family) << face.id;
    }
}

TEST(SkinKeys, CountSignsRunFromOneToNineOrMoreInFourStyles)
{
    // Each style takes nine ids in a row: 1523 to 1531, 1532 to 1540, 1541 to 1549 and 1550 to
    // 1558. Adding a sign in the middle would shift the styles after it.
    const struct {
        int first;
        const char* word;
    } rows[] = {{1523, "Faults"}, {1532, "MatchFaults"}, {1541, "Warnings"}, {1550, "MatchWarnings"}};
    for (const auto& row : rows)
        for (int n = 1; n <= 9; ++n) {
            // For Warnings, n = 1 gives id 1541 and "1WarningsSign", while n = 9 gives id 1549 and
            // "9OrMoreWarningsSign". The last sign of a style stands for larger counts too.
            std::string name = (n == 9 ? std::string("9OrMore") : std::to_string(n)) + row.word + "Sign";
            // 1533 is the second sign of the MatchFaults row, which the rule above would name
            // "2MatchFaultsSign".
            if (row.first + n - 1 == 1533)
                name = "21MatchFaultsSign";  // the contract's spelling
            const SkinKey* key = findKeyById(bitmapKeys(), row.first + n - 1);
            ASSERT_NE(key, nullptr);
            EXPECT_EQ(key->key, name);
            EXPECT_EQ(key->family, "Sign");
        }
}

TEST(SkinKeys, FamiliesCoverTheirIdRanges)
{
    // Where the count equals last - first + 1, the range has no gaps, since ids do not repeat:
    // Sign has 1558 - 1500 + 1 = 59. MatchDevP1 is the exception, with 61 keys in a span of 64
    // ids.
    const struct {
        const char* family;
        int first, last;
        std::size_t count;
    } ranges[] = {
        {"Sign", 1500, 1558, 59},      {"MatchDevP1", 2000, 2063, 61}, {"Channel", 2500, 2550, 51},
        {"GrpStrip", 3000, 3047, 48},  {"ChStrip", 3500, 3554, 55},    {"SubnetP21", 4000, 4018, 19},
        {"SubnetP21Control", 4019, 4061, 43}, {"P1", 5000, 5288, 289},
        {"P34ch4", 7000, 7325, 326},   {"P34ch8", 7326, 7921, 596},   {"P38ch2", 9000, 9183, 184},
        {"P38ch3", 9184, 9184, 1},     {"P38ch4", 9185, 9473, 289},
    };
    for (const auto& range : ranges) {
        std::size_t count = 0;
        // Goes through the whole table instead of the ids of the range, so a key that carries the
        // family's name but lies outside its range is reported.
        for (const SkinKey& key : bitmapKeys())
            if (key.family == range.family) {
                EXPECT_GE(key.id, range.first) << key.key;
                EXPECT_LE(key.id, range.last) << key.key;
                ++count;
            }
        // The bounds alone would pass for a family with no keys; the count also catches a missing
        // key and a misspelt family name.
        EXPECT_EQ(count, range.count) << range.family;
    }
}

} // namespace
} // namespace ui
