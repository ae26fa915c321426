// The fixed splitter: cells keep the sizes they were given (the last row and column take the
// rest), a fixed splitter keeps its panes when a bar is dragged, a movable one moves a column in
// every row at once.
#include <gtest/gtest.h>

#include <QApplication>
#include <QSplitter>
#include <QSplitterHandle>
#include <QTest>

#include "ui/toolkit/CFixedSplitter.h"

namespace ui {
namespace {

// Builds a splitter of three rows and two columns with bars 2 pixels wide in a 600 by 400 parent,
// then checks its sizes after layout, after a resize and after a simulated drag. The constructor
// shows the parent and runs the event loop, because the sizes are settled only once the layout has
// run; a drag or resize is followed by the same step. The cells ask for 100 and 500 pixels, which
// with the bar is 2 more than the parent has, so the last column ends at 498.
struct Grid {
    explicit Grid(bool movable)
    {
        parent.resize(600, 400);
        splitter = new CFixedSplitter(movable, 2);
        EXPECT_TRUE(splitter->createStatic(&parent, 3, 2));
        for (int row = 0; row < 3; ++row) {
            EXPECT_TRUE(splitter->createView(row, 0, new QWidget, {100, 80}));
            EXPECT_TRUE(splitter->createView(row, 1, new QWidget, {500, 80}));
        }
        parent.show();
        QApplication::processEvents();
    }
    // Drags the first column bar of the row by dx pixels.
    void dragColumnBar(int row, int dx)
    {
        // The parent of a pane is the QSplitter of its row, so each row has column bars of its own
        // and the drag touches just one of them.
        auto* line = qobject_cast<QSplitter*>(splitter->getPane(row, 0)->parentWidget());
        // A failure here leaves only this helper; the calling test goes on with its own checks.
        ASSERT_NE(line, nullptr);
        // QSplitter keeps handle 0 hidden; handle 1 lies between the first and the second pane.
        QSplitterHandle* bar = line->handle(1);
        const QPoint middle = bar->rect().center();
        QTest::mousePress(bar, Qt::LeftButton, {}, middle);
        QTest::mouseMove(bar, middle + QPoint(dx, 0));
        QTest::mouseRelease(bar, Qt::LeftButton, {}, middle + QPoint(dx, 0));
        QApplication::processEvents();
    }
    QWidget parent;
    CFixedSplitter* splitter;
};

TEST(FixedSplitter, CellsKeepTheirSizesAndTheLastTakesTheRest)
{
    Grid grid(false);
    EXPECT_EQ(grid.splitter->barWidth(), 2);
    EXPECT_EQ(grid.splitter->columnWidths(), (std::vector<int>{100, 600 - 100 - 2}));
    // Three rows have two bars between them: 400 - 160 - 4 leaves 236 for the last row.
    EXPECT_EQ(grid.splitter->rowHeights(), (std::vector<int>{80, 80, 400 - 160 - 4}));
    grid.parent.resize(700, 500);
    QApplication::processEvents();
    // The 100 extra pixels each way all go to the last cells: the column grows from 498 to 598,
    // the row from 236 to 336.
    EXPECT_EQ(grid.splitter->columnWidths(), (std::vector<int>{100, 700 - 100 - 2}));
    EXPECT_EQ(grid.splitter->rowHeights(), (std::vector<int>{80, 80, 500 - 160 - 4}));
}

TEST(FixedSplitter, RefusesCellsThatDoNotExistOrAreTaken)
{
    QWidget parent;
    CFixedSplitter splitter(false, 2);
    EXPECT_FALSE(splitter.createStatic(&parent, 0, 2));
    ASSERT_TRUE(splitter.createStatic(&parent, 2, 1));
    EXPECT_FALSE(splitter.createStatic(&parent, 2, 1));
    QWidget* first = new QWidget;
    EXPECT_TRUE(splitter.createView(1, 0, first, {10, 10}));
    // May live on the stack because each call that offers it has to be refused, so the splitter
    // never takes it over.
    QWidget second;
    EXPECT_FALSE(splitter.createView(1, 0, &second, {10, 10}));
    // With 2 rows and 1 column, row 2 and column 1 are the first indices out of range.
    EXPECT_FALSE(splitter.createView(2, 0, &second, {10, 10}));
    EXPECT_FALSE(splitter.createView(0, 1, &second, {10, 10}));
    EXPECT_EQ(splitter.getPane(1, 0), first);
    // A cell that exists but is empty answers null, just like a row that does not exist.
    EXPECT_EQ(splitter.getPane(0, 0), nullptr);
    EXPECT_EQ(splitter.getPane(5, 0), nullptr);
}

TEST(FixedSplitter, FixedBarsIgnoreDragsAndKeepTheCursor)
{
    Grid grid(false);
    auto* line = qobject_cast<QSplitter*>(grid.splitter->getPane(1, 0)->parentWidget());
    ASSERT_NE(line, nullptr);
    // Qt sets this attribute on a widget with a cursor of its own; a fixed bar must not show the
    // resize cursor.
    EXPECT_FALSE(line->handle(1)->testAttribute(Qt::WA_SetCursor));
    grid.dragColumnBar(1, 60);
    EXPECT_EQ(grid.splitter->columnWidths(), (std::vector<int>{100, 498}));
}

TEST(FixedSplitter, MovableBarMovesTheColumnInEveryRow)
{
    Grid grid(true);
    grid.dragColumnBar(1, 60);
    const int moved = grid.splitter->getPane(1, 0)->width();
    // 100 plus the drag of 60, with one pixel of tolerance for where the bar is gripped.
    EXPECT_NEAR(moved, 160, 1);
    for (int row = 0; row < 3; ++row)
        EXPECT_EQ(grid.splitter->getPane(row, 0)->width(), moved) << "row " << row;
}

TEST(FixedSplitter, ActivePaneTakesTheFocus)
{
    Grid grid(false);
    grid.splitter->getPane(2, 1)->setFocusPolicy(Qt::StrongFocus);
    grid.splitter->setActivePane(2, 1);
    // focusWidget() tells which child would have the focus, so the check does not depend on the
    // window being active.
    EXPECT_EQ(grid.parent.focusWidget(), grid.splitter->getPane(2, 1));
}

} // namespace
} // namespace ui
