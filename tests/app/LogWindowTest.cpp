// The log window shows each of its lines whole: the list fills the window at every size, its
// scroll bars stay inside the window, and a line longer than the window's width can be read to
// its last word.
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QListWidget>
#include <QScrollBar>

#include "app/CLogWindow.h"
#include "tests/app/support/AppFixture.h"

namespace apptest {
namespace {

// A line as going online logs it, far wider than the window opens.
const std::string kSharedIdentityLine =
    "Subnet # 2: the bridge with serial number 00500001 answered from several addresses: 127.0.0.9, then "
    "127.0.0.1, 127.0.0.10, 127.0.0.11. Another device on the network may be repeating its identity.";

// Where a widget inside the window lies, in the window's coordinates.
QRect rectInWindow(const QWidget& inside, const QWidget& window)
{
    return QRect(inside.mapTo(&window, QPoint(0, 0)), inside.size());
}

TEST(LogWindowTest, ALongLineCanBeReadToItsEndAtEverySizeOfTheWindow)
{
    struct Size {
        const char* name;
        QSize resizedTo;  // invalid: left at the size the window opens with
    };
    const Size sizes[] = {{"as it opens", QSize()}, {"wide and low", QSize(1200, 200)}, {"small", QSize(160, 90)}};
    for (const Size& size : sizes) {
        SCOPED_TRACE(size.name);
        PrivateSettings settings;  // the window stores its position when it ends
        CLogWindow window(nullptr);
        window.show();
        if (size.resizedTo.isValid())
            window.resize(size.resizedTo);
        // Earlier lines above it, so that the long line is reached by scrolling down.
        for (int subnet = 1; subnet <= 12; ++subnet)
            window.addLine("Subnet # " + std::to_string(subnet) + ": connected.");
        window.addLine(kSharedIdentityLine);

        auto* list = window.findChild<QListWidget*>();
        ASSERT_NE(list, nullptr);
        // The list lays its rows out (and shows its scroll bars) from the event loop, after a
        // resize only a tenth of a second later: that layout runs now.
        list->doItemsLayout();
        EXPECT_EQ(list->geometry(), window.rect())
            << "the list is " << list->width() << " x " << list->height() << " in a window of " << window.width()
            << " x " << window.height();
        for (const QScrollBar* bar : {list->verticalScrollBar(), list->horizontalScrollBar()}) {
            if (bar->isVisible()) {
                EXPECT_TRUE(window.rect().contains(rectInWindow(*bar, window)))
                    << (bar->orientation() == Qt::Horizontal ? "the sideways" : "the up-and-down")
                    << " scroll bar reaches outside the window";
            }
        }

        // Scrolled to the bottom, the long line ends inside the list's visible area, no wider than
        // that area and as tall as its wrapped rows need.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        const QRect visible = list->viewport()->rect();
        const QRect line = list->visualItemRect(list->item(list->count() - 1));
        EXPECT_GE(line.left(), visible.left());
        EXPECT_LE(line.right(), visible.right()) << "the line runs on past the list's right edge";
        EXPECT_GE(line.bottom(), visible.top());
        EXPECT_LE(line.bottom(), visible.bottom()) << "the line's end lies below what scrolling reaches";
        const QFontMetrics metrics(list->font());
        const int rowsNeeded =
            static_cast<int>(std::ceil(metrics.horizontalAdvance(QString::fromStdString(kSharedIdentityLine)) /
                                       static_cast<double>(line.width())));
        EXPECT_GE(line.height(), rowsNeeded * metrics.height()) << "rows of the line are cut off";
    }
}

} // namespace
} // namespace apptest
