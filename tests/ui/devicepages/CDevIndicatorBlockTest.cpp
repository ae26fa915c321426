// The page's item block hands every click of an item to its page with the item's id.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "ui/devicepages/CDevIndicatorBlock.h"
#include "ui/devicepages/IUITab.h"
#include "ui/toolkit/CButtonIndicatorBlock.h"

namespace {

// Keeps each click as a pair of item and id in order of arrival, so a test can compare the whole
// sequence at once.
class RecordingPage : public IUITab {
public:
    bool create(const tagPROP_ADDR_BF&, IDevUI*) override { return true; }
    bool onItemClicked(ui::CIndicatorItem* item, int itemId) override
    {
        clicks.emplace_back(item, itemId);
        return true;
    }
    std::vector<std::pair<ui::CIndicatorItem*, int>> clicks;
};

TEST(DevIndicatorBlock, HandsEveryItemEventToItsPageWithTheItemsId)
{
    RecordingPage page;
    CDevIndicatorBlock block(&page);
    auto* back = new ui::CButtonIndicatorBlock(&block);
    auto* power = new ui::CButtonIndicatorBlock(&block);
    block.addItem(1, back);
    block.addItem(62, power);
    // The events come in the opposite order to the adding, and the ids 1 and 62 are far apart. A
    // block that passed on a position or a running count instead of the id would fail the
    // comparison.
    block.onItemEvent(power);
    block.onItemEvent(back);
    using Click = std::pair<ui::CIndicatorItem*, int>;
    EXPECT_EQ(page.clicks, (std::vector<Click>{{power, 62}, {back, 1}}));
}

} // namespace
