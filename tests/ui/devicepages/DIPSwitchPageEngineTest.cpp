// The DIP-switch page engine on every layout with the platform's real switch sets: clicks edit
// the configured set as the model says and keep switches and decoded controls in step, a lock
// refuses every edit without a word, and the live state moves the covers and match LEDs.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include <QWidget>

#include "res/Strings.h"
#include "tests/ui/devicepages/support/DipTestPage.h"
#include "tests/ui/support/LightBlueSkin.h"
#include "ui/devicepages/DIPSwitchLayout.h"
#include "ui/platform/ToolTips.h"

namespace {

using diptest::DipTestPage;
using diptest::FakeP1Device;
using diptest::FakeP34Device;
using diptest::FakeP38Device;
using ui::DipItem;
using ui::DipRole;
using ui::DipSetting;

// What the configured set says a switch of the page must show.
bool modelState(const ui::DipSwitchValues& values, const DipItem& row)
{
    // Gain and Vpl are codes spread over several switches, so row.bit masks out the part one
    // switch stands for: with code 6, the switch of bit 4 is on and the one of bit 1 is off. The
    // other settings are one flag per channel and ignore row.bit.
    if (row.setting == DipSetting::Gain || row.setting == DipSetting::Vpl)
        return (values.code(row.setting, row.channel) & static_cast<unsigned>(row.bit)) != 0;
    return values.flag(row.setting, row.channel);
}

// A freshly built page of one layout as the table tests drive it.
struct PageView {
    // The references borrow from the page built for a single run, so a check must not keep the
    // view or its callbacks after it returns.
    const ui::DipLayout& layout;
    ui::IDipSwitchAccess& access;
    diptest::FakeDipHost& host;
    std::function<void(int)> click;
    std::function<bool(int)> isOn;
    std::function<int()> stores;
    std::function<void(int, int)> step;
    std::function<bool(int)> isDisabled;
    std::function<void()> stateChanged;
};

struct PlatformCase {
    const char* name;
    std::function<void(const std::function<void(PageView&)>&)> run;
};

// Hides the device type behind PlatformCase, so that one test body serves every device class.
// Layout, channel count and type code are captured by value, and the page itself is built anew on
// each run, so no edits carry over between tests.
template <class TDevice>
PlatformCase platform(const char* name, const ui::DipLayout* layout, unsigned channels, int typeCode)
{
    return {name, [=](const std::function<void(PageView&)>& check) {
                DipTestPage<TDevice> page(*layout, channels, typeCode);
                // A failed ASSERT returns from this lambda alone: the check is then skipped, and
                // the test still counts as failed.
                ASSERT_TRUE(page.engine.build());
                // The callbacks capture the local page by reference, which holds because check is
                // called and finished before the page is destroyed.
                PageView view{*layout,
                              *page.access,
                              page.host,
                              [&](int id) { page.click(id); },
                              [&](int id) { return page.isOn(id); },
                              [&] { return page.device.stores; },
                              [&](int id, int index) { page.step(id, index); },
                              [&](int id) { return page.isDisabled(id); },
                              [&] { page.engine.onStateChanged(); }};
                check(view);
            }};
}

// GoogleTest finds this by argument-dependent lookup and prints the name in its messages; without
// it a case would show as raw bytes.
void PrintTo(const PlatformCase& c, std::ostream* out) { *out << c.name; }

// The names end up in the test names, so they must be unique and hold no characters GoogleTest
// rejects there, such as a dash.
std::vector<PlatformCase> platforms()
{
    return {platform<FakeP1Device>("P1", &ui::dipLayoutP1(), 4, 1),
            platform<FakeP38Device>("P38ch2", ui::dipLayoutP38(2), 2, 12),
            platform<FakeP38Device>("P38ch4", ui::dipLayoutP38(4), 4, 14),
            platform<FakeP34Device>("P34ch4", ui::dipLayoutP34(4), 4, 10),
            platform<FakeP34Device>("P34ch8", ui::dipLayoutP34(8), 8, 7)};
}

class DipPageOnEveryLayout : public ::testing::TestWithParam<PlatformCase> {};

TEST_P(DipPageOnEveryLayout, AClickOnEverySwitchChangesTheConfiguredSetAsTheModelSays)
{
    GetParam().run([](PageView& page) {
        for (const DipItem& row : page.layout.items) {
            if (row.role != DipRole::ConfSwitch)
                continue;
            // State and store count are read before the click, since the checks compare against
            // them.
            const bool before = modelState(page.access.configured(), row);
            const int storesBefore = page.stores();
            page.click(row.id);
            const ui::DipSwitchValues after = page.access.configured();
            EXPECT_NE(modelState(after, row), before) << "switch " << row.id;
            EXPECT_GT(page.stores(), storesBefore) << "switch " << row.id;
            // Compares the whole bank and not just the clicked switch, because one edit may change
            // what others must show; any switch left out of step with the model fails here.
            for (const DipItem& other : page.layout.items) {
                if (other.role != DipRole::ConfSwitch)
                    continue;
                EXPECT_EQ(page.isOn(other.id), modelState(after, other)) << "after " << row.id << ": " << other.id;
            }
            // The second click must undo the first, which also hands this switch back as it was
            // before the next row is tried.
            page.click(row.id);
            EXPECT_EQ(modelState(page.access.configured(), row), before) << "switch " << row.id;
        }
    });
}

TEST_P(DipPageOnEveryLayout, ADecodedFlagControlSetsItsSwitch)
{
    GetParam().run([](PageView& page) {
        for (const DipItem& button : page.layout.items) {
            if (button.role != DipRole::ConfButton)
                continue;
            // Expecting true after the first click relies on the flag being off at that point; the
            // second click below turns it off again.
            page.click(button.id);
            EXPECT_TRUE(modelState(page.access.configured(), button)) << "button " << button.id;
            for (const DipItem& sw : page.layout.items) {
                // A flag's switch is matched by setting and channel alone, as the bit plays no
                // part in a flag's state.
                if (sw.role != DipRole::ConfSwitch || sw.setting != button.setting || sw.channel != button.channel)
                    continue;
                EXPECT_TRUE(page.isOn(sw.id)) << "button " << button.id << " switch " << sw.id;
            }
            page.click(button.id);
            EXPECT_FALSE(modelState(page.access.configured(), button)) << "button " << button.id;
        }
    });
}

TEST_P(DipPageOnEveryLayout, ADecodedCodeControlSetsTheSwitchesItStandsFor)
{
    GetParam().run([](PageView& page) {
        for (const DipItem& stepper : page.layout.items) {
            if (stepper.role != DipRole::GainStepper && stepper.role != DipRole::VplStepper)
                continue;
            const DipSetting setting = stepper.role == DipRole::GainStepper ? DipSetting::Gain : DipSetting::Vpl;
            const ui::DipSwitchValues before = page.access.configured();
            // Gains come from one list for the whole set, while VPL values are listed per channel.
            // Channels count from 1, hence the -1 for the array index.
            const std::size_t count = setting == DipSetting::Gain ? before.gainValues.size()
                                                                  : before.vplValues[stepper.channel - 1].size();
            for (std::size_t index = 0; index < count; ++index) {
                page.step(stepper.id, static_cast<int>(index));
                const ui::DipSwitchValues after = page.access.configured();
                if (setting == DipSetting::Gain) {
                    // Gain is held per group, so the stepper's channel is first mapped to its
                    // group; entry n of the stepper is gainValues[n].
                    EXPECT_EQ(after.gainDb[ui::DipSwitchValues::groupOf(stepper.channel)], after.gainValues[index]);
                } else {
                    // VPL steppers run against the code: with eight entries, index 0 selects code
                    // 7, index 3 code 4 and index 7 code 0.
                    EXPECT_EQ(after.vplCode[stepper.channel - 1], count - 1 - index) << "stepper " << stepper.id;
                }
                for (const DipItem& sw : page.layout.items) {
                    if (sw.role != DipRole::ConfSwitch || sw.setting != setting || sw.channel != stepper.channel)
                        continue;
                    EXPECT_EQ(page.isOn(sw.id), modelState(after, sw)) << "stepper " << stepper.id << " switch " << sw.id;
                }
            }
        }
    });
}

TEST_P(DipPageOnEveryLayout, ALockRefusesEveryEditSilentlyButPowerFollowsOnlyTheOperationsLock)
{
    GetParam().run([](PageView& page) {
        // The first round holds only the configuration lock, the second only the operations lock,
        // so each is shown to refuse edits without the other.
        for (const bool operations : {false, true}) {
            page.host.configurationLocked = !operations;
            page.host.operationsLocked = operations;
            for (const DipItem& row : page.layout.items) {
                if (row.role != DipRole::ConfSwitch && row.role != DipRole::ConfButton)
                    continue;
                const bool before = page.isOn(row.id);
                page.click(row.id);
                EXPECT_EQ(page.isOn(row.id), before) << "item " << row.id;
            }
            // Both counters run on from the first round, so the second also proves that the power
            // click in between neither stored anything nor raised a warning.
            EXPECT_EQ(page.stores(), 0);
            EXPECT_TRUE(page.host.warnings.empty());
            const bool power = page.host.desiredPower;
            // The result is dereferenced without a test for end(), so a layout added to
            // platforms() has to contain a power button.
            const auto button = std::find_if(page.layout.items.begin(), page.layout.items.end(),
                                             [](const DipItem& r) { return r.role == DipRole::PowerButton; });
            page.click(button->id);
            // Under the configuration lock the click flips the desired power; under the operations
            // lock it must leave it alone.
            EXPECT_EQ(page.host.desiredPower, operations ? power : !power);
        }
    });
}

TEST_P(DipPageOnEveryLayout, UnlockingEnablesTheVplSteppersOfEveryShownChannelOnly)
{
    GetParam().run([](PageView& page) {
        for (const bool bridged : {false, true}) {
            SCOPED_TRACE(bridged ? "every pair bridged" : "no pair bridged");
            // Clicks only the bridge buttons whose flag differs from the wanted state, since a
            // click toggles. Round one therefore clears any bridge that was set at the start, and
            // round two sets them all.
            for (const DipItem& button : page.layout.items) {
                if (button.role == DipRole::ConfButton && button.setting == DipSetting::Bridged &&
                    page.access.configured().flag(DipSetting::Bridged, button.channel) != bridged)
                    page.click(button.id);
            }
            // Goes through locked and back to unlocked, telling the engine each time, so that the
            // enabled steppers below result from the unlocking and not from the build.
            for (const bool locked : {true, false}) {
                page.host.configurationLocked = locked;
                page.stateChanged();
            }
            for (const DipItem& stepper : page.layout.items) {
                if (stepper.role != DipRole::VplStepper)
                    continue;
                // A bridged pair is an odd channel and the even one after it, run through the odd
                // one: with 3 and 4 bridged, the stepper of 3 is enabled and that of 4 stays
                // disabled.
                const bool hidden = bridged && stepper.channel % 2 == 0;
                EXPECT_EQ(page.isDisabled(stepper.id), hidden) << "VPL stepper of channel " << stepper.channel;
            }
        }
    });
}

TEST_P(DipPageOnEveryLayout, UnderALockEveryStepperStaysDisabledWhateverIsClicked)
{
    GetParam().run([](PageView& page) {
        // The host's flag alone tells the engine nothing; onStateChanged has to follow for the
        // page to take up the lock.
        page.host.configurationLocked = true;
        page.stateChanged();
        const auto expectSteppersDisabled = [&](const std::string& after) {
            for (const DipItem& stepper : page.layout.items) {
                if (stepper.role == DipRole::GainStepper || stepper.role == DipRole::VplStepper) {
                    EXPECT_TRUE(page.isDisabled(stepper.id)) << "stepper " << stepper.id << " after " << after;
                }
            }
        };
        expectSteppersDisabled("the lock");
        // Every control a click refuses re-shows the configured side; the power button and the
        // calculator are heard too.
        for (const DipItem& row : page.layout.items) {
            if (row.role == DipRole::Back || row.role == DipRole::PhysSwitch || row.role == DipRole::PhysBridged)
                continue;
            page.click(row.id);
            expectSteppersDisabled("a click on item " + std::to_string(row.id));
        }
        // The power button was among the items clicked and works under this lock, yet it must not
        // count as a store of the configured set.
        EXPECT_EQ(page.stores(), 0);
    });
}

INSTANTIATE_TEST_SUITE_P(Layouts, DipPageOnEveryLayout, ::testing::ValuesIn(platforms()),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the P1 page's own items, as its users see them -------------------------------------------

class P1Page : public ::testing::Test {
protected:
    P1Page() : page(ui::dipLayoutP1(), 4, 1) {}
    void SetUp() override
    {
        // Known values go in before build(), so the page shows them from its first display: gain
        // 32, and VPL code 0 on channel 1, which lets a test turn on a single bit.
        page.device.configured.setGain(32);
        page.device.configured.setDIPVPL(0, 1);
        ASSERT_TRUE(page.engine.build());
    }
    DipTestPage<FakeP1Device> page;
};

TEST_F(P1Page, GainSwitchesAndStepperAgree)
{
    EXPECT_EQ(page.text(69), " 32");
    const unsigned code = page.device.configured.getDIPGain();
    // Items 2, 3 and 4 carry bits 4, 2 and 1 of the gain code. The expectation is worked out from
    // the device's own code, so the test doesn't fix which code stands for 32.
    EXPECT_EQ(page.isOn(2), (code & 4) != 0);
    EXPECT_EQ(page.isOn(3), (code & 2) != 0);
    EXPECT_EQ(page.isOn(4), (code & 1) != 0);

    // One entry up from 32 is 35; the switches must follow the stepper just as the stepper follows
    // them further down.
    page.step(69, page.selected(69) + 1);
    EXPECT_EQ(page.device.configured.getGain(), 35.0f);
    const unsigned next = page.device.configured.getDIPGain();
    EXPECT_EQ(page.isOn(2), (next & 4) != 0);
    EXPECT_EQ(page.isOn(3), (next & 2) != 0);
    EXPECT_EQ(page.isOn(4), (next & 1) != 0);

    page.click(3);
    // Item 3 holds bit 2, so its click flips that bit and leaves the other two, whichever way it
    // stood.
    EXPECT_EQ(page.device.configured.getDIPGain(), next ^ 2u);
    EXPECT_EQ(page.text(69), " " + std::to_string(static_cast<int>(page.device.configured.getGain())));
}

TEST_F(P1Page, VplFromSwitchesSelectsTheMirroredStepperEntry)
{
    page.click(21);  // VPL0A: bit 2
    EXPECT_EQ(page.device.configured.getDIPVPL(1), 4u);
    // With three switches there are eight codes, listed from 7 down, so code 4 sits at index 7 - 4
    // = 3.
    EXPECT_EQ(page.selected(73), 3);
}

TEST_F(P1Page, BridgingABDisablesChannelBAndHidesItsFigures)
{
    page.click(8);
    EXPECT_TRUE(page.device.configured.getBridged(1));
    EXPECT_TRUE(page.isOn(91));
    EXPECT_FALSE(page.isHidden(86));
    for (int id : {17, 18, 19, 20, 72, 67})
        EXPECT_TRUE(page.isDisabled(id)) << id;
    for (int id : {100, 104, 108})
        EXPECT_TRUE(page.isHidden(id)) << id;
    EXPECT_EQ(page.item(17)->getCurrentFace(), 5039);

    // The bridge was set with switch 8 and is now cleared with button 91, which shows that both
    // edit the same flag and each redraws the other.
    page.click(91);
    EXPECT_FALSE(page.device.configured.getBridged(1));
    EXPECT_FALSE(page.isOn(8));
    EXPECT_TRUE(page.isHidden(86));
    EXPECT_FALSE(page.isDisabled(17));
    EXPECT_FALSE(page.isHidden(100));
}

TEST_F(P1Page, TheLiveStateMovesTheCoversAndTheStatusLed)
{
    // Packs the visible covers into one number: none gives 0, only 95 gives 95, and 94 with 95
    // would give 9495. Comparing with a single id therefore also proves that the other two are
    // hidden.
    const auto shownCover = [&] {
        int shown = 0;
        for (int id : {94, 95, 96})
            if (!page.isHidden(id))
                shown = shown * 100 + id;
        return shown;
    };
    EXPECT_EQ(shownCover(), 96);  // online, not read yet

    page.poll(false, false);
    EXPECT_EQ(shownCover(), 94);
    EXPECT_FALSE(page.isOn(25));

    page.poll(true, false);
    EXPECT_EQ(shownCover(), 95);

    page.poll(true, true);
    EXPECT_EQ(shownCover(), 96);
    EXPECT_TRUE(page.isOn(25));
    EXPECT_EQ(page.item(25)->getCurrentFace(), 5221);
    EXPECT_TRUE(page.isOn(81));

    // The amplifier reports its switches: one gain code lower than configured (a lower gain is
    // a minor difference), everything else alike.
    page.device.physical = page.device.configured;
    // The gain is changed after the whole configured set has been copied, so it is the one setting
    // that differs.
    page.device.physical.setGain(29);
    page.device.physicalRead = true;
    page.poll(true, true);
    // Zero means that no cover is left: the switches count as read and both poll arguments are
    // true.
    EXPECT_EQ(shownCover(), 0);
    EXPECT_EQ(page.text(74), " 29");
    // Only the gain's LED changes its face. Item 25 keeps the 5221 it had before the switches were
    // read, so a minor difference doesn't alter it.
    EXPECT_EQ(page.item(26)->getCurrentFace(), 5225);
    EXPECT_EQ(page.item(25)->getCurrentFace(), 5221);
    EXPECT_EQ(page.item(30)->getCurrentFace(), 5237);

    page.poll(true, true, ui::DIPSwitchPageEngine::kPowerFault);
    EXPECT_FALSE(page.isOn(81));

    // Going offline brings cover 94 back even though physicalRead is still true: the connection
    // takes precedence over switches read earlier.
    page.host.online = false;
    page.engine.onStateChanged();
    EXPECT_EQ(shownCover(), 94);
}

TEST(P1PageUnderALock, TheSteppersAreDisabledFromTheStartAndStaySoWhenTheSwitchesAreRead)
{
    DipTestPage<FakeP1Device> page(ui::dipLayoutP1(), 4, 1);
    // The lock is set before build(), so the page never sees a change from unlocked to locked and
    // has to disable the steppers on its own.
    page.host.operationsLocked = true;
    ASSERT_TRUE(page.engine.build());
    const int steppers[] = {69, 70, 71, 72, 73};  // gain, VPL D, C, B, A
    for (const int id : steppers)
        EXPECT_TRUE(page.isDisabled(id)) << "stepper " << id << " of a page built under the lock";
    // The first read of the amplifier's switches fills the configured side again.
    page.device.physicalRead = true;
    page.poll(true, true);
    // Asserted because the last loop proves nothing unless the read has really reached the page.
    for (const int cover : {94, 95, 96})
        ASSERT_TRUE(page.isHidden(cover)) << "the physical side is shown";
    for (const int id : steppers)
        EXPECT_TRUE(page.isDisabled(id)) << "stepper " << id << " once the switches were read";
}

TEST_F(P1Page, BackReturnsToTheSavedViewEvenUnderALock)
{
    page.host.configurationLocked = true;
    // Leaving the page is not an edit, so the lock that refuses the switches must let item 1
    // through.
    page.click(1);
    EXPECT_EQ(page.host.backs, 1);
}

// ---- P38: the lowest VPL code and the muted-channel warning -------------------------------------

TEST(P38Page, AVplEditBelowTheModelsLowestCodeIsRefused)
{
    DipTestPage<FakeP38Device> page(*ui::dipLayoutP38(2), 2, 17);
    const unsigned minimum = page.device.configured.getMinDIPVPL();
    // With a minimum of 0 no code would lie below it, and there would be no set bit to turn off.
    ASSERT_GT(minimum, 0u);
    page.device.configured.setDIPVPL(minimum, 1);
    ASSERT_TRUE(page.engine.build());
    // Channel A's switches 12-14 hold bits 4, 2, 1; turning off the lowest set bit goes below.
    const int bitId = (minimum & 1) ? 14 : (minimum & 2) ? 13 : 12;
    // For a minimum of 2 the choice falls on item 13, whose click would make the code 0. It has to
    // be on, or the click would raise the code instead.
    ASSERT_TRUE(page.isOn(bitId));
    const int stores = page.device.stores;
    page.click(bitId);
    EXPECT_EQ(page.device.configured.getDIPVPL(1), minimum);
    EXPECT_TRUE(page.isOn(bitId));
    // A refused edit must put the switch back and also leave the store count alone.
    EXPECT_EQ(page.device.stores, stores);
}

TEST(P38Page, AVplSwitchThatCannotBeTurnedOffSaysWhy)
{
    ASSERT_TRUE(uitest::loadLightBlue());  // the tips sit on the items' skin rectangles
    DipTestPage<FakeP38Device> page(*ui::dipLayoutP38(2), 2, 17);
    // The item numbers and codes below are worked out for a minimum of 2, so a changed model value
    // stops the test here.
    ASSERT_EQ(page.device.configured.getMinDIPVPL(), 2u);
    page.device.configured.setDIPVPL(2, 1);  // channel A: only the switch of bit 1 (item 13) is on
    QWidget window;
    ui::ToolTips tips(window);
    ASSERT_TRUE(page.block.createToolTip(&tips));
    ASSERT_TRUE(page.engine.build());
    // Asks for the tip at the middle of the item's rectangle; no tip there comes back as an empty
    // string.
    const auto tipOf = [&](int id) {
        const ui::Rect& r = page.item(id)->getRect();
        return tips.tipAt(QPoint((r.left + r.right) / 2, (r.top + r.bottom) / 2)).value_or("");
    };
    EXPECT_EQ(tipOf(13), res::loadString(651));
    // Items 12 and 14 are off, and turning one on only raises the code, to 6 or 3, so there is
    // nothing to explain.
    EXPECT_EQ(tipOf(12), "");
    EXPECT_EQ(tipOf(14), "");

    page.step(46, 1);  // channel A's stepper to code 6: no switch alone falls below the minimum
    // Index 1 of the descending list is code 6. Turning off bit 4 leaves 2 and turning off bit 2
    // leaves 4, neither below the minimum.
    ASSERT_EQ(page.device.configured.getDIPVPL(1), 6u);
    EXPECT_EQ(tipOf(12), "");
    EXPECT_EQ(tipOf(13), "");
}

TEST(P38Page, MutedPhysicalChannelsAreWarnedAboutOnce)
{
    DipTestPage<FakeP38Device> page(*ui::dipLayoutP38(4), 4, 17);
    ASSERT_TRUE(page.engine.build());
    const uint8_t bytes[3] = {0, 0, 0x01};  // every VPL code 0, pair AB bridged
    page.device.physical.decodeSwitchBytes(bytes);
    page.device.physicalRead = true;
    page.poll(true, true);
    // The second poll brings the same state again and must not add a second warning.
    page.poll(true, true);
    ASSERT_EQ(page.host.warnings.size(), 1u);
    EXPECT_NE(page.host.warnings[0].find("on the physical device: A+B, C & D"), std::string::npos)
        << page.host.warnings[0];
    EXPECT_EQ(page.text(78), "N/ A");
}

// ---- P34: gains per group ---------------------------------------------------------------------

TEST(P34Page, EachGainGroupKeepsItsOwnSwitchesAndStepper)
{
    DipTestPage<FakeP34Device> page(*ui::dipLayoutP34(8), 8, 7);
    ASSERT_TRUE(page.engine.build());
    // Channel 5 stands for the group EFGH and channel 1 for ABCD; this gain is kept to show that a
    // step in one group leaves the other alone.
    const float groupEH = page.device.configured.getGain(5);
    page.step(166, 0);  // group ABCD stepper to its lowest gain
    EXPECT_EQ(page.device.configured.getGain(1), page.device.configured.getGainValues()[0]);
    EXPECT_EQ(page.device.configured.getGain(5), groupEH);
    const unsigned code = page.device.configured.getDIPGain(1);
    EXPECT_EQ(page.isOn(37), (code & 2) != 0);
    EXPECT_EQ(page.isOn(38), (code & 1) != 0);

    page.click(3);  // EFGH bit 0
    // Whichever way the click turned the bit, the switch and the group's code have to agree, while
    // the code of ABCD stays as it was.
    EXPECT_EQ(page.device.configured.getDIPGain(5) & 1u, page.isOn(3) ? 1u : 0u);
    EXPECT_EQ(page.device.configured.getDIPGain(1), code);
}

} // namespace
