// Pictures of the meter views as the user sees them, probed at points away from text: the colour
// key never reaches the screen, the meter bar shows its clip rows at full scale and the strip's
// background above a lower level. With VOLMARA_SCREENSHOTS set to a folder, the pictures are
// saved there (docs/screenshots/meter-view.png and group-overview.png).
#include "tests/ui/views/support/MeterFixtures.h"

#include <QApplication>

#include "VorUzu/ChannelStatusWords.h"
#include "platform/Clock.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/views/support/Screenshots.h"
#include "ui/toolkit/CBitmapPool.h"
#include "ui/toolkit/CChIndicatorBlock.h"
#include "ui/toolkit/CGroupIndicatorBlock.h"
#include "ui/views/CAmpChView.h"
#include "ui/views/CAmpGroupView.h"
#include "ui/views/CGroupView.h"

namespace metertest {
namespace {

using ui::CChIndicatorBlock;
using I = CChannelIndicatorWord;
using W = CChannelStatusWord;

class MeterPictureTest : public MeterTree {
protected:
    // The meters stand still between poll data and paint.
    platform::TestClock clock{5000};
    platform::ScopedClock clockInUse{clock};
};

TEST_F(MeterPictureTest, ChannelStripsNeverShowTheColourKeyAndClipAtFullScale)
{
    doc.getFacade().setProperty(makePA(channel(amps[0], 2), I_MUTE_IND), 1);
    doc.getFacade().setProperty(makePA(channel(amps[0], 3), I_SOLO_IND), 1);
    doc.getFacade().setProperty(makePA(channel(amps[1], 1), I_MUTE_IND), 1);
    ui::CAmpChView view(&doc);
    view.resize(16 * 76 + 20, 520);
    view.show();
    view.onInitialUpdate();
    ASSERT_TRUE(view.selectGroup(allGroup()));

    // Every channel a level of its own; channel 1 at full scale, channel 2 at half.
    std::vector<std::unique_ptr<ChannelRecord>> records;
    std::vector<IMeterDataService::CMDValue*> values;
    int n = 0;
    for (const PA& amp : amps)
        for (int c = 1; c <= 8; ++c, ++n) {
            uint32_t flags = 0, status = 0;
            if (n == 4) {
                flags = I::FAULT | I::WARNING | I::DIP_WARNING;
                status = W::TEMP_FAULT | W::SHORT_CIRCUIT | W::HIGH_Z;
            }
            if (n == 6) { flags = I::WARNING; status = W::HIGH_Z; }
            const int level = n == 0 ? 31 : n == 1 ? 16 : (n * 7) % 31;
            records.push_back(std::make_unique<ChannelRecord>(channel(amp, c), indicatorWord(level, flags), status));
            values.push_back(&records.back()->value);
        }
    std::vector<IMeterDataService::CMDSummary*> none;
    IMeterDataService::CSetHandle set{0, &values, &none};
    view.onPollData(&set);
    {
        const auto guard = view.lock();
        view.findStrip(channel(amps[0], 5))->setExpanded(true, false);
    }
    view.updateScrollSizes();
    const QImage picture = view.grab().toImage();
    viewtest::saveScreenshot(picture, "meter-view.png");
    EXPECT_FALSE(holdsColour(picture, ui::kColourKey));

    // The bar's rows: at full scale the top rows show the bar picture; at half the strip's
    // background shows there.
    ui::Rect barRect;
    const QImage bar = ui::getBitmapPool()->getBitmap(3539, &barRect);
    const QImage background = ui::getBitmapPool()->getBitmap(3509, nullptr);
    ASSERT_FALSE(bar.isNull());
    ASSERT_FALSE(background.isNull());
    const auto guard = view.lock();
    const QPoint full = view.findStrip(channel(amps[0], 1))->getOrigin();
    const QPoint half = view.findStrip(channel(amps[0], 2))->getOrigin();
    const int column = bar.width() / 2;
    for (int row : {1, 2, 3}) {
        SCOPED_TRACE(row);
        EXPECT_EQ(pixelAt(picture, full.x() + barRect.left + column, full.y() + barRect.top + row),
                  pixelAt(bar, column, row));
        EXPECT_EQ(pixelAt(picture, half.x() + barRect.left + column, half.y() + barRect.top + row),
                  pixelAt(background, barRect.left + column, barRect.top + row));
    }
    // The bottom row of a half-full bar is the bar picture's.
    const int bottom = barRect.height() - 2;
    EXPECT_EQ(pixelAt(picture, half.x() + barRect.left + column, half.y() + barRect.top + bottom),
              pixelAt(bar, column, bottom));
    view.destroyWindow();
}

TEST_F(MeterPictureTest, GroupOverviewShowsTheGroupsAboveTheSelectedGroupsChannels)
{
    const PA second = addBridge(2);
    addAmp(second);
    userGroup("Delays", {channel(amps[0], 7), channel(amps[0], 8), channel(amps[1], 7)});
    ui::CGroupView overview(&doc);
    overview.resize(1280, 900);
    overview.show();
    overview.onInitialUpdate();
    uitest::pumpPosted();
    ASSERT_NE(overview.getGroupPane(), nullptr);
    ASSERT_GE(overview.getChannelPanes().size(), 1u);
    EXPECT_EQ(overview.getSelectedGroup(), allGroup());
    EXPECT_EQ(overview.getGroupPane()->getSelectedGroup(), allGroup());
    for (ui::CAmpChView* pane : overview.getChannelPanes())
        EXPECT_EQ(pane->getSelectedGroup(), allGroup());
    // The first row shows the first members; the rows share the group's 24 channels.
    size_t shown = 0;
    for (ui::CAmpChView* pane : overview.getChannelPanes()) {
        const auto guard = pane->lock();
        shown += pane->blocks().size();
    }
    EXPECT_EQ(shown, 24u);

    IMeterDataService::CMDSummary summaries[] = {groupSummary(allGroup(), 2, 1, 3, 12, 27),
                                                 groupSummary(subnetGroup(bridge), 0, 0, 0, 0, 31)};
    std::vector<IMeterDataService::CMDSummary*> list{&summaries[0], &summaries[1]};
    std::vector<IMeterDataService::CMDValue*> none;
    IMeterDataService::CSetHandle set{0, &none, &list};
    overview.getGroupPane()->onPollData(&set);
    const QImage picture = overview.grab().toImage();
    viewtest::saveScreenshot(picture, "group-overview.png");
    EXPECT_FALSE(holdsColour(picture, ui::kColourKey));

    // Choosing another group in the document: every pane follows; a device chosen shows its
    // subnet's group.
    const PA delays = overview.getGroupPane()->getOrder().back();
    doc.setSelection(delays, false);
    overview.onViewChange(nullptr, IView::E_SELECTION_CHANGED, delays);
    EXPECT_EQ(overview.getSelectedGroup(), delays);
    for (ui::CAmpChView* pane : overview.getChannelPanes())
        EXPECT_EQ(pane->getSelectedGroup(), delays);
    doc.setSelection(amps[1], false);
    overview.onViewChange(nullptr, IView::E_SELECTION_CHANGED, amps[1]);
    EXPECT_EQ(overview.getSelectedGroup(), subnetGroup(bridge));

    // The profile keeps the group shown last for the next overview.
    overview.selectGroup(delays);
    overview.destroyWindow();
    doc.setSelection(PA_ROOT, false);
    ui::CGroupView next(&doc);
    EXPECT_EQ(next.getGroupToShow(), delays);
    next.destroyWindow();
}

} // namespace
} // namespace metertest
