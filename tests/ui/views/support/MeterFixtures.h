#pragma once
// What the meter view tests share: the generated LightBlue in the program's pool, a document
// over a real configuration tree (bridges with 8-channel amplifiers and the facade's automatic
// groups), poll records as the meter-data service hands them out, and clicks on strip items.
//
// Include it before any Qt header: the model's tree has members named as Qt's keyword macros.
#include <memory>
#include <vector>

#include "VorUzu/model/IMeterDataService.h"
#include "document/TarnixDoc.h"
#include "tests/document/support/ScriptedShell.h"
#include "tests/document/support/TreeNetwork.h"
#include "tests/platform/support/TempFolder.h"

#include <QImage>
#include <QWidget>

#include <gtest/gtest.h>
#include "tests/ui/support/BuildFolders.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/platform/Colorref.h"
#include "ui/toolkit/IStripHost.h"
#include <QApplication>
#include <QTest>
#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorBlock.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace ui {
class CIndicatorBlock;
}

namespace metertest {

using PA = tagPROP_ADDR_BF;

// Loads LightBlue into the program's pool once; false when it was refused.
bool loadLightBlue();

// A document over a configuration tree: one bridge with two 8-channel amplifiers to begin with,
// and a profile of its own.
class MeterTree : public ::testing::Test {
protected:
    void SetUp() override;

    PA addBridge(int subnet);
    PA addAmp(const PA& bridge);
    PA channel(const PA& device, int n) const { return withChannel(device, static_cast<uint32_t>(n)); }
    PA allGroup();
    PA subnetGroup(const PA& bridge);
    // A user group holding the channels.
    PA userGroup(const char* label, const std::vector<PA>& channels);
    // Online (or offline) as the main frame would switch the document.
    void setOnline(bool online);
    // The connection state of the bridge and of every amplifier in amps, as the driver reports
    // it (2 online, 1 bound and offline, 0 never bound).
    void setConnections(int state);
    // Lets the posted messages run (strips post their model changes).
    static void pump();

    // The profile the views read and write lives in a folder of the test's own.
    test_support::TempFolder settings;
    test_support::ScopedEnv settingsInUse{"XDG_CONFIG_HOME", settings.path().c_str()};
    doctest::TreeNetwork network;
    doctest::ScriptedShell shell;
    CTarnixDoc doc{network};
    uitest::ScriptedUiServices ui;
    ui::ScopedUiServices uiInUse{ui};
    PA bridge;
    std::vector<PA> amps;
};

// One meter pane of a kind over the tree, shown at a size; its strips found by address and fed
// poll cycles.
template <typename Pane>
class MeterPaneTest : public MeterTree {
protected:
    void showPane(int width, int height)
    {
        view = std::make_unique<Pane>(&doc);
        view->resize(width, height);
        view->show();
        view->onInitialUpdate();
    }
    void TearDown() override
    {
        if (view)
            view->destroyWindow();
    }
    auto& strip(const PA& address)
    {
        auto* found = view->findStrip(address);
        EXPECT_NE(found, nullptr);
        return *found;
    }
    // One poll cycle of channel values and group summaries.
    void pollCycle(std::vector<IMeterDataService::CMDValue*> values,
                   std::vector<IMeterDataService::CMDSummary*> summaries)
    {
        IMeterDataService::CSetHandle set{0, &values, &summaries};
        view->onPollData(&set);
    }

    std::unique_ptr<Pane> view;
};

// A channel's poll record of one cycle: the indicator word (flags and level), the detailed
// status word, and which of the two came new.
struct ChannelRecord {
    explicit ChannelRecord(PA address, uint32_t indicator, uint32_t status = 0, bool fresh = true);
    IMeterDataService::CMDValue value;
    uint32_t fastChanged;
    uint32_t indicatorChanged;
};
// The indicator word of a level with flags.
constexpr uint32_t indicatorWord(int level, uint32_t flags = 0) { return flags | (static_cast<uint32_t>(level) << 5); }

// A group's poll summary: fault, warning, match-fault, match-warning counts and the level.
IMeterDataService::CMDSummary groupSummary(PA group, uint32_t faults, uint32_t warnings, uint32_t matchFaults,
                                           uint32_t matchWarnings, int level);

// The point of a window at the middle of an item of a block drawn at the block's origin, the
// window scrolled to (scroll).
QPoint itemCentre(const ui::CIndicatorBlock& block, int itemId, QPoint scroll = {});
void click(QWidget& window, QPoint point);

ui::COLORREF pixelAt(const QImage& image, int x, int y);
bool holdsColour(const QImage& image, ui::COLORREF colour);

inline bool loadLightBlue()
{
    static const bool loaded = [] {
        ui::getBitmapPool()->setSkinsFolder(uitest::kSkinsFolder);
        return ui::getBitmapPool()->loadSkin("LightBlue");
    }();
    return loaded;
}

inline void MeterTree::SetUp()
{
    ASSERT_TRUE(loadLightBlue());
    doc.setShell(&shell);
    bridge = addBridge(1);
    amps = {addAmp(bridge), addAmp(bridge)};
}

inline PA MeterTree::addBridge(int subnet)
{
    PA address;
    EXPECT_TRUE(doc.getFacade().addBridge(address, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    return address;
}

inline PA MeterTree::addAmp(const PA& bridgeAddress)
{
    PA device;
    EXPECT_TRUE(doc.getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridgeAddress));
    return device;
}

inline PA MeterTree::allGroup()
{
    CSTLVector<PA> groups;
    doc.getFacade().getGroups(groups);
    for (int32_t i = 0; i < groups.size(); ++i)
        if (doc.getFacade().isAllGroup(groups[i]))
            return groups[i];
    return PA_ROOT;
}

inline PA MeterTree::subnetGroup(const PA& bridgeAddress)
{
    PA group;
    EXPECT_TRUE(doc.getFacade().getSubnetGroup(group, bridgeAddress));
    return group.nodeAddr();
}

inline PA MeterTree::userGroup(const char* label, const std::vector<PA>& channels)
{
    PA group;
    EXPECT_TRUE(doc.getFacade().addGroup(CSTLString(label), group));
    for (const PA& member : channels)
        EXPECT_TRUE(doc.getFacade().setGroupMember(group, member, true));
    return group;
}

inline void MeterTree::setOnline(bool online)
{
    ASSERT_TRUE(doc.changeMode(CAppState::CMode(online ? CAppState::CMode::ONLINE : CAppState::CMode::OFFLINE), false));
}

inline void MeterTree::setConnections(int state)
{
    network.setConnectionState(bridge, state);
    for (const PA& amp : amps)
        network.setConnectionState(amp, state);
}

inline void MeterTree::pump() { uitest::pumpPosted(); }

inline ChannelRecord::ChannelRecord(PA address, uint32_t indicator, uint32_t status, bool fresh)
    : fastChanged(fresh ? 1 : 0), indicatorChanged(fresh ? 1 : 0)
{
    value.address = address;
    value.present = true;
    value.fastChanged = &fastChanged;
    value.indicatorChanged = &indicatorChanged;
    value.fastMeterWord = indicator;
    value.indicatorWord = status;
}

inline IMeterDataService::CMDSummary groupSummary(PA group, uint32_t faults, uint32_t warnings, uint32_t matchFaults,
                                           uint32_t matchWarnings, int level)
{
    IMeterDataService::CMDSummary summary;
    summary.groupAddress = group;
    summary.updated = true;
    summary.hasSource = true;
    summary.counts[0] = faults;
    summary.counts[1] = warnings;
    summary.counts[2] = matchFaults;
    summary.counts[3] = matchWarnings;
    summary.levels = static_cast<uint32_t>(level);
    return summary;
}

inline QPoint itemCentre(const ui::CIndicatorBlock& block, int itemId, QPoint scroll)
{
    const ui::CIndicatorItem* item = block.getItem(itemId);
    EXPECT_NE(item, nullptr) << "item " << itemId;
    if (!item)
        return {};
    const ui::Rect& rect = item->getRect();
    return block.getOrigin() + QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2) - scroll;
}

inline void click(QWidget& window, QPoint point)
{
    QTest::mouseClick(&window, Qt::LeftButton, {}, point);
    uitest::pumpPosted();
}

inline ui::COLORREF pixelAt(const QImage& image, int x, int y) { return ui::toColorref(image.pixelColor(x, y)); }

inline bool holdsColour(const QImage& image, ui::COLORREF colour)
{
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    const QRgb wanted = ui::toQColor(colour).rgb();
    for (int y = 0; y < rgb.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
        for (int x = 0; x < rgb.width(); ++x)
            if ((line[x] & 0xFFFFFF) == (wanted & 0xFFFFFF))
                return true;
    }
    return false;
}

} // namespace metertest
