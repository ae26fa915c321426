// The DIP-switch pages against the bridge simulator: the device view shows each platform's page,
// and switches changed on the simulated amplifier show on the page's physical bank and in its
// match LEDs, while the configured set stays what the configuration says.
#include <gtest/gtest.h>

#include <string>

#include "VorUzu/IDeviceP1UI.h"
#include "VorUzu/model/PropAddr.h"
#include "document/IView.h"
#include "tests/bridgesim/harness/DefaultAmps.h"
#include "tests/ui/devicepages/support/DetailPagesShow.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/devicepages/CUIDIPSwitchPage.h"
#include "ui/toolkit/CIndicatorItem.h"
#include "ui/toolkit/CUpDnIndicator.h"

namespace detailtest {
namespace {

using ui::DipItem;
using ui::DipRole;
using ui::DipSetting;

// A platform's amplifier in the simulator's default line-up, and switch bytes that set its
// (first) gain group to code 1 while leaving every other switch as the simulator starts it.
struct AmplifierCase {
    const char* name;
    std::size_t index;  // in the default line-up
    const char* gainCodeOne;
    const char* allZero;
};

const AmplifierCase kAmplifiers[] = {
    {"P1", 0, "000010", "000000"},
    {"P38", 2, "000010", "000000"},
    {"P34", 3, "000000000400", "000000000000"},
};

const DipItem* find(const ui::DipLayout& layout, DipRole role, DipSetting setting, int channel, int bit)
{
    for (const DipItem& row : layout.items)
        if (row.role == role && row.setting == setting && row.channel == channel && row.bit == bit)
            return &row;
    return nullptr;
}

class DIPSwitchPagesOnline : public DetailPagesShow {
protected:
    void setUpPages() override
    {
        startShow({});
        bringOnline();
        startPolling();
    }

    // A device view of its own for the amplifier (a view passes later selections to the
    // detail UI it has).
    CUIDIPSwitchPage* open(const AmplifierCase& amp)
    {
        doc->getPollEngine().stop();
        view->destroyWindow();
        view = std::make_unique<CDeviceView>(doc.get());
        view->resize(900, 700);
        view->show();
        EXPECT_TRUE(view->setSelection(bridges[0].devices[amp.index]));
        EXPECT_TRUE(doc->getPollEngine().start());
        auto* shown = page<CUIDIPSwitchPage>(1);
        EXPECT_NE(shown, nullptr);
        EXPECT_NE(shown ? shown->engine() : nullptr, nullptr);
        return shown;
    }

    // The raw code the page's physical gain switches of channel 1's group show.
    static unsigned physicalGainCode(CUIDIPSwitchPage& page)
    {
        const ui::DipLayout& layout = page.engine()->layout();
        unsigned code = 0;
        for (const DipItem& row : layout.items)
            if (row.role == DipRole::PhysSwitch && row.setting == DipSetting::Gain && row.channel == 1 &&
                page.getBlock()->getItem(row.id)->isOn())
                code |= static_cast<unsigned>(row.bit);
        return code;
    }

    static bool physicalSideShown(CUIDIPSwitchPage& page)
    {
        for (const DipItem& row : page.engine()->layout().items)
            if (row.role == DipRole::Cover && !page.getBlock()->getItem(row.id)->isHidden())
                return false;
        return true;
    }

    static int gainMatchFace(CUIDIPSwitchPage& page)
    {
        const DipItem* led = find(page.engine()->layout(), DipRole::MatchLed, DipSetting::Gain, 1, 0);
        return led ? page.getBlock()->getItem(led->id)->getCurrentFace() : -1;
    }

    uitest::ScriptedUiServices services;  // the P38 page warns of muted channels in a box
    ui::ScopedUiServices scopedServices{services};
};

TEST_F(DIPSwitchPagesOnline, SwitchesChangedOnTheAmplifierShowOnThePageAndInTheMatchLeds)
{
    for (const AmplifierCase& amp : kAmplifiers) {
        SCOPED_TRACE(amp.name);
        const std::string serial = std::to_string(bridgesim::kDefaultAmps[amp.index].serial);
        command("amp " + serial + " dip " + amp.allZero);
        // The switches show only for an amplifier that is powered.
        ASSERT_TRUE(setPower(bridges[0].devices[amp.index], true));
        CUIDIPSwitchPage* page = open(amp);
        ASSERT_TRUE(page && page->engine());
        ASSERT_TRUE(showsWithin([&] { return physicalSideShown(*page) && physicalGainCode(*page) == 0; }));
        const DipItem* led = find(page->engine()->layout(), DipRole::MatchLed, DipSetting::Gain, 1, 0);
        ASSERT_NE(led, nullptr);
        const ui::DipMatchFaces faces = ui::matchFaces(*led);
        // All switches off looks the same before the amplifier's switches are read as after: the
        // match LED leaves its neutral face only once both sides are known, so it is waited for.
        EXPECT_TRUE(showsWithin([&] { return gainMatchFace(*page) == faces.same; }))
            << "configured and physical gain agree";

        command("amp " + serial + " dip " + amp.gainCodeOne);
        EXPECT_TRUE(showsWithin([&] { return physicalGainCode(*page) == 1; }));
        EXPECT_TRUE(showsWithin([&] { return gainMatchFace(*page) != faces.same; }))
            << "the gain differs now, and the match LED says so";
    }
}

// Offline, as the configuration is edited: a mouse click on a configured switch of the P1 page
// changes the device's configured set, and under the configuration lock it changes nothing.
class DIPSwitchPageOffline : public DetailPagesShow {};

TEST_F(DIPSwitchPageOffline, AClickOnASwitchEditsTheConfigurationUnlessItIsLocked)
{
    configureOffline();
    const PA device = bridges[0].devices[0];
    ASSERT_TRUE(view->setSelection(device));
    auto* shown = page<CUIDIPSwitchPage>(1);
    ASSERT_TRUE(shown && shown->engine());
    auto* switches = dynamic_cast<IDeviceP1UI*>(facade().getDeviceUI(device));
    ASSERT_NE(switches, nullptr);
    const unsigned before = switches->getConfiguredDIPSwitches().getDIPGain();

    const int gain2 = 4;  // the switch of the gain code's bit 0
    click(*shown, gain2);
    EXPECT_EQ(switches->getConfiguredDIPSwitches().getDIPGain(), before ^ 1u);
    EXPECT_EQ(shown->getBlock()->getItem(gain2)->isOn(), ((before ^ 1u) & 1u) != 0);

    ASSERT_TRUE(doc->lockConfiguration(false));
    click(*shown, gain2);
    EXPECT_EQ(switches->getConfiguredDIPSwitches().getDIPGain(), before ^ 1u) << "refused under the lock";
    EXPECT_EQ(shown->getBlock()->getItem(gain2)->isOn(), ((before ^ 1u) & 1u) != 0) << "and the switch put back";
}

TEST_F(DIPSwitchPageOffline, UnderTheLockAClickOnAModeButtonLeavesTheVplStepperBesideItDisabled)
{
    configureOffline();
    ASSERT_TRUE(view->setSelection(bridges[0].devices[0]));
    auto* shown = page<CUIDIPSwitchPage>(1);
    ASSERT_TRUE(shown && shown->engine());
    ASSERT_TRUE(doc->lockConfiguration(true));
    // As the main frame passes the lock on to the views.
    broadcastViewChange(nullptr, IView::E_STATE_CHANGED, PA_ROOT);

    const ui::DipLayout& layout = shown->engine()->layout();
    for (int channel = 1; channel <= layout.channels; ++channel) {
        SCOPED_TRACE("channel " + std::to_string(channel));
        const DipItem* mode = find(layout, DipRole::ConfButton, DipSetting::Mode, channel, 0);
        const DipItem* vpl = find(layout, DipRole::VplStepper, DipSetting::Vpl, channel, 0);
        ASSERT_TRUE(mode && vpl);
        const auto* stepper = shown->itemAs<ui::CUpDnIndicator>(vpl->id);
        ASSERT_NE(stepper, nullptr);
        const bool modeBefore = shown->getBlock()->getItem(mode->id)->isOn();
        click(*shown, mode->id);
        EXPECT_EQ(shown->getBlock()->getItem(mode->id)->isOn(), modeBefore) << "the click is refused";
        EXPECT_TRUE(stepper->isDisabled());
        // Its arrows show their disabled faces (up and down disabled follow the text face at 3 and 6).
        EXPECT_EQ(stepper->upButton()->getCurrentFace(), vpl->face + 3);
        EXPECT_EQ(stepper->downButton()->getCurrentFace(), vpl->face + 6);
    }
}

} // namespace
} // namespace detailtest
