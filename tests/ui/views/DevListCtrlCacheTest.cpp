/*
 * Checks how a cache of device list rows fills its cells, takes in live data, sorts, and keeps
 * track of which device has which row. The fixture builds the cache on the document's facade; a
 * test sets up bridges, properties and fake network answers, adds rows by device address, and
 * reads back cell texts and image numbers. Cells are a snapshot: a change in the configuration or
 * the network shows after updateRow has filled the row again. Live words arrive either one record
 * at a time through updateRow or as a whole set through takePollRecords, and two parameterized
 * fixtures run the same checks over tables of poll sequences and sort columns.
 */
#include "tests/ui/views/support/ListsShow.h"

#include "ui/views/CDevListCtrlCache.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "VorUzu/ChannelStatusWords.h"
#include "VorUzu/model/CfgDevInfo.h"
#include "core/STLVector.h"
#include "tests/ui/views/support/PollSet.h"

namespace {

using liststest::ListsShow;
using liststest::PollSet;
using PA = tagPROP_ADDR_BF;
using Cache = CDevListCtrlCache;

// Rows are named by their configured names throughout, and the helpers turn those names into
// addresses through deviceNamed, so addBridge must have created a device before a helper mentions
// it.
class DevListCtrlCacheTest : public ListsShow {
protected:
    // The one facade of the document serves both constructor parameters. The base class is
    // constructed before the cache member, so the document exists by the time its facade is asked
    // for.
    DevListCtrlCacheTest() : cache(&doc.getFacade(), &doc.getFacade()) {}

    // Installs an edit that the fake network applies to the device's information. There is one
    // edit per address, so a later assignment to editDevInfo for the same device replaces this one
    // instead of adding to it. Call it before the rows are made, or refill the row afterwards, for
    // the cells to show it.
    void configure(const std::string& name, const char* model, const char* serial)
    {
        // The lambda keeps the two pointers, not copies of the text, so the strings must live as
        // long as the edit may run. String literals meet that.
        network.editDevInfo[deviceNamed(name).raw] = [model, serial](CCfgDevInfo& info) {
            info.m_strModel = model;
            info.m_strSerialNo = serial;
        };
    }
    // Keeps order and duplicates as given, since some tests depend on a device being listed twice.
    // No names give an empty list.
    CSTLVector<PA> addresses(const std::vector<std::string>& names)
    {
        CSTLVector<PA> list;
        for (const std::string& name : names)
            list.push_back(deviceNamed(name));
        return list;
    }
    // The rows in display order by their first cell (configured name, or "<serial>" for a
    // physical device outside the configuration).
    std::string order()
    {
        std::string text;
        for (int32_t i = 0; i < cache.getRowCount(); ++i) {
            const CListCtrlRow* row = cache.getRow(i);
            // A row outside the configuration has only a fixed text in its name cell, so its
            // serial number stands for it here; the angle brackets keep it apart from a configured
            // name.
            const std::string name = row->m_bInConfig ? row->m_cells[Cache::CELL_NAME].m_strText.c_str()
                                                      : "<" + std::string(row->m_physInfo.m_strSerialNo.c_str()) + ">";
            text += (text.empty() ? "" : " ") + name;
        }
        return text;
    }
    // The device must have a row: findRow gives -1 for one without, and getRow(-1) is null. The
    // result refers into the row itself, so read it again after a step that may remove the row.
    const CListCtrlObject& cell(const std::string& name, int column)
    {
        return cache.getRow(cache.findRow(deviceNamed(name)))->m_cells[column];
    }
    // Rows for "amp" and "other" of one bridge, both asked to be powered on.
    void listTwoPoweredDevices()
    {
        // An ASSERT in a helper leaves only the helper, not the test. Callers therefore wrap this
        // call in ASSERT_NO_FATAL_FAILURE, or they would go on without rows.
        addBridge(1, {"amp", "other"});
        for (const PA& device : addresses({"amp", "other"}))
            ASSERT_TRUE(doc.getFacade().setProperty(makePA(device, I_DESIRED_PWR_ON), true));
        // The power property is set before this, so the first fill already shows the "on" image
        // without an extra refill.
        ASSERT_TRUE(cache.addRows(addresses({"amp", "other"})));
    }

    // Declared in the derived class, so it is destroyed before the document whose facade it was
    // given.
    Cache cache;
};

TEST_F(DevListCtrlCacheTest, AddingRefusesADeviceThatHasARowAlready)
{
    addBridge(1, {"a", "b"});
    EXPECT_TRUE(cache.addRows(addresses({"a"})));
    // The new device stands before the known one in the list, so a cache that added rows while
    // still checking would be caught with "b" already in place.
    EXPECT_FALSE(cache.addRows(addresses({"b", "a"})));
    EXPECT_EQ(cache.getRowCount(), 1) << "nothing of the refused list is added";
    EXPECT_TRUE(cache.hasRow(deviceNamed("a")));
    EXPECT_FALSE(cache.hasRow(deviceNamed("b")));
    // With one row, index 1 is the first past the end. Both ends give null, so a failed findRow
    // can be passed on to getRow and tested there.
    EXPECT_EQ(cache.getRow(1), nullptr);
    EXPECT_EQ(cache.getRow(-1), nullptr);
}

TEST_F(DevListCtrlCacheTest, ReplacingKeepsTheRowsGivenAgainAndPlacesEveryNodeByTheNewOrder)
{
    addBridge(1, {"a", "b", "c", "d"});
    // Set while the cache is empty: the order is remembered and applies to rows that come later.
    cache.setSortOrder(Cache::SORT_NAME, true);
    cache.replaceRows(addresses({"c", "a", "b"}));
    ASSERT_EQ(order(), "a b c");
    // The address of the row is remembered, not its index, since the index may change with each
    // new order. Rows for devices in both lists must keep their address through replaceRows.
    const CListCtrlRow* kept = cache.getRow(cache.findRow(deviceNamed("b")));

    // One node again, one gone, one new and one given twice.
    cache.replaceRows(addresses({"d", "b", "a", "d"}));
    EXPECT_EQ(order(), "a b d") << "a node given twice has one row";
    EXPECT_EQ(cache.getRow(cache.findRow(deviceNamed("b"))), kept) << "filled again in place";
    EXPECT_EQ(cache.findRow(deviceNamed("a")), 0);
    EXPECT_EQ(cache.findRow(deviceNamed("b")), 1);
    EXPECT_EQ(cache.findRow(deviceNamed("d")), 2);
    EXPECT_EQ(cache.findRow(deviceNamed("c")), -1) << "a node left out has no place";
    EXPECT_FALSE(cache.hasRow(deviceNamed("c")));

    // Turning the order round gives d, b, a, so the places that findRow reports must be renewed by
    // a sort as well as by a replacement.
    cache.setSortOrder(Cache::SORT_NAME, false);
    EXPECT_EQ(cache.findRow(deviceNamed("d")), 0);
    EXPECT_EQ(cache.findRow(deviceNamed("a")), 2);
    cache.replaceRows(addresses({}));
    EXPECT_EQ(cache.getRowCount(), 0);
    EXPECT_EQ(cache.findRow(deviceNamed("a")), -1);
}

TEST_F(DevListCtrlCacheTest, ConfiguredCellsComeFromTheConfiguration)
{
    addBridge(7, {"Left", "Right"});
    configure("Left", "M30-8", "00001234");
    ASSERT_TRUE(cache.addRows(addresses({"Left", "Right"})));

    EXPECT_STREQ(cell("Left", Cache::CELL_NAME).m_strText.c_str(), "Left");
    EXPECT_EQ(cell("Left", Cache::CELL_NAME).m_nImage, Cache::IMG_DEVICE);
    EXPECT_STREQ(cell("Left", Cache::CELL_MODEL).m_strText.c_str(), "M30-8");
    EXPECT_STREQ(cell("Left", Cache::CELL_SERIAL).m_strText.c_str(), "00001234");
    // The position is made of the bridge number and the device's place in the list given to
    // addBridge: "Right" is second on bridge 7, hence "7 : 2".
    EXPECT_STREQ(cell("Right", Cache::CELL_POSITION).m_strText.c_str(), "7 : 2");
    EXPECT_EQ(cell("Left", Cache::CELL_STATUS).m_nImage, 14) << "not bound";
    EXPECT_EQ(cell("Left", Cache::CELL_MATCH).m_nImage, 0) << "no live data";
    EXPECT_STREQ(cell("Left", Cache::CELL_PHYS_POSITION).m_strText.c_str(), "");
}

TEST_F(DevListCtrlCacheTest, PowerCellFollowsTheConfiguredPowerAndTheDeviceType)
{
    addBridge(1, {"on", "off", "unknown"});
    CVorUzuFacade& facade = doc.getFacade();
    ASSERT_TRUE(facade.setProperty(makePA(deviceNamed("on"), I_DESIRED_PWR_ON), true));
    ASSERT_TRUE(facade.setProperty(makePA(deviceNamed("off"), I_DESIRED_PWR_ON), false));
    ASSERT_TRUE(facade.setProperty(makePA(deviceNamed("unknown"), I_DESIRED_PWR_ON), true));
    // A device type of 0 outranks the desired power. The edit is installed before addRows, so the
    // first fill sees it.
    network.editDevInfo[deviceNamed("unknown").raw] = [](CCfgDevInfo& info) { info.m_devType = 0; };
    ASSERT_TRUE(cache.addRows(addresses({"on", "off", "unknown"})));

    EXPECT_EQ(cell("on", Cache::CELL_ON).m_nImage, Cache::IMG_ON) << "on, without live data";
    EXPECT_EQ(cell("off", Cache::CELL_ON).m_nImage, Cache::IMG_OFF);
    EXPECT_EQ(cell("unknown", Cache::CELL_ON).m_nImage, Cache::IMG_UNKNOWN_TYPE) << "whatever its power";
    ASSERT_TRUE(facade.setProperty(makePA(deviceNamed("unknown"), I_DESIRED_PWR_ON), false));
    // updateRow reports whether something shown has changed, not whether a refill took place. The
    // desired power went from on to off here, but the image for an unknown type stays the same.
    EXPECT_FALSE(cache.updateRow(deviceNamed("unknown"), nullptr)) << "nothing shown changed";

    // Live data: powered and without fault shows 1; a power fault 3; a power warning on an
    // off device 4.
    IMeterDataService::CMDValue record;
    // The address carries channel 1, while the row belongs to the whole device. The cache has to
    // find the row from a channel's address.
    record.address = withChannel(deviceNamed("on"), 1);
    record.present = true;
    record.indicatorWord = CChannelStatusWord::POWERED;
    EXPECT_TRUE(cache.updateRow(record.address, &record)) << "a channel's record refreshes its device";
    // A POWERED word without a fault selects IMG_ON_UNPOWERED; IMG_ON, seen above, is the image
    // for a device that should be on and has no live data.
    EXPECT_EQ(cell("on", Cache::CELL_ON).m_nImage, Cache::IMG_ON_UNPOWERED);
    record.indicatorWord = CChannelStatusWord::POWERED | CChannelStatusWord::POWER_FAULT;
    cache.updateRow(record.address, &record);
    EXPECT_EQ(cell("on", Cache::CELL_ON).m_nImage, Cache::IMG_ON_FAULT);
    record.address = withChannel(deviceNamed("off"), 1);
    record.indicatorWord = CChannelStatusWord::POWER_WARNING;
    cache.updateRow(record.address, &record);
    EXPECT_EQ(cell("off", Cache::CELL_ON).m_nImage, Cache::IMG_OFF_WARNING);
    // The record still describes "off", but the address passed first selects the row. Without a
    // row for it, nothing is changed and the result is false.
    EXPECT_FALSE(cache.updateRow(PA(0x7C000000), &record)) << "no row for that device";
}

TEST_F(DevListCtrlCacheTest, StatusAndMatchFollowTheConnectionAndEveryChannel)
{
    const PA bridge = addBridge(2, {"amp"});
    const PA amp = deviceNamed("amp");
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(amp, I_DESIRED_PWR_ON), true));
    ASSERT_TRUE(cache.addRows(addresses({"amp"})));
    // The images do not follow the state by a fixed offset: state 0 gives 14, but state 1 gives
    // 12. Each pair is therefore listed.
    for (const auto& [state, image] : std::vector<std::pair<int, int>>{{0, 14}, {1, 12}, {2, 15}, {3, 16}, {4, 17}}) {
        network.connectionState[amp.raw] = state;
        // The connection state is read when the row is filled, so each new state needs a refill
        // before it shows.
        cache.updateRow(amp, nullptr);
        EXPECT_EQ(cell("amp", Cache::CELL_STATUS).m_nImage, image) << "state " << state;
    }

    bind(amp, findDevice(bridge, 77, 5, "00000077", "M30-8"));
    cache.updateRow(amp, nullptr);
    // The physical cells come from the bound device: bridge 2 and device number 5 make "2 : 5",
    // whatever the position in the configuration.
    EXPECT_STREQ(cell("amp", Cache::CELL_PHYS_POSITION).m_strText.c_str(), "2 : 5");
    EXPECT_STREQ(cell("amp", Cache::CELL_PHYS_SERIAL).m_strText.c_str(), "00000077");
    EXPECT_STREQ(cell("amp", Cache::CELL_PHYS_MODEL).m_strText.c_str(), "M30-8");

    // The match image needs every channel powered; then the worst switch state decides.
    const auto feed = [&](int channels, uint32_t word, int special = 0, uint32_t specialWord = 0) {
        for (int channel = 1; channel <= 8; ++channel) {
            IMeterDataService::CMDValue record;
            record.address = withChannel(amp, static_cast<uint32_t>(channel));
            record.present = true;
            // The special channel is tested first, so its word wins over the common one. For
            // feed(7, powered), channels 1 to 7 get POWERED and channel 8 gets 0. The default
            // special of 0 matches no channel, since they count from 1.
            record.indicatorWord = channel == special ? specialWord : channel <= channels ? word : 0;
            cache.updateRow(record.address, &record);
        }
        return cell("amp", Cache::CELL_MATCH).m_nImage;
    };
    const uint32_t powered = CChannelStatusWord::POWERED;
    EXPECT_EQ(feed(8, powered), Cache::IMG_MATCH_OK);
    EXPECT_EQ(feed(7, powered), 0) << "one channel unpowered";
    // One faulty channel out of eight is enough. The next call gives channel 3 a warning instead
    // and expects the warning image, so the fault must not outlive the new word.
    EXPECT_EQ(feed(8, powered, 3, powered | CChannelStatusWord::DIP_FAULT), Cache::IMG_MATCH_FAULT);
    EXPECT_EQ(feed(8, powered, 3, powered | CChannelStatusWord::DIP_WARNING), Cache::IMG_MATCH_WARNING);
    EXPECT_EQ(feed(8, powered, 8, powered | CChannelStatusWord::NOT_VERIFIED), Cache::IMG_MATCH_WARNING);
    // A power fault is no switch fault: it takes the match image away altogether instead of making
    // it the fault image.
    EXPECT_EQ(feed(8, powered, 8, powered | CChannelStatusWord::POWER_FAULT), 0) << "the last record has a power fault";
}

TEST_F(DevListCtrlCacheTest, APollCycleTouchesOnlyTheLiveImagesOfRowsWhoseRecordsChanged)
{
    ASSERT_NO_FATAL_FAILURE(listTwoPoweredDevices());
    const PA amp = deviceNamed("amp");
    const PA other = deviceNamed("other");
    // The set holds eight records per device, in the order the devices are listed. The test keeps
    // it and changes words in place between cycles, as the cache has to notice differences in the
    // same records.
    PollSet set({amp, other});
    set.setWords(CChannelStatusWord::POWERED);
    EXPECT_TRUE(cache.takePollRecords(set.records()));
    EXPECT_EQ(cell("amp", Cache::CELL_ON).m_nImage, Cache::IMG_ON_UNPOWERED) << "powered: lit";
    EXPECT_EQ(cell("other", Cache::CELL_ON).m_nImage, Cache::IMG_ON_UNPOWERED);

    // The configuration changes behind the cache's back: a cycle does not make texts again.
    network.editDevInfo[amp.raw] = [](CCfgDevInfo& info) { info.m_strName = "renamed"; };
    EXPECT_FALSE(cache.takePollRecords(set.records())) << "the same records: nothing to do";
    // Channel 8 holds the device's last record, so its word decides the power image. The same
    // fault on an earlier channel would be overruled by the POWERED word after it.
    set.at(amp, 8).indicatorWord = CChannelStatusWord::POWERED | CChannelStatusWord::POWER_FAULT;
    EXPECT_TRUE(cache.takePollRecords(set.records()));
    EXPECT_EQ(cell("amp", Cache::CELL_ON).m_nImage, Cache::IMG_ON_FAULT) << "the changed record shows";
    EXPECT_STREQ(cell("amp", Cache::CELL_NAME).m_strText.c_str(), "amp") << "its text is not made again";
    EXPECT_EQ(cell("other", Cache::CELL_ON).m_nImage, Cache::IMG_ON_UNPOWERED);

    // A refill (what a change of the device's configuration asks for) makes the texts again,
    // without live data; the next cycle brings its images back though no record changed.
    EXPECT_TRUE(cache.updateRow(amp, nullptr));
    EXPECT_STREQ(cell("amp", Cache::CELL_NAME).m_strText.c_str(), "renamed");
    EXPECT_EQ(cell("amp", Cache::CELL_ON).m_nImage, Cache::IMG_ON);
    EXPECT_TRUE(cache.takePollRecords(set.records()));
    EXPECT_EQ(cell("amp", Cache::CELL_ON).m_nImage, Cache::IMG_ON_FAULT);

    // So does a rebuild of every row.
    cache.clear();
    ASSERT_TRUE(cache.addRows(addresses({"amp", "other"})));
    EXPECT_EQ(cell("other", Cache::CELL_ON).m_nImage, Cache::IMG_ON);
    EXPECT_TRUE(cache.takePollRecords(set.records()));
    EXPECT_EQ(cell("other", Cache::CELL_ON).m_nImage, Cache::IMG_ON_UNPOWERED);
}

// With the set's runs, a cycle reads only the records of runs whose indicator counter moved
// since it last read them; a new layout, and a row waiting for its live images, read them all.
TEST_F(DevListCtrlCacheTest, ACycleReadsOnlyTheRunsWhoseIndicatorWordsChanged)
{
    ASSERT_NO_FATAL_FAILURE(listTwoPoweredDevices());
    const PA amp = deviceNamed("amp");
    const PA other = deviceNamed("other");
    PollSet set({amp, other});
    set.setWords(CChannelStatusWord::POWERED);
    uint32_t ampChanges = 0;
    uint32_t otherChanges = 0;
    IMeterDataService::CValueRuns runs;
    runs.layout = 1;
    // A run names its first record and its length: records 0 to 7 are those of "amp", 8 to 15
    // those of "other". It points to its counters, so raising the local variable is seen by the
    // cache without building the runs again. Both pointers of a run share one counter here.
    runs.runs = {{0, 8, &ampChanges, &ampChanges}, {8, 8, &otherChanges, &otherChanges}};
    const auto image = [&](const std::string& name) { return cell(name, Cache::CELL_ON).m_nImage; };
    const uint32_t fault = CChannelStatusWord::POWERED | CChannelStatusWord::POWER_FAULT;

    EXPECT_TRUE(cache.takePollRecords(set.records(), &runs)) << "the first cycle reads every record";
    EXPECT_EQ(image("amp"), Cache::IMG_ON_UNPOWERED);

    // A word that changed without its run's counter is not read: proof that the run is passed by.
    set.at(amp, 8).indicatorWord = fault;
    EXPECT_FALSE(cache.takePollRecords(set.records(), &runs));
    EXPECT_EQ(image("amp"), Cache::IMG_ON_UNPOWERED);
    // The order in real use is the word first and then the counter; once the counter moves, the
    // word written earlier is read and the fault shows.
    ++ampChanges;
    EXPECT_TRUE(cache.takePollRecords(set.records(), &runs));
    EXPECT_EQ(image("amp"), Cache::IMG_ON_FAULT);

    // The other run's change shows while the first run, its counter still, is passed by.
    set.at(amp, 8).indicatorWord = CChannelStatusWord::POWERED;
    set.at(other, 8).indicatorWord = fault;
    ++otherChanges;
    EXPECT_TRUE(cache.takePollRecords(set.records(), &runs));
    EXPECT_EQ(image("other"), Cache::IMG_ON_FAULT);
    // The word of "amp" is already back to POWERED, but its counter still stands at 1, so the old
    // fault image is expected to stay.
    EXPECT_EQ(image("amp"), Cache::IMG_ON_FAULT);

    // A new layout reads every record whatever the counters say.
    runs.layout = 2;
    EXPECT_TRUE(cache.takePollRecords(set.records(), &runs));
    // Both counters are unchanged since the last cycle, so it is the layout number alone that
    // brings the word of "amp" in.
    EXPECT_EQ(image("amp"), Cache::IMG_ON_UNPOWERED);

    // A refilled row takes its images in the next cycle though no counter moved.
    EXPECT_TRUE(cache.updateRow(other, nullptr));
    EXPECT_EQ(image("other"), Cache::IMG_ON);
    EXPECT_TRUE(cache.takePollRecords(set.records(), &runs));
    EXPECT_EQ(image("other"), Cache::IMG_ON_FAULT);
}

// A cycle leaves the images that refilling the row from each record with a non-zero word in
// turn would leave: the last such record of the device decides the power image, and a word of
// 0 keeps the flags its channel had.
struct CycleCase {
    const char* what;
    // Per cycle, the changes: channel, word, presence.
    struct Change {
        // Counts from 1 to 8, as in the channel addresses.
        uint32_t channel;
        uint32_t word;
        bool present;
    };
    // Changes add up: a channel not named in a cycle keeps the word and presence it had in the
    // cycle before.
    std::vector<std::vector<Change>> cycles;
    // GoogleTest finds this by argument-dependent lookup and prints the description in place of
    // the raw bytes of the struct.
    friend void PrintTo(const CycleCase& c, std::ostream* os) { *os << c.what; }
};

// Adding WithParamInterface to the ordinary fixture gives the tests GetParam while keeping all its
// helpers.
class DevListCtrlCacheCycleTest : public DevListCtrlCacheTest, public ::testing::WithParamInterface<CycleCase> {};

// Runs two caches side by side over the same facade and records. One takes whole cycles, the other
// is refilled record by record, and after each cycle their power and match images must be equal.
// Expected images are thus never written down in the cases.
TEST_P(DevListCtrlCacheCycleTest, ACycleShowsWhatRefillingFromEveryRecordWouldShow)
{
    addBridge(1, {"amp"});
    const PA amp = deviceNamed("amp");
    ASSERT_TRUE(doc.getFacade().setProperty(makePA(amp, I_DESIRED_PWR_ON), true));
    network.connectionState[amp.raw] = 2;
    ASSERT_TRUE(cache.addRows(addresses({"amp"})));
    Cache reference(&doc.getFacade(), &doc.getFacade());
    ASSERT_TRUE(reference.addRows(addresses({"amp"})));
    PollSet set({amp});
    set.setWords(CChannelStatusWord::POWERED);

    const auto images = [&](Cache& of) {
        const CListCtrlRow* row = of.getRow(of.findRow(amp));
        return std::pair(row->m_cells[Cache::CELL_ON].m_nImage, row->m_cells[Cache::CELL_MATCH].m_nImage);
    };
    // Starts with one cycle without changes, so both caches first take in the plain POWERED words.
    // In a failure message cycle 0 is this one, and the first cycle of the case is cycle 1.
    std::vector<std::vector<CycleCase::Change>> cycles{{}};
    cycles.insert(cycles.end(), GetParam().cycles.begin(), GetParam().cycles.end());
    for (size_t n = 0; n < cycles.size(); ++n) {
        for (const CycleCase::Change& change : cycles[n]) {
            set.at(amp, change.channel).indicatorWord = change.word;
            set.at(amp, change.channel).present = change.present;
        }
        cache.takePollRecords(set.records());
        // The order of the records matters, as each refill overrides the power image of the one
        // before. Records with a word of 0 are left out, which is how the reference keeps the
        // flags of a silent channel.
        for (IMeterDataService::CMDValue* record : set.records())
            if (record->indicatorWord != 0)
                reference.updateRow(record->address, record);
        EXPECT_EQ(images(cache), images(reference)) << GetParam().what << ", cycle " << n;
    }
}

constexpr uint32_t kPowered = CChannelStatusWord::POWERED;
// In the first case channel 8 reports a power fault, so both caches show the fault image. Its word
// then falls to 0, and channel 7, still POWERED, becomes the last record that counts and brings
// back IMG_ON_UNPOWERED. When all words fall to 0 the reference gets no refill at all, so the
// cycle must leave the images as they were.
INSTANTIATE_TEST_SUITE_P(
    Sequences, DevListCtrlCacheCycleTest,
    ::testing::Values(
        CycleCase{"the last word falls to 0 and an earlier record decides",
                  {{{8, kPowered | CChannelStatusWord::POWER_FAULT, true}}, {{8, 0, true}}}},
        CycleCase{"a switch fault comes and goes on one channel",
                  {{{3, kPowered | CChannelStatusWord::DIP_FAULT, true}}, {{3, kPowered, true}}}},
        CycleCase{"a channel's fault stays while its word is 0",
                  {{{3, kPowered | CChannelStatusWord::DIP_WARNING, true}}, {{3, 0, true}}, {{3, kPowered, true}}}},
        CycleCase{"other bits change, then a kept flag",
                  {{{3, kPowered | CChannelStatusWord::VHF_FAULT, true}},
                   {{3, kPowered | CChannelStatusWord::VHF_FAULT | CChannelStatusWord::DIP_FAULT, true}},
                   {{3, kPowered | CChannelStatusWord::DIP_FAULT, true}}, {{3, kPowered, true}}}},
        CycleCase{"the last record is no longer supplied", {{{8, kPowered, false}}, {{8, kPowered, true}}}},
        CycleCase{"every word falls to 0", {{{1, 0, true}, {2, 0, true}, {3, 0, true}, {4, 0, true},
                                             {5, 0, true}, {6, 0, true}, {7, 0, true}, {8, 0, true}}}},
        CycleCase{"one channel unpowered, then a warning on an off device",
                  {{{5, CChannelStatusWord::NOT_VERIFIED, true}},
                   {{8, CChannelStatusWord::POWER_WARNING, true}}}}));

TEST_F(DevListCtrlCacheTest, PhysicalDevicesOutsideTheConfigurationHaveRowsOfTheirOwn)
{
    const PA bridge = addBridge(3, {"amp"});
    ASSERT_TRUE(cache.addRows(addresses({"amp"})));
    CPhysDevInfo outside = findDevice(bridge, 11, 4, "00000011", "M14-4");
    CPhysDevInfo broken = findDevice(bridge, 12, 6, "00000012", "M7-4");
    // The flag is set on the local copy, which is what updatePhysicalDevices receives.
    broken.m_bMalfunction = true;
    cache.updatePhysicalDevices({outside, broken});
    ASSERT_EQ(cache.getRowCount(), 3);
    // The list given is the complete set of physical rows: the broken device is missing from it
    // and loses its row, while the configured row stays, leaving two.
    cache.updatePhysicalDevices({outside});
    ASSERT_EQ(cache.getRowCount(), 2) << "physical rows are replaced, not added";
    cache.updatePhysicalDevices({outside, broken});

    // The place of a physical row depends on the order in force, so the rows are searched and told
    // apart by their malfunction flag instead of by index.
    for (int32_t i = 0; i < cache.getRowCount(); ++i) {
        const CListCtrlRow* row = cache.getRow(i);
        if (row->m_bInConfig)
            continue;
        const bool isBroken = row->m_physInfo.m_bMalfunction;
        EXPECT_TRUE(row->m_bPresent);
        EXPECT_STREQ(row->m_cells[Cache::CELL_NAME].m_strText.c_str(), isBroken ? "Malfunctional" : "Outside configuration");
        EXPECT_EQ(row->m_cells[Cache::CELL_NAME].m_nImage, isBroken ? Cache::IMG_MALFUNCTION : Cache::IMG_OUTSIDE);
        // Model and position belong to the configuration, which does not know this device, so they
        // stay empty. What was found on the network goes into the physical columns.
        EXPECT_STREQ(row->m_cells[Cache::CELL_MODEL].m_strText.c_str(), "");
        EXPECT_STREQ(row->m_cells[Cache::CELL_POSITION].m_strText.c_str(), "");
        EXPECT_EQ(row->m_cells[Cache::CELL_STATUS].m_nImage, Cache::IMG_PHYS_ONLY_STATUS);
        EXPECT_STREQ(row->m_cells[Cache::CELL_PHYS_POSITION].m_strText.c_str(), isBroken ? "3 : 6" : "3 : 4");
        EXPECT_STREQ(row->m_cells[Cache::CELL_PHYS_MODEL].m_strText.c_str(), isBroken ? "M7-4" : "M14-4");
    }
    EXPECT_EQ(cache.findRow(deviceNamed("amp")) >= 0, true);
}

// Subnet 1: amp10 (1 : 1, not bound) and amp2 (1 : 2, bound to the device at 1 : 7); subnet 2:
// bass (2 : 1, not bound) and zeta (2 : 2, bound to 2 : 3); one device outside the
// configuration at 1 : 9. The names, models and serials of subnet 1 sort before those of
// subnet 2, so that the rules for rows of different kinds, which look only at the first
// characters of the positions, agree with the rest of the order.
struct SortCase {
    // The index of a list column, which sortKeyOfColumn turns into the key that setSortOrder
    // expects.
    int column;
    bool ascending;
    const char* order;
};

// Each case gets a fresh fixture, so no order or row carries over from one column to the next.
class DevListCtrlCacheSortTest : public DevListCtrlCacheTest, public ::testing::WithParamInterface<SortCase> {};

TEST_P(DevListCtrlCacheSortTest, OrdersByTheColumnsKey)
{
    const PA one = addBridge(1, {"amp10", "amp2"});
    const PA two = addBridge(2, {"bass", "zeta"});
    configure("amp10", "M7", "00000002");
    configure("amp2", "M14", "00000001");
    configure("bass", "M30", "00000020");
    configure("zeta", "M30", "00000030");
    bind(deviceNamed("amp2"), findDevice(one, 21, 7, "00000210", "P-M30"));
    bind(deviceNamed("zeta"), findDevice(two, 22, 3, "00000220", "P-M40"));
    // Emptied before the rows are made, so the one physical row comes from the device passed in
    // below. The bindings must still hold, because the physical columns expect amp2 at 1 : 7 and
    // zeta at 2 : 3.
    network.found.clear();
    // Added in an order that none of the cases expects, so a sort that did nothing would fail.
    ASSERT_TRUE(cache.addRows(addresses({"zeta", "amp2", "bass", "amp10"})));
    CPhysDevInfo outside;
    outside.m_uniqueID = CUniqueID(99);
    outside.m_nDeviceNumber = 9;
    outside.m_strSerialNo = "00000099";
    outside.m_strModel = "P-M7";
    // The bridge's address supplies the first part of the position: bridge 1 and device number 9
    // give "1 : 9".
    outside.m_nBridgeAddr = static_cast<int32_t>(one.raw);
    cache.updatePhysicalDevices({outside});

    const SortCase& sort = GetParam();
    cache.setSortOrder(static_cast<uint32_t>(Cache::sortKeyOfColumn(sort.column)), sort.ascending);
    EXPECT_EQ(order(), sort.order) << "column " << sort.column << (sort.ascending ? " up" : " down");
}

// Column 0 compares digits as numbers: amp2 comes before amp10, where plain text would put amp10
// first. Column 7 going up gives amp2 (1 : 7), the outside device (1 : 9), unbound amp10 after the
// others starting with "1", then zeta (2 : 3) and unbound bass. Each descending case is the exact
// reverse of its ascending one, mixed kinds included.
INSTANTIATE_TEST_SUITE_P(
    ByColumn, DevListCtrlCacheSortTest,
    ::testing::Values(
        // Configured columns: the outside device goes after the rows whose position starts with
        // its own first character ("1") and before the others.
        SortCase{0, true, "amp2 amp10 <00000099> bass zeta"}, SortCase{0, false, "zeta bass <00000099> amp10 amp2"},
        SortCase{2, true, "amp10 amp2 <00000099> bass zeta"}, SortCase{3, true, "amp2 amp10 <00000099> bass zeta"},
        SortCase{4, true, "amp10 amp2 <00000099> bass zeta"}, SortCase{4, false, "zeta bass <00000099> amp2 amp10"},
        // Physical columns: devices present by their physical cells; rows not bound go after
        // the present rows whose physical position starts with their own first character.
        SortCase{7, true, "amp2 <00000099> amp10 zeta bass"}, SortCase{7, false, "bass zeta amp10 <00000099> amp2"},
        SortCase{8, true, "<00000099> amp2 amp10 zeta bass"}, SortCase{9, true, "<00000099> amp2 amp10 zeta bass"}));

TEST_F(DevListCtrlCacheTest, TheSameOrderAgainDoesNotSort)
{
    addBridge(1, {"b", "a"});
    ASSERT_TRUE(cache.addRows(addresses({"b", "a"})));
    cache.setSortOrder(Cache::SORT_NAME, true);
    ASSERT_EQ(order(), "a b");
    // A name changed behind the cache's back shows whether a sort ran.
    cache.getRow(0)->m_cells[Cache::CELL_NAME].m_strText = "z";
    cache.setSortOrder(Cache::SORT_NAME, true);
    EXPECT_EQ(order(), "z b");
    cache.setSortOrder(Cache::SORT_NAME, false);
    EXPECT_EQ(order(), "z b") << "descending: z before b";
    // The descending step could not show that it sorted, since "z b" was already in place. Going
    // back to ascending must give "b z", which only a real sort does.
    cache.setSortOrder(Cache::SORT_NAME, true);
    EXPECT_EQ(order(), "b z");
}

// Memberships are kept by address alone; the cache has no rows at all in this test.
TEST_F(DevListCtrlCacheTest, PowerGroupMembershipsAreKeptPerDevice)
{
    const PA device(0x04020000), g1(0x00050400), g2(0x00050800);
    cache.setPowerGroupMember(device, g1, true);
    cache.setPowerGroupMember(device, g2, true);
    // Leaving one group must not end the device's membership in the other.
    cache.setPowerGroupMember(device, g1, false);
    EXPECT_FALSE(cache.isPowerGroupMember(device, g1));
    EXPECT_TRUE(cache.isPowerGroupMember(device, g2));
    cache.setPowerGroupMember(PA(0x04040000), g1, false);  // no set: nothing
    cache.clearPowerGroupMemberships();
    EXPECT_FALSE(cache.isPowerGroupMember(device, g2));
}

} // namespace
