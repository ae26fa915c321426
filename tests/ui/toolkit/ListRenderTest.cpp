// A list as the device list shows one: flat header with a sort mark, images, grid lines, a
// progress cell, a long text, a selection. Saved as CustomListCtrl.png in the test's folder to
// be looked at; the probes check colours at points where no text is drawn.
#include <gtest/gtest.h>

#include <QDir>
#include <QProgressBar>

#include "tests/ui/toolkit/support/ListTestHost.h"
#include "ui/platform/SysColors.h"
#include "ui/toolkit/CAdvHeaderCtrl.h"
#include "ui/toolkit/CHarvikListCtrl.h"

using ui::RGB;

namespace {

// Fills two kinds of list control in a host window, grabs the window into an image and compares
// the colours of single pixels. A grab is a snapshot, so the list has to be set up before it, and
// a later change needs a new grab. Cell rectangles come from the list in viewport coordinates and
// are shifted by the viewport's place in the window, because the image covers the whole host
// window. Pixels are converted to COLORREF, so they compare directly with RGB and GetSysColor.
ui::COLORREF pixelAt(const QImage& image, QPoint point) { return ui::toColorref(image.pixelColor(point)); }

} // namespace

TEST(ListRenderTest, RowsHeaderAndSelectionAreDrawnLegibly)
{
    uitest::ListHost<ui::CHarvikListCtrl> host;
    ui::CHarvikListCtrl& list = *host.list;
    list.insertColumn(0, "Device", ui::LVCFMT_LEFT, 130, 0, true, nullptr);
    list.insertColumn(1, "Address", ui::LVCFMT_CENTER, 70, 1, false, nullptr);
    list.insertColumn(2, "Load", ui::LVCFMT_LEFT, 90, 2, false, nullptr);
    list.insertColumn(3, "Temperature", ui::LVCFMT_RIGHT, 100, 3, false, nullptr);
    const std::vector<std::vector<std::string>> rows{
        {"Stage left main amplifier rack", "1.1", "", "41 °C"},
        {"Stage right", "1.2", "", "39 °C"},
        {"Delay tower", "1.3", "", "52 °C"},
        {"Monitor sidefill", "1.10", "", "37 °C"},
        {"Subwoofer array", "2.1", "", "44 °C"},
    };
    auto images = std::make_shared<ui::ImageList>();
    images->addIcon(400);
    images->addIcon(403);
    list.setImageList(images, images);
    for (size_t row = 0; row < rows.size(); ++row) {
        // The image index alternates between the two icons added above: rows 0, 2 and 4 take image
        // 0, rows 1 and 3 take image 1.
        list.insertItem(static_cast<int>(row), rows[row][0], static_cast<int>(row % 2), static_cast<ui::LPARAM>(row));
        for (size_t column = 1; column < rows[row].size(); ++column)
            list.setItemText(static_cast<int>(row), static_cast<int>(column), rows[row][column]);
    }
    list.setGridLines(true, true, false);
    list.setFlatScrollBars(true);
    list.setSortIndicator(1, true);
    list.setProgress(2, 2, 0, 100, 60);
    list.setProgressPos(2, 70);
    list.setItemSelected(1, true);
    list.setCurrentIndex(list.model()->index(1, 0));
    list.setFocus();
    // Stops the test before a picture is taken of a list without the focus, so that a focus
    // problem is not reported as a wrong colour.
    ASSERT_TRUE(list.hasFocus());

    const QImage shot = host.window.grab().toImage();
    const QString file = QDir::current().absoluteFilePath("CustomListCtrl.png");
    // Saved before the probes, so the picture can be looked at even when a colour check fails.
    ASSERT_TRUE(shot.save(file, "PNG")) << file.toStdString();

    const QPoint area = list.viewport()->mapTo(&host.window, QPoint(0, 0));
    // x is counted from the viewport's left edge. Column 0 is 130 pixels wide, so the probes at
    // 125 stay inside it, near its right end.
    const auto probe = [&](int row, int x) {
        ui::Rect bounds;
        list.getSubItemRect(row, 0, ui::LVIR_BOUNDS, bounds);
        // Just above the bottom grid line, where no text reaches.
        return pixelAt(shot, area + QPoint(x, bounds.bottom - 3));
    };
    EXPECT_EQ(probe(1, 125), ui::GetSysColor(ui::COLOR_HIGHLIGHT)) << "the selected row";
    EXPECT_EQ(probe(3, 125), RGB(247, 247, 247)) << "an odd row";
    EXPECT_EQ(probe(2, 125), RGB(255, 255, 255)) << "an even row";
    // With rows 17 pixels high, y = 17 * 7 + 8 = 127 is the middle of row slot 7. The list holds
    // rows 0 to 4, so no item is there, and 7 is odd, hence the shaded colour.
    EXPECT_EQ(pixelAt(shot, area + QPoint(125, 17 * 7 + 8)), RGB(247, 247, 247)) << "shading goes on below the rows";
    const QPoint header = list.advHeader()->mapTo(&host.window, QPoint(0, 0));
    EXPECT_EQ(pixelAt(shot, header + QPoint(60, 3)), RGB(64, 64, 128)) << "a flat column box";
    // An assertion that ends the test, because the next line dereferences the pointer.
    ASSERT_NE(list.progressBar(2), nullptr);
    EXPECT_TRUE(list.progressBar(2)->isVisible());
}

TEST(ListRenderTest, SubItemImagesAreDrawnInFrontOfTheirCellsText)
{
    uitest::ListHost<ui::CCustomListCtrl> host;
    ui::CCustomListCtrl& list = *host.list;
    list.insertColumn(0, "", ui::LVCFMT_LEFT, 40, 0, false, nullptr);
    list.insertColumn(1, "Version", ui::LVCFMT_LEFT, 120, 1, false, nullptr);
    auto images = std::make_shared<ui::ImageList>();
    QImage red(16, 16, QImage::Format_RGB32);
    // One solid colour, so the probe may hit the image at whatever pixel it likes.
    red.fill(QColor(200, 0, 0));
    images->add(red);
    list.setImageList(nullptr, images);
    list.insertItem(0, "");
    list.insertItem(1, "");
    list.setItemText(0, 1, "1.02");
    list.setItemText(1, 1, "1.02");
    EXPECT_TRUE(list.setSubItemImage(0, 1, 0));
    EXPECT_FALSE(list.setSubItemImage(0, 2, 0)) << "no such column";
    EXPECT_FALSE(list.setSubItemImage(0, 0, 0)) << "column 0 has the item's image";
    // Row 1 was given no image and answers -1, the same value that takes an image away further
    // down.
    EXPECT_EQ(list.getSubItemImage(1, 1), -1);

    const QImage shot = host.window.grab().toImage();
    const QPoint area = list.viewport()->mapTo(&host.window, QPoint(0, 0));
    // Eight pixels from the cell's left edge is the middle of a 16 pixel image, provided it is
    // drawn at the start of the cell.
    const auto atImage = [&](int row) {
        ui::Rect cell;
        list.getSubItemRect(row, 1, ui::LVIR_BOUNDS, cell);
        return pixelAt(shot, area + QPoint(cell.left + 8, (cell.top + cell.bottom) / 2));
    };
    EXPECT_EQ(atImage(0), RGB(200, 0, 0));
    EXPECT_NE(atImage(1), RGB(200, 0, 0));
    // Removed again, the cell is plain.
    list.setSubItemImage(0, 1, -1);
    // The first picture still shows the image, so the window is grabbed again. x = 48 is the 40
    // pixels of column 0 plus 8, and y = 8 lies in row 0, the same cell as before.
    EXPECT_NE(pixelAt(host.window.grab().toImage(), area + QPoint(48, 8)), RGB(200, 0, 0));
}
