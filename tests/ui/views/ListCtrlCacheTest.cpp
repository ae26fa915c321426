/*
 * Checks a list cache that keeps two things apart: rows filed by address, and the order of
 * addresses that are shown. Asking for a row can file it but gives it no place; a place comes from
 * a separate push_back. Removal, erasing by index and clearing have to keep both sides in step, so
 * the tests look at the row and the order after each. The last test covers the cells of a single
 * row.
 */
#include "ui/views/CListCtrlCache.h"

#include <gtest/gtest.h>

namespace {

using PA = tagPROP_ADDR_BF;

// A derived cache that shows what the base leaves to it: where a new row goes.
class ShownCache : public CListCtrlCache {
public:
    CListCtrlRow* show(const PA& address)
    {
        CListCtrlRow* row = getRow(address, true, nullptr);
        push_back(address);
        return row;
    }
};

TEST(ListCtrlCacheTest, RowsAreFiledOnceAndShownOnlyWhenTheDerivedCacheSaysSo)
{
    ShownCache cache;
    const PA a(0x04020000), b(0x04040000);
    bool created = true;
    EXPECT_EQ(cache.getRow(a, false, &created), nullptr);
    EXPECT_FALSE(created);

    CListCtrlRow* row = cache.getRow(a, true, &created);
    ASSERT_NE(row, nullptr);
    EXPECT_TRUE(created);
    EXPECT_EQ(row->m_key, a);
    EXPECT_TRUE(row->m_bInConfig);
    EXPECT_FALSE(row->m_bPresent);
    EXPECT_EQ(cache.getRow(a, true, &created), row);
    EXPECT_FALSE(created) << "made once";
    CListCtrlRow* other = cache.getRow(b, true, nullptr);
    EXPECT_EQ(cache.getRow(b, false, nullptr), other) << "created may be null";

    EXPECT_EQ(cache.findRow(a), -1) << "filed, not shown";
    cache.push_back(b);
    cache.push_back(a);
    EXPECT_EQ(cache.findRow(a), 1);
}

TEST(ListCtrlCacheTest, RemovingTakesTheRowAndOnlyTheFirstPlaceOfItsAddress)
{
    ShownCache cache;
    const PA a(0x04020000), b(0x04040000), hidden(0x04060000);
    cache.show(a);
    cache.show(b);
    // The order is now a, b, a while a has a single row, so removing a below takes the row and
    // place 0 and leaves b, a.
    cache.push_back(a);
    cache.getRow(hidden, true, nullptr);

    cache.removeRow(hidden);
    EXPECT_EQ(cache.getRow(hidden, false, nullptr), nullptr);
    EXPECT_EQ(cache.size(), 3) << "a row that was not shown leaves the order alone";

    cache.removeRow(a);
    ASSERT_EQ(cache.size(), 2);
    EXPECT_EQ(cache[0], b);
    EXPECT_EQ(cache[1], a) << "only the first place goes";
    EXPECT_EQ(cache.getRow(a, false, nullptr), nullptr);

    // Erasing by index drops the row filed for that address too, here b's.
    cache.eraseAt(0);
    EXPECT_EQ(cache.size(), 1);
    EXPECT_EQ(cache.getRow(b, false, nullptr), nullptr);
    cache.eraseAt(5);  // past the end: nothing
    EXPECT_EQ(cache.size(), 1);
}

TEST(ListCtrlCacheTest, ClearingEmptiesOrderAndRows)
{
    ShownCache cache;
    cache.clearRows();
    EXPECT_EQ(cache.size(), 0);
    cache.show(PA(0x04020000));
    // Filed without a place, so clearing has to reach rows that the order does not name.
    cache.getRow(PA(0x04040000), true, nullptr);
    cache.clearRows();
    EXPECT_EQ(cache.size(), 0);
    EXPECT_EQ(cache.filedRowCount(), 0u);
}

TEST(ListCtrlCacheTest, CellsReportWhetherTheyChanged)
{
    CListCtrlRow row(PA(0x04020000));
    EXPECT_TRUE(row.setCell(3, "Amp", -1));
    EXPECT_EQ(row.m_cells.size(), 4) << "the row grows to the cell";
    EXPECT_FALSE(row.setCell(3, "Amp", -1));
    // A change of the number alone counts as a change, as does one of the text alone below.
    EXPECT_TRUE(row.setCell(3, "Amp", 5));
    EXPECT_TRUE(row.setCell(3, "Amp 2", 5));
}

} // namespace
