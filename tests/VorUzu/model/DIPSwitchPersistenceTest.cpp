// The switch sets in the "dips" element: attribute names and order as the file holds them, the
// round trip through a configuration file, defaults for missing attributes, codes outside the
// tables kept as stored, and refusal of malformed values.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "VorUzu/model/DIPSwitchesP1.h"
#include "VorUzu/model/DIPSwitchesP34.h"
#include "VorUzu/model/DIPSwitchesP38.h"
#include "core/Exception.h"
#include "core/KeyStrings.h"
#include "document/XMLDocument.h"
#include "support/MemoryElement.h"
#include "tests/platform/support/TempFolder.h"

namespace {

using nodetest::CMemoryElement;

using CTexts = std::vector<std::pair<std::string, std::string>>;

// What a set writes, as (attribute, text) in write order.
CTexts saved(CDIPSwitchSet& set)
{
    // Each call saves into a fresh in-memory element, so the list holds just what this save wrote.
    // Comparing two such lists compares names, texts and order at once.
    CMemoryElement node;
    set.save(node);
    CTexts texts;
    for (const std::string& name : node.names())
        texts.emplace_back(name, node.text(name));
    return texts;
}

std::vector<std::string> names(const CTexts& texts)
{
    std::vector<std::string> result;
    for (const auto& [name, text] : texts)
        result.push_back(name);
    return result;
}

// Sets whose switches differ from their defaults almost everywhere.
const uint8_t THREE_BYTES[] = {0x2E, 0xD1, 0x45};
const uint8_t SIX_BYTES[] = {0x2D, 0x9C, 0x8E, 0x31, 0x79, 0x06};

std::unique_ptr<CDIPSwitchSet> filledP1()
{
    auto set = std::make_unique<CDIPSwitchesP1>(4, 2);
    set->decodeSwitchBytes(THREE_BYTES);
    // The option is set by its own call after the decode, so the set ends with it active whatever
    // the decode leaves there. The file test below relies on this and expects OptionActive="-1".
    set->setOptionActive(true);
    return set;
}

std::unique_ptr<CDIPSwitchSet> filledP38(unsigned nChannels)
{
    auto set = std::make_unique<CDIPSwitchesP38>(nChannels, 17);
    set->decodeSwitchBytes(THREE_BYTES);
    // Channel 3 is bridged for two-channel sets as well, where it does not exist, so the call has
    // to accept that. Among the P38 cases only the four-channel one writes BridgedCD.
    set->setBridged(true, 3);
    return set;
}

std::unique_ptr<CDIPSwitchSet> filledP34(unsigned nChannels)
{
    auto set = std::make_unique<CDIPSwitchesP34>(nChannels, 9);
    set->decodeSwitchBytes(SIX_BYTES);
    return set;
}

// Builds a new set of the same class, channel count and model with no switches carried over, the
// blank target that the load tests need. Whatever is neither P1 nor P38 is taken for P34, so a
// further class needs its own branch before the last line.
std::unique_ptr<CDIPSwitchSet> emptyLike(const CDIPSwitchSet& set)
{
    const unsigned n = set.getChannelCount();
    const int type = set.getDevType();
    if (dynamic_cast<const CDIPSwitchesP1*>(&set) != nullptr)
        return std::make_unique<CDIPSwitchesP1>(n, type);
    if (dynamic_cast<const CDIPSwitchesP38*>(&set) != nullptr)
        return std::make_unique<CDIPSwitchesP38>(n, type);
    return std::make_unique<CDIPSwitchesP34>(n, type);
}

// make builds a new set on each call, so a test can overwrite its set without touching later
// cases. attributes is the full list of names in write order, not a selection.
struct CPlatformCase {
    const char* what;
    std::function<std::unique_ptr<CDIPSwitchSet>()> make;
    std::vector<std::string> attributes;
};

// These two lists must stay above PLATFORMS: namespace-scope objects of one source file are
// initialised in the order of their definitions, and PLATFORMS copies from both while it is being
// built.
const std::vector<std::string> P38_TWO = {"Gain", "OptionActive", "FanMasked", "BridgedAB",
                                          "VPLA", "VPLB", "ModeA", "ModeB"};
const std::vector<std::string> P34_FOUR = {
    "GainABCD", "BridgedAB", "BridgedCD", "VPLA", "VPLB", "VPLC", "VPLD", "ModeA", "ModeB",
    "ModeC", "ModeD", "HPFilterModeA", "HPFilterModeB", "HPFilterModeC", "HPFilterModeD",
    "GPIMode", "CommunicationMode", "FanMasked"};

// first is taken by value, so the insertion grows a copy and the shared base list stays as it is.
// The eight names of P38_TWO plus VPLC and ModeC give the ten of the three-channel set.
std::vector<std::string> joined(std::vector<std::string> first, const std::vector<std::string>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

const std::vector<CPlatformCase> PLATFORMS = {
    {"P1", filledP1,
     {"Gain", "OptionActive", "FanMasked", "BridgedCD", "BridgedAB", "VPLD", "ModeD", "VPLC", "ModeC",
      "VPLB", "ModeB", "VPLA", "ModeA"}},
    {"P38 two channels", [] { return filledP38(2); }, P38_TWO},
    {"P38 three channels", [] { return filledP38(3); }, joined(P38_TWO, {"VPLC", "ModeC"})},
    {"P38 four channels", [] { return filledP38(4); },
     joined(P38_TWO, {"VPLC", "ModeC", "BridgedCD", "VPLD", "ModeD"})},
    {"P34 four channels", [] { return filledP34(4); }, P34_FOUR},
    {"P34 eight channels", [] { return filledP34(8); },
     joined(P34_FOUR, {"GainEFGH", "BridgedEF", "BridgedGH", "VPLE", "VPLF", "VPLG", "VPLH", "ModeE",
                       "ModeF", "ModeG", "ModeH", "HPFilterModeE", "HPFilterModeF", "HPFilterModeG",
                       "HPFilterModeH"})},
};

// Vector equality makes this strict: a name added, dropped or moved by save fails the case.
TEST(DIPSwitchPersistence, AttributesInFileOrder)
{
    for (const CPlatformCase& c : PLATFORMS) {
        SCOPED_TRACE(c.what);
        auto set = c.make();
        EXPECT_EQ(names(saved(*set)), c.attributes);
    }
}

// Builds the expected list from the getters, so save has to agree with them at each size. With n =
// 6 the second group is written, and VPLG and VPLH are compared with getDIPVPL(7) and
// getDIPVPL(8), channels the set does not have; with n = 4 that group is left out.
TEST(DIPSwitchPersistence, P34SetsOfAnySizeWriteWhatTheirGettersGive)
{
    // Sets of five to seven channels write the second group whole: its channels beyond the set
    // as off and 0, as the getters give them.
    const auto flag = [](bool on) { return std::string(on ? "-1" : "0"); };
    for (unsigned n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        CDIPSwitchesP34 set(n, 9);
        set.decodeSwitchBytes(SIX_BYTES);
        const unsigned groups = n > 4 ? 2 : 1;
        CTexts expected;
        for (unsigned group = 0; group < groups; ++group) {
            // Channels count from 1, so the groups start at 1 and 5. The start channel also stands
            // for the group's gain and first pair, and first + 2 for the second pair: BridgedEF is
            // read through channel 5, BridgedGH through channel 7.
            const unsigned first = 4 * group + 1;
            const std::string letters = group == 0 ? "ABCD" : "EFGH";
            expected.emplace_back("Gain" + letters, std::to_string(set.getDIPGain(first)));
            expected.emplace_back("Bridged" + letters.substr(0, 2), flag(set.getBridged(first)));
            expected.emplace_back("Bridged" + letters.substr(2, 2), flag(set.getBridged(first + 2)));
            for (unsigned i = 0; i < 4; ++i)
                expected.emplace_back("VPL" + letters.substr(i, 1), std::to_string(set.getDIPVPL(first + i)));
            for (unsigned i = 0; i < 4; ++i)
                expected.emplace_back("Mode" + letters.substr(i, 1), flag(set.getMode(first + i)));
            for (unsigned i = 0; i < 4; ++i)
                expected.emplace_back("HPFilterMode" + letters.substr(i, 1), flag(set.getHPFilterMode(first + i)));
            // These three belong to the whole set, so they appear once, after the first group's
            // filters and before GainEFGH.
            if (group == 0) {
                expected.emplace_back("GPIMode", flag(set.getGPIMode()));
                expected.emplace_back("CommunicationMode", flag(set.getCommunicationMode()));
                expected.emplace_back("FanMasked", flag(set.getFanMasked()));
            }
        }
        EXPECT_EQ(saved(set), expected);
    }
}

TEST(DIPSwitchPersistence, CodesAsNumbersAndSwitchesAsBooleans)
{
    // Setters take the value first and the channel second. Bridging through channel 2 shows up as
    // BridgedAB, since a pair shares one switch, and code 7 for channel 4 as VPLD; the untouched
    // switches keep the zeros of a new set.
    CDIPSwitchesP1 set(4, 1);
    set.setDIPGain(6);
    set.setDIPVPL(7, 4);
    set.setBridged(true, 2);
    set.setMode(true, 1);
    const CTexts expected = {{"Gain", "6"},      {"OptionActive", "0"}, {"FanMasked", "0"},
                             {"BridgedCD", "0"}, {"BridgedAB", "-1"},   {"VPLD", "7"},
                             {"ModeD", "0"},     {"VPLC", "0"},         {"ModeC", "0"},
                             {"VPLB", "0"},      {"ModeB", "0"},        {"VPLA", "0"},
                             {"ModeA", "-1"}};
    EXPECT_EQ(saved(set), expected);
}

TEST(DIPSwitchPersistence, RoundTrip)
{
    for (const CPlatformCase& c : PLATFORMS) {
        SCOPED_TRACE(c.what);
        auto original = c.make();
        CMemoryElement node;
        original->save(node);

        auto loaded = emptyLike(*original);
        loaded->load(node);
        EXPECT_EQ(saved(*loaded), saved(*original));
        // Guards the comparison above: if a filled set saved like a blank one, equal texts would
        // prove nothing, because a load that did nothing would give them too.
        EXPECT_NE(saved(*loaded), saved(*emptyLike(*original)));
    }
    // Equality of the loaded set itself, for each class.
    CDIPSwitchesP34 p34(8, 9);
    p34.decodeSwitchBytes(SIX_BYTES);
    CMemoryElement node;
    p34.save(node);
    CDIPSwitchesP34 loaded(8, 9);
    loaded.load(node);
    EXPECT_TRUE(loaded == p34);
    // decodeSwitchBytes raises this flag and load does not, so it is clear here although p34 was
    // decoded. The equality above holds all the same.
    EXPECT_FALSE(loaded.isDecoded());
}

TEST(DIPSwitchPersistence, MissingAttributesLoadAsZeroAndFalse)
{
    for (const CPlatformCase& c : PLATFORMS) {
        SCOPED_TRACE(c.what);
        // Starts from a filled set, so the zeros below must come from load: it overwrites a switch
        // whose attribute is missing instead of leaving the old value.
        auto set = c.make();
        CMemoryElement empty;
        set->load(empty);
        for (const auto& [name, text] : saved(*set))
            EXPECT_EQ(text, "0") << name;
    }
    // Loading does not raise VPL codes to the model's minimum.
    CDIPSwitchesP38 set(4, 17);
    CMemoryElement empty;
    set.load(empty);
    EXPECT_EQ(set.getDIPVPL(1), 0u);
    EXPECT_FALSE(set.isDIPVPLAllowed(1));
    EXPECT_EQ(set.getVPLVoltage(1, true), 0.0f);
}

// The values a set shows for a channel's codes, whichever platform it is.
float gainOf(const CDIPSwitchSet& set, unsigned channel)
{
    // P34 holds one gain per group of four, so the channel matters; the other classes have one
    // gain for the whole set and the channel is ignored. The reference cast throws std::bad_cast
    // for a class without the common gain.
    if (const auto* p34 = dynamic_cast<const CDIPSwitchesP34*>(&set))
        return p34->getGain(channel);
    return dynamic_cast<const CDIPSwitchSetCommonGain&>(set).getGain();
}

float powerInto8Ohm(const CDIPSwitchSet& set, unsigned channel)
{
    // The power getters have no common signature: P1 and P34 take a further bool that P38 lacks,
    // hence a branch per class.
    if (const auto* p1 = dynamic_cast<const CDIPSwitchesP1*>(&set))
        return p1->getOutputPower(channel, 8.0f, false);
    if (const auto* p38 = dynamic_cast<const CDIPSwitchesP38*>(&set))
        return p38->getOutputPower(channel, 8.0f);
    return dynamic_cast<const CDIPSwitchesP34&>(set).getOutputPower(channel, 8.0f, false);
}

TEST(DIPSwitchPersistence, CodesOutsideTheTablesAreKeptAndReadAsNoValue)
{
    struct CCase {
        const char* what;
        std::function<std::unique_ptr<CDIPSwitchSet>()> make;
        std::string attribute;
        std::string text;
        unsigned vplChannel;   // the channel whose VPL code it is; 0 for a gain code
        unsigned gainChannel;  // a channel of the gain code's group
    };
    // The smallest codes here are 8 for P1 and P38 and 4 for P34, while -1, 2^32 - 1 and -2^31 try
    // the ends of the 32-bit range. The P34 gain cases ask through channels 2 and 6, so the step
    // from channel to group is exercised too.
    const CCase cases[] = {
        {"P1 VPL code 9", filledP1, "VPLA", "9", 1, 0},
        {"P1 VPL code 8", filledP1, "VPLD", "8", 4, 0},
        {"P1 VPL code -1", filledP1, "VPLC", "-1", 3, 0},
        {"P1 gain code 8", filledP1, "Gain", "8", 0, 1},
        {"P1 gain code 2^32 - 1", filledP1, "Gain", "4294967295", 0, 1},
        {"P38 VPL code 8", [] { return filledP38(4); }, "VPLD", "8", 4, 0},
        {"P38 gain code -2^31", [] { return filledP38(2); }, "Gain", "-2147483648", 0, 1},
        {"P34 VPL code 5", [] { return filledP34(4); }, "VPLA", "5", 1, 0},
        {"P34 VPL code 4", [] { return filledP34(8); }, "VPLH", "4", 8, 0},
        {"P34 gain code 4", [] { return filledP34(4); }, "GainABCD", "4", 0, 2},
        {"P34 gain code 7 of group EFGH", [] { return filledP34(8); }, "GainEFGH", "7", 0, 6},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = c.make();
        CMemoryElement node;
        set->save(node);
        node.setRaw(c.attribute, c.text);
        uint32_t stored = 0;
        ASSERT_TRUE(node.getUInt32(c.attribute.c_str(), stored, 0));
        CTexts expected;
        // Codes are written as signed 32-bit numbers, so the text may change while the bits stay:
        // "4294967295" comes back as "-1", whereas "9" stays "9".
        for (const std::string& name : node.names())
            expected.emplace_back(name, name == c.attribute ? std::to_string(static_cast<int32_t>(stored)) : node.text(name));

        auto loaded = emptyLike(*set);
        ASSERT_NO_THROW(loaded->load(node));
        EXPECT_EQ(saved(*loaded), expected);  // saved back unchanged
        // The code itself is handed back as stored, but what is derived from it has a fixed
        // answer: voltage and power 0 for a VPL code, -1 for a gain code.
        if (c.vplChannel != 0) {
            EXPECT_EQ(loaded->getDIPVPL(c.vplChannel), stored);
            EXPECT_EQ(loaded->getVPLVoltage(c.vplChannel, false), 0.0f);
            EXPECT_EQ(loaded->getVPLVoltage(c.vplChannel, true), 0.0f);
            EXPECT_EQ(powerInto8Ohm(*loaded, c.vplChannel), 0.0f);
        } else {
            EXPECT_EQ(gainOf(*loaded, c.gainChannel), -1.0f);
        }
    }
    // The model's own limit check does not take such a code for an allowed one.
    CDIPSwitchesP38 p38(4, 17);
    CMemoryElement node;
    p38.save(node);
    node.setRaw("VPLB", "12");
    p38.load(node);
    EXPECT_FALSE(p38.isDIPVPLAllowed(2));
}

// Loading is all or nothing. The element holds a blank set's values except for one bad text, so a
// load that stored values while still reading could replace filled switches before it throws; the
// second expectation rules that out.
TEST(DIPSwitchPersistence, MalformedValuesAreRefusedAndChangeNothing)
{
    struct CCase {
        const char* what;
        std::string attribute;
        std::string text;
    };
    const CCase cases[] = {
        {"malformed gain", "Gain", "4x"},
        {"malformed VPL", "VPLA", "1.5"},
        {"malformed mode", "ModeB", "maybe"},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = filledP1();
        const CTexts before = saved(*set);
        CMemoryElement node;
        emptyLike(*set)->save(node);
        node.setRaw(c.attribute, c.text);
        EXPECT_THROW(set->load(node), HARVEX::CException);
        EXPECT_EQ(saved(*set), before);
    }
}

TEST(DIPSwitchPersistence, AttributesOfAbsentChannelsAreNotRead)
{
    struct CCase {
        const char* what;
        std::function<std::unique_ptr<CDIPSwitchSet>()> make;
        std::vector<std::string> attributes;
    };
    const CCase cases[] = {
        {"P38 two channels", [] { return filledP38(2); }, {"VPLC", "ModeC", "BridgedCD", "VPLD", "ModeD"}},
        {"P38 three channels", [] { return filledP38(3); }, {"BridgedCD", "VPLD", "ModeD"}},
        {"P34 four channels", [] { return filledP34(4); },
         {"GainEFGH", "BridgedEF", "BridgedGH", "VPLE", "ModeF", "HPFilterModeH"}},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = c.make();
        CMemoryElement node;
        set->save(node);
        // Adds attributes that save left out for this set, as though the element came from a
        // larger one.
        for (const std::string& attribute : c.attributes)
            node.setRaw(attribute, "9");
        auto loaded = emptyLike(*set);
        EXPECT_NO_THROW(loaded->load(node));
        EXPECT_EQ(saved(*loaded), saved(*set));
    }
}

// Through a real configuration file: each set in the "dips" element of its device.
class DIPSwitchFileTest : public testing::Test {
protected:
    std::string fileText() const { return test_support::TempFolder::read(m_path); }

    // m_folder must be declared before m_path: members are initialised in declaration order, and
    // the path is built from the folder.
    test_support::TempFolder m_folder;
    const std::filesystem::path m_path = m_folder.path() / "dipswitches.cfa";
};

TEST_F(DIPSwitchFileTest, EveryPlatformSurvivesAConfigurationFile)
{
    std::vector<std::unique_ptr<CDIPSwitchSet>> originals;
    {
        // The inner scope ends this document before anything is read back, so the second one can
        // know the sets only from the file.
        CXMLDocument document(5);
        for (const CPlatformCase& c : PLATFORMS) {
            originals.push_back(c.make());
            originals.back()->save(*document.addNode(KEY_ELEM_DEVICE)->addNode(KEY_DEV_DIPS));
        }
        ASSERT_TRUE(document.saveFile(m_path));
    }
    // The raw text of the first device, the P1 fill, pins the form on disk: attribute order,
    // booleans as -1 and 0, codes in decimal.
    EXPECT_NE(fileText().find(R"(<dips Gain="4" OptionActive="-1" FanMasked="-1" BridgedCD="0" )"
                              R"(BridgedAB="-1" VPLD="6" ModeD="0" VPLC="0" ModeC="0" VPLB="1" )"
                              R"(ModeB="-1" VPLA="7" ModeA="-1"/>)"),
              std::string::npos)
        << fileText();

    CXMLDocument document(5);
    ASSERT_EQ(document.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
    std::vector<INode*> devices;
    document.getNodes(KEY_ELEM_DEVICE, devices);
    // An assertion, because the loop uses one index for devices, originals and PLATFORMS. It also
    // relies on getNodes giving the devices in the order they were added.
    ASSERT_EQ(devices.size(), originals.size());
    for (std::size_t i = 0; i < devices.size(); ++i) {
        SCOPED_TRACE(PLATFORMS[i].what);
        INode* dips = devices[i]->findNode(KEY_DEV_DIPS);
        ASSERT_NE(dips, nullptr);
        auto loaded = emptyLike(*originals[i]);
        loaded->load(*dips);
        EXPECT_EQ(saved(*loaded), saved(*originals[i]));
    }
}

TEST_F(DIPSwitchFileTest, ACodeOutsideItsTableSurvivesAConfigurationFile)
{
    struct CCase {
        const char* what;
        std::function<std::unique_ptr<CDIPSwitchSet>()> make;
        const CSTLString& key;
        uint32_t code;
    };
    const CCase cases[] = {
        {"P1 VPL code 9", filledP1, KEY_DIP_VPL_A, 9},
        {"P38 gain code 8", [] { return filledP38(4); }, KEY_DIP_GAIN, 8},
        {"P34 VPL code 5", [] { return filledP34(8); }, KEY_DIP_VPL_A, 5},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.what);
        auto set = c.make();
        {
            CXMLDocument document(5);
            INode* dips = document.addNode(KEY_DEV_DIPS);
            set->save(*dips);
            // Replaces a code that save has just written, so the file holds a value the filled set
            // never had, such as VPLA 9 where the P1 fill has 7.
            dips->setUInt32(c.key, c.code);
            ASSERT_TRUE(document.saveFile(m_path));
        }
        const std::string written = fileText();
        auto loaded = emptyLike(*set);
        {
            CXMLDocument document(5);
            ASSERT_EQ(document.loadFile(m_path), CXMLDocument::LOAD_VERIFIED);
            ASSERT_NO_THROW(loaded->load(*document.findNode(KEY_DEV_DIPS)));
        }
        CXMLDocument again(5);
        loaded->save(*again.addNode(KEY_DEV_DIPS));
        ASSERT_TRUE(again.saveFile(m_path));
        // The second save goes to the same path, so written keeps the earlier text for comparing
        // the whole file. This works only while saving writes nothing that varies from one save to
        // the next.
        EXPECT_EQ(fileText(), written);
    }
}

} // namespace
