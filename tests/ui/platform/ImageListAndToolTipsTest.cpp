// Small pictures by index with the colour key transparent, and tool tips by tool rectangle with
// the string table answering for tools without a text of their own.
#include <gtest/gtest.h>

#include <QWidget>

#include "res/ResourceIds.h"
#include "ui/platform/Dc.h"
#include "ui/platform/ImageList.h"
#include "ui/platform/ToolTips.h"

using namespace ui;

TEST(ImageListTest, PicturesDrawByIndexWithTheKeyLeftOut)
{
    QImage keyed(16, 16, QImage::Format_RGB32);
    keyed.fill(QColor(255, 0, 255));
    // The single pixel that is not the key colour, so its place in the target shows where the
    // picture was drawn.
    keyed.setPixelColor(3, 4, Qt::blue);
    QImage large(32, 32, QImage::Format_RGB32);
    large.fill(Qt::red);

    ImageList list;
    EXPECT_EQ(list.add(keyed), 0);
    EXPECT_EQ(list.add(large), 1);
    // A null picture is refused with -1 and uses up no index: the icon added next gets 2.
    EXPECT_EQ(list.add(QImage()), -1);
    EXPECT_EQ(list.addIcon(429), 2);
    EXPECT_EQ(list.addIcon(1), -1);
    EXPECT_EQ(list.count(), 3);
    // The 32 x 32 picture is held at the list's size of 16 x 16.
    EXPECT_EQ(list.image(1).size(), QSize(16, 16));

    QImage target(40, 20, QImage::Format_RGB32);
    target.fill(Qt::white);
    {
        // The inner block ends the drawing before the target's pixels are read.
        Dc dc(&target);
        EXPECT_TRUE(list.draw(dc, 0, 2, 2));
        EXPECT_FALSE(list.draw(dc, 3, 20, 2));  // past the end: nothing
        EXPECT_FALSE(list.draw(dc, -1, 20, 2));
    }
    // Pixel (3, 4) drawn at (2, 2) lands on (5, 6). The key pixel at (0, 0) leaves the white of
    // (2, 2) showing.
    EXPECT_EQ(target.pixelColor(5, 6), QColor(Qt::blue));
    EXPECT_EQ(target.pixelColor(2, 2), QColor(Qt::white));
    // Lies inside the 16 x 16 area at (20, 2) where the two refused draws would have painted.
    EXPECT_EQ(target.pixelColor(25, 8), QColor(Qt::white));
}

TEST(ToolTipsTest, TheToolUnderThePointGivesItsOwnTextOrTheStringTables)
{
    QWidget bar;
    ToolTips tips(bar);
    tips.addTool(res::ID_VIEW_FULLSCREEN, QRect(0, 0, 30, 26));
    tips.addTool(res::ID_VIEW_LOCK, QRect(60, 0, 30, 26), "Lock configuration");
    tips.addTool(7, QRect(100, 0, 30, 26));  // no text of its own and none in the table

    EXPECT_EQ(tips.tipAt({5, 5}), "Toggle full screen");
    EXPECT_EQ(tips.tipAt({65, 5}), "Lock configuration");
    // The tools cover x from 0 to 29 and from 60 to 89, so 45 falls in the gap between them.
    EXPECT_EQ(tips.tipAt({45, 5}), std::nullopt);
    EXPECT_EQ(tips.tipAt({105, 5}), std::nullopt);

    EXPECT_TRUE(tips.updateTipText(res::ID_VIEW_LOCK, "Unlock configuration"));
    EXPECT_EQ(tips.tipAt({65, 5}), "Unlock configuration");
    // The rectangle moves to x from 30 to 59: the point at 5 loses its tip and the one at 45 gains
    // it, with the text still coming from the string table.
    EXPECT_TRUE(tips.setToolRect(res::ID_VIEW_FULLSCREEN, QRect(30, 0, 30, 26)));
    EXPECT_EQ(tips.tipAt({5, 5}), std::nullopt);
    EXPECT_EQ(tips.tipAt({45, 5}), "Toggle full screen");
    tips.removeTool(res::ID_VIEW_FULLSCREEN);
    EXPECT_EQ(tips.tipAt({45, 5}), std::nullopt);
    // The removed tool is no longer known by its id, so a new text for it is refused.
    EXPECT_FALSE(tips.updateTipText(res::ID_VIEW_FULLSCREEN, "x"));
}
