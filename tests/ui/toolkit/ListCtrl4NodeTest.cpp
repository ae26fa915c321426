// Dragging one row of a node list onto another under the owner's rules, auto-scroll near the
// edges, the keys that end a drag, the Delete key to the parent, work areas and the clipboard
// format names.
#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QScrollBar>
#include <QTest>

#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/platform/MessageQueue.h"
#include "ui/toolkit/CListCtrl4Node.h"

using ui::CListCtrl4Node;
using uitest::ListHost;

namespace {

// The owner's rules as functions, and what it was asked to do.
struct ScriptedDragControl : CListCtrl4Node::IDragAndDropCtrl {
    // Both rules allow everything by default, so a test sets only the rule it is about.
    std::function<bool(int)> dragRule = [](int) { return true; };
    std::function<bool(int, int)> dropRule = [](int, int) { return true; };
    // Source row first, then target, in the order the drops arrive.
    std::vector<std::pair<int, int>> drops;

    bool canDrag(int row) override { return dragRule(row); }
    bool canDrop(int source, int target) override { return dropRule(source, target); }
    void drop(int source, int target) override { drops.emplace_back(source, target); }
};

std::vector<std::vector<std::string>> addressedRows(int count)
{
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < count; ++row)
        rows.push_back({"Amp " + std::to_string(row), "1." + std::to_string(row)});
    return rows;
}

// Presses on the source row, moves sideways past the drag distance (the drag starts), then to
// the target point.
void dragFromTo(CListCtrl4Node& list, int source, QPoint target)
{
    // The button is still down on return, so the caller has to end the drag with a release or a
    // key. The first move is sideways to stay on the source row while passing the drag distance.
    const QPoint start = uitest::cellCentre(list, source, 0);
    uitest::pressAt(list, Qt::LeftButton, start);
    uitest::dragMoveTo(list, start + QPoint(QApplication::startDragDistance() + 2, 0));
    uitest::dragMoveTo(list, target);
}

} // namespace

TEST(ListCtrl4NodeTest, DropsFollowTheOwnersRules)
{
    struct Case {
        const char* name;
        bool withControl;
        std::function<bool(int)> dragRule;
        std::function<bool(int, int)> dropRule;
        int source;
        int target;  // -1: below the rows
        bool dragging;
        std::vector<std::pair<int, int>> drops;
    };
    const auto always = [](int) { return true; };
    const auto anywhere = [](int, int) { return true; };
    // The drag rule decides whether a drag starts at all, the drop rule only whether the release
    // drops. A refused row is therefore still expected as the target, with dragging true, and just
    // the list of drops stays empty.
    const std::vector<Case> cases{
        {"onto another row", true, always, anywhere, 0, 3, true, {{0, 3}}},
        {"upwards", true, always, anywhere, 4, 1, true, {{4, 1}}},
        {"onto itself when allowed", true, always, anywhere, 2, 2, true, {{2, 2}}},
        {"onto itself when refused", true, always, [](int s, int t) { return s != t; }, 2, 2, true, {}},
        {"onto a refused row", true, always, [](int, int t) { return t != 3; }, 0, 3, true, {}},
        {"below the rows", true, always, anywhere, 1, -1, true, {}},
        {"a row that may not move", true, [](int row) { return row != 1; }, anywhere, 1, 3, false, {}},
        {"without a controller", false, always, anywhere, 0, 3, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedDragControl control;
        control.dragRule = c.dragRule;
        control.dropRule = c.dropRule;
        // The control is declared before the host, so it is destroyed after the list that holds a
        // pointer to it. A null controller means that no drag starts.
        ListHost<CListCtrl4Node> host(c.withControl ? &control : nullptr);
        CListCtrl4Node& list = *host.list;
        uitest::fillList(list, {"Name", "Address"}, addressedRows(6));

        // Rows are 17 pixels high, so six of them end at 102 and y = 122 lies 20 pixels below the
        // last one. The expected target is then -1.
        const QPoint target = c.target >= 0 ? uitest::cellCentre(list, c.target, 1) : QPoint(40, 17 * 6 + 20);
        dragFromTo(list, c.source, target);
        EXPECT_EQ(list.isDragging(), c.dragging);
        if (c.dragging) {
            EXPECT_EQ(list.dragSource(), c.source);
            EXPECT_EQ(list.dragTarget(), c.target);
            EXPECT_EQ(list.getHotItem(), c.target) << "the target row shows under the mouse";
        }
        uitest::releaseAt(list, Qt::LeftButton, target);
        EXPECT_FALSE(list.isDragging());
        // However the drag went, the release must clear the row highlight and the tracking style,
        // or the list would go on marking rows under the mouse.
        EXPECT_EQ(list.getHotItem(), -1);
        EXPECT_EQ(list.getExtendedStyle() & ui::LVS_EX_TRACKSELECT, 0u);
        EXPECT_EQ(control.drops, c.drops);
    }
}

TEST(ListCtrl4NodeTest, EscapeAndCtrlEndADragWithoutDropAndRightClicksWait)
{
    for (const Qt::Key key : {Qt::Key_Escape, Qt::Key_Control}) {
        ScriptedDragControl control;
        ListHost<CListCtrl4Node> host(&control);
        CListCtrl4Node& list = *host.list;
        uitest::fillList(list, {"Name", "Address"}, addressedRows(6));
        dragFromTo(list, 0, uitest::cellCentre(list, 3, 0));
        ASSERT_TRUE(list.isDragging());

        uitest::clickAt(list, Qt::RightButton, uitest::cellCentre(list, 5, 0));
        EXPECT_TRUE(list.isDragging()) << "a right click during a drag does nothing";
        // Neither a row nor the usual -1 for none, so a call that leaves the value alone cannot
        // pass. The mark has to stay on row 0, where the drag was pressed, and not follow the
        // right click to row 5.
        int mark = -2;
        list.getSelectionMark(mark);
        EXPECT_EQ(mark, 0);

        // The drag ends when the key is let go. The left button is still down then, so its later
        // release must not count as a drop.
        QTest::keyRelease(&list, key);
        EXPECT_FALSE(list.isDragging());
        uitest::releaseAt(list, Qt::LeftButton, uitest::cellCentre(list, 3, 0));
        EXPECT_TRUE(control.drops.empty());
    }
}

TEST(ListCtrl4NodeTest, DragNearTheBottomScrollsUntilTheEnd)
{
    ScriptedDragControl control;
    ListHost<CListCtrl4Node> host(&control);
    CListCtrl4Node& list = *host.list;
    uitest::fillList(list, {"Name", "Address"}, addressedRows(16));
    const int visibleRows = list.viewport()->height() / 17;
    // The list has to be longer than the view, or there would be nothing to scroll.
    ASSERT_LT(visibleRows, 16);

    // Into the bottom zone: the timer runs; each tick scrolls one row and retargets.
    const QPoint bottom(40, list.viewport()->height() - 6);
    dragFromTo(list, 0, bottom);
    ASSERT_TRUE(list.isDragging());
    const int targetBefore = list.dragTarget();
    for (int tick = 1; tick <= 3; ++tick) {
        // Ticks are sent by hand instead of waiting for the timer. The mouse does not move, so
        // each scrolled row brings the next one under it and the target grows by one along with
        // the top index.
        ui::sendMessage(list.handle(), ui::WM_TIMER, ui::IDT_AUTOSCROLL);
        EXPECT_EQ(list.getTopIndex(), tick);
        EXPECT_EQ(list.dragTarget(), targetBefore + tick);
    }
    // Until it cannot scroll further, then it stops by itself.
    for (int tick = 0; tick < 20; ++tick)
        ui::sendMessage(list.handle(), ui::WM_TIMER, ui::IDT_AUTOSCROLL);
    // Twenty further ticks are more than a list of 16 rows can use, so the position must rest at
    // its maximum. The point near the bottom edge is then over row 15, the last one, and the drop
    // goes there.
    QScrollBar& scroll = *list.verticalScrollBar();
    EXPECT_EQ(scroll.value(), scroll.maximum());
    uitest::releaseAt(list, Qt::LeftButton, bottom);
    ASSERT_EQ(control.drops.size(), 1u);
    EXPECT_EQ(control.drops[0], std::make_pair(0, 15));

    // Near the top it scrolls back; in the middle it does not move.
    dragFromTo(list, 15, QPoint(40, list.viewport()->height() / 2));
    const int position = scroll.value();
    ui::sendMessage(list.handle(), ui::WM_TIMER, ui::IDT_AUTOSCROLL);
    EXPECT_EQ(scroll.value(), position);
    // Taking away the viewport's offset turns a point 20 pixels below the list's own top edge into
    // viewport coordinates. The scroll bar counts in rows, so one tick moves it by 1.
    uitest::dragMoveTo(list, QPoint(40, 16 - list.viewport()->y() + 4));
    ui::sendMessage(list.handle(), ui::WM_TIMER, ui::IDT_AUTOSCROLL);
    EXPECT_EQ(scroll.value(), position - 1);
    // Ends the drag that is still running, without a drop, before the host goes away.
    QTest::keyRelease(&list, Qt::Key_Escape);
}

TEST(ListCtrl4NodeTest, DeleteKeyGoesToTheParentAtOnce)
{
    // No controller is attached, so the message to the parent does not depend on dragging being
    // set up.
    ListHost<CListCtrl4Node> host(nullptr);
    CListCtrl4Node& list = *host.list;
    uitest::fillList(list, {"Name"}, addressedRows(2));
    QTest::keyClick(&list, Qt::Key_Delete);
    // Sent, not posted: it is there before anything is pumped.
    EXPECT_EQ(host.window.received, (std::vector<uitest::ReceivedMessage>{{ui::WM_APP_LIST_DELETE_KEY, 0, 0}}));
}

TEST(ListCtrl4NodeTest, WorkAreasSpanTheRowsAndFormatsAreRegisteredOnce)
{
    CListCtrl4Node list(nullptr);
    list.updateWorkAreas();
    EXPECT_TRUE(list.workAreas().empty()) << "an empty list has none";
    uitest::fillList(list, {"Name", "Address"}, addressedRows(3));
    list.updateWorkAreas();
    ui::Rect first;
    ui::Rect last;
    list.getSubItemRect(0, 0, ui::LVIR_BOUNDS, first);
    list.getSubItemRect(2, 0, ui::LVIR_BOUNDS, last);
    // From the left edge of the first row to the right edge of the last. The height of 51 in the
    // expected areas is three rows of 17.
    const int width = last.right - first.left;
    EXPECT_EQ(list.workAreas(), (std::vector<ui::Rect>{{0, 0, width, 51}, {0, 0, width, 51}}));

    CListCtrl4Node other(nullptr);
    EXPECT_NE(list.copyFormat(), list.cutFormat());
    // Another list must get the same two ids, or it could not recognise what the first one put on
    // the clipboard. Copy and cut differ so that the two can be told apart.
    EXPECT_EQ(other.copyFormat(), list.copyFormat());
    EXPECT_EQ(other.cutFormat(), list.cutFormat());
}
