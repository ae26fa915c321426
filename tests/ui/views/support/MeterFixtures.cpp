/*
 * Builds a small configuration through the document's facade for meter tests, then supplies the
 * poll records, clicks and pixel checks used on the panes. SetUp loads the skin, attaches the
 * shell and adds the bridge before the amplifiers, which are added under its address. A facade
 * call that returns false is recorded through EXPECT_TRUE without stopping, so the helper still
 * returns an address and the test runs on.
 */
#include "tests/ui/views/support/MeterFixtures.h"

#include <QApplication>
#include <QTest>

#include "core/STLString.h"
#include "core/STLVector.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CIndicatorBlock.h"
#include "ui/toolkit/CIndicatorItem.h"

namespace metertest {

bool loadLightBlue()
{
    // The static keeps the first result for the whole process, so a refused load is not tried
    // again by later tests.
    static const bool loaded = [] {
        ui::getBitmapPool()->setSkinsFolder(VOLMARA_SKINS_DIR);
        return ui::getBitmapPool()->loadSkin("LightBlue");
    }();
    return loaded;
}

void MeterTree::SetUp()
{
    // A failure here ends SetUp at once, and the test body is then skipped.
    ASSERT_TRUE(loadLightBlue());
    doc.setShell(&shell);
    bridge = addBridge(1);
    // Braced elements are evaluated left to right, so amps[0] is the amplifier added first.
    amps = {addAmp(bridge), addAmp(bridge)};
}

PA MeterTree::addBridge(int subnet)
{
    PA address;
    EXPECT_TRUE(doc.getFacade().addBridge(address, doctest::TreeNetwork::BRIDGE_TYPE, subnet));
    return address;
}

PA MeterTree::addAmp(const PA& bridgeAddress)
{
    PA device;
    EXPECT_TRUE(doc.getFacade().addDevice(device, doctest::TreeNetwork::AMP_TYPE, bridgeAddress));
    return device;
}

PA MeterTree::allGroup()
{
    CSTLVector<PA> groups;
    doc.getFacade().getGroups(groups);
    for (int32_t i = 0; i < groups.size(); ++i)
        if (doc.getFacade().isAllGroup(groups[i]))
            return groups[i];
    return PA_ROOT;
}

PA MeterTree::subnetGroup(const PA& bridgeAddress)
{
    PA group;
    EXPECT_TRUE(doc.getFacade().getSubnetGroup(group, bridgeAddress));
    return group.nodeAddr();
}

PA MeterTree::userGroup(const char* label, const std::vector<PA>& channels)
{
    PA group;
    // addGroup fills in the address that the member calls below need.
    EXPECT_TRUE(doc.getFacade().addGroup(CSTLString(label), group));
    for (const PA& member : channels)
        EXPECT_TRUE(doc.getFacade().setGroupMember(group, member, true));
    return group;
}

void MeterTree::setOnline(bool online)
{
    ASSERT_TRUE(doc.changeMode(CAppState::CMode(online ? CAppState::CMode::ONLINE : CAppState::CMode::OFFLINE), false));
}

void MeterTree::pump() { uitest::pumpPosted(); }

// value points at this record's own two flags, so a copied record would still point into the
// original. Keep the record in place while value is in use.
ChannelRecord::ChannelRecord(PA address, uint32_t indicator, uint32_t status, bool fresh)
    : fastChanged(fresh ? 1 : 0), indicatorChanged(fresh ? 1 : 0)
{
    value.address = address;
    value.present = true;
    value.fastChanged = &fastChanged;
    value.indicatorChanged = &indicatorChanged;
    // The argument names cross over here: indicator goes to fastMeterWord, and status goes to
    // indicatorWord.
    value.fastMeterWord = indicator;
    value.indicatorWord = status;
}

IMeterDataService::CMDSummary groupSummary(PA group, uint32_t faults, uint32_t warnings, uint32_t matchFaults,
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
    // The level is stored unshifted, unlike in indicatorWord(): level 3 is 3 here but 96 there.
    summary.levels = static_cast<uint32_t>(level);
    return summary;
}

QPoint itemCentre(const ui::CIndicatorBlock& block, int itemId, QPoint scroll)
{
    const ui::CIndicatorItem* item = block.getItem(itemId);
    EXPECT_NE(item, nullptr) << "item " << itemId;
    // EXPECT_NE does not return, so this guard prevents a null dereference.
    if (!item)
        return {};
    const ui::Rect& rect = item->getRect();
    // With origin (10, 20), a rectangle from (0, 0) to (30, 11) and scroll (0, 5), the result is
    // (25, 20).
    return block.getOrigin() + QPoint((rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2) - scroll;
}

void click(QWidget& window, QPoint point)
{
    QTest::mouseClick(&window, Qt::LeftButton, {}, point);
    uitest::pumpPosted();
}

ui::COLORREF pixelAt(const QImage& image, int x, int y) { return ui::toColorref(image.pixelColor(x, y)); }

bool holdsColour(const QImage& image, ui::COLORREF colour)
{
    // RGB32 makes each pixel one QRgb, which the scan line cast below relies on. The mask then
    // leaves the top byte out of the comparison.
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
