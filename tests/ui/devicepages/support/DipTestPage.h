#pragma once
// A DIP-switch page engine on a plain indicator block, driven without a window: a device face
// that holds the real switch sets of its platform, a host whose locks, mode and desired power
// the test sets, and clicks given as the item would take them (a latching item toggles first).
#include <memory>
#include <string>
#include <vector>

#include "VorUzu/IDeviceP1UI.h"
#include "VorUzu/IDeviceP34UI.h"
#include "VorUzu/IDeviceP38UI.h"
#include "ui/devicepages/DIPSwitchAccess.h"
#include "ui/devicepages/DIPSwitchPageEngine.h"
#include "ui/toolkit/CIndicatorBlock.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"
#include "ui/toolkit/CTextIndicatorBlock.h"
#include "ui/toolkit/CUpDnIndicator.h"

namespace diptest {

// The configured set as the configuration holds it and the physical set as last read.
template <class TUi, class TSwitches, class TMatch>
class FakeDipDevice : public TUi {
public:
    FakeDipDevice(unsigned channels, int typeCode) : configured(channels, typeCode), physical(channels, typeCode) {}

    bool hasPhysicalDIPSwitches() override { return physicalRead; }
    TSwitches getPhysicalDIPSwitches() override { return physical; }
    TSwitches getConfiguredDIPSwitches() override { return configured; }
    void setConfiguredDIPSwitches(const TSwitches& switches) override
    {
        configured = switches;
        ++stores;
    }
    TMatch getDIPSwitchMatch() override
    {
        TMatch match(physical.getChannelCount());
        match.compare(configured, physical);
        return match;
    }

    TSwitches configured;
    TSwitches physical;
    bool physicalRead = false;
    int stores = 0;
};

using FakeP1Device = FakeDipDevice<IDeviceP1UI, CDIPSwitchesP1, CDIPSwitchMatchP1>;
using FakeP38Device = FakeDipDevice<IDeviceP38UI, CDIPSwitchesP38, CDIPSwitchMatchP38>;
using FakeP34Device = FakeDipDevice<IDeviceP34UI, CDIPSwitchesP34, CDIPSwitchMatchP34>;

class FakeDipHost : public ui::IDipPageHost {
public:
    bool isConfigurationLocked() override { return configurationLocked; }
    bool isOperationsLocked() override { return operationsLocked; }
    bool isApplicationOnline() override { return online; }
    bool getDesiredPower() override { return desiredPower; }
    void setDesiredPower(bool on) override { desiredPower = on; }
    void returnToSavedView() override { ++backs; }
    void repaint() override {}
    void warn(const std::string& text) override { warnings.push_back(text); }

    bool configurationLocked = false;
    bool operationsLocked = false;
    bool online = true;
    bool desiredPower = false;
    int backs = 0;
    std::vector<std::string> warnings;
};

class PlainBlock : public ui::CIndicatorBlock {
public:
    PlainBlock() : CIndicatorBlock(false) {}
    void onItemEvent(ui::CIndicatorItem*) override {}
};

// One page of a platform: TDevice is one of the fake devices above.
template <class TDevice>
class DipTestPage {
public:
    DipTestPage(const ui::DipLayout& layout, unsigned channels, int typeCode)
        : device(channels, typeCode), access(ui::makeDipSwitchAccess(device)), engine(layout, block, *access, host)
    {
    }

    ui::CIndicatorItem* item(int id) const { return block.getItem(id); }
    bool isOn(int id) const { return item(id)->isOn(); }
    bool isHidden(int id) const { return item(id)->isHidden(); }
    bool isDisabled(int id) const { return item(id)->isDisabled(); }
    // The text of a text item or the selected text of a stepper.
    std::string text(int id) const;
    int selected(int id) const;

    // A click on a switch or latching button: it toggles, then the page hears of it.
    void click(int id);
    // A stepper stepped to the index by the user.
    void step(int id, int index);
    // The device reports its state on its first channel.
    void poll(bool online, bool powered, uint32_t extraStatus = 0);

    TDevice device;
    FakeDipHost host;
    PlainBlock block;
    std::unique_ptr<ui::IDipSwitchAccess> access;
    ui::DIPSwitchPageEngine engine;
};

template <class TDevice>
std::string DipTestPage<TDevice>::text(int id) const
{
    if (auto* t = dynamic_cast<ui::CTextIndicatorBlock*>(item(id)))
        return t->getText();
    if (auto* s = dynamic_cast<ui::CUpDnIndicator*>(item(id)))
        return s->getSelectedText() ? s->getSelectedText() : "";
    return "";
}

template <class TDevice>
int DipTestPage<TDevice>::selected(int id) const
{
    auto* s = dynamic_cast<ui::CUpDnIndicator*>(item(id));
    return s ? s->getSelectedIndex() : -1;
}

template <class TDevice>
void DipTestPage<TDevice>::click(int id)
{
    auto* button = dynamic_cast<ui::CButtonIndicatorBlock*>(item(id));
    if (button && button->isLatching())
        button->setOn(!button->isOn());
    engine.onItemClicked(id);
}

template <class TDevice>
void DipTestPage<TDevice>::step(int id, int index)
{
    dynamic_cast<ui::CUpDnIndicator*>(item(id))->select(index, false);
    engine.onItemClicked(id);
}

template <class TDevice>
void DipTestPage<TDevice>::poll(bool online, bool powered, uint32_t extraStatus)
{
    ui::DipPollEntry entry;
    entry.online = online;
    entry.hasStatus = true;
    entry.status = (powered ? ui::DIPSwitchPageEngine::kPowerOn : 0u) | extraStatus;
    engine.onPollEntry(entry);
}

} // namespace diptest
