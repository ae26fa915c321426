// The device view with detail pages larger than the room below its header: scroll bars appear
// exactly along the sides where the pages do not fit, they reach the pages' right and bottom
// edges, the header and its back button stay in place, and every tab of an eight-channel
// amplifier can be clicked, or chosen with the arrow keys and brought into sight. With
// VOLMARA_SCREENSHOTS set to a folder, the view scrolled to its right end (the last tabs and the
// switches' physical side) is saved there (docs/screenshots/device-view-scrolled.png).
// The network service's headers first: they have members named as Qt's keyword macros.
#include "tests/document/support/SimulatedShow.h"

#include <cstdlib>
#include <filesystem>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>

#include "VorUzu/model/DeviceType.h"
#include "tests/ui/support/LightBlueSkin.h"
#include "ui/devicepages/CDetailTabCtrl.h"
#include "ui/devicepages/IUITab.h"
#include "ui/views/CDeviceView.h"

namespace {

// Tab 1 of an amplifier's details: its DIP switches, the page the details open on.
constexpr int kSwitchesTab = 1;

class DeviceViewScroll : public doctest::SimulatedShow {
protected:
    void SetUp() override
    {
        SimulatedShow::SetUp();
        if (IsSkipped())
            return;
        ASSERT_TRUE(uitest::loadLightBlue());
        Bridge bridge;
        ASSERT_TRUE(facade().addBridge(bridge.node, DEVICE_TYPE_NS::E_P21_RBX24E, 1));
        ASSERT_TRUE(facade().addDevice(amplifier, DEVICE_TYPE_NS::E_P34_M30_8, bridge.node));
        bridges.push_back(bridge);
        view = std::make_unique<CDeviceView>(doc.get());
        view->resize(1400, 1200);
        view->show();
        view->onInitialUpdate();
        ASSERT_TRUE(view->setSelection(amplifier));
        ASSERT_NE(tabs(), nullptr);
        ASSERT_EQ(tabs()->getItemCount(), 10) << "two device tabs and eight channels";
        ASSERT_EQ(tabs()->getSelectedItem(), kSwitchesTab);
    }
    void TearDown() override
    {
        if (view) {
            view->destroyWindow();
            view.reset();
        }
        SimulatedShow::TearDown();
    }

    CDetailTabCtrl* tabs() const { return dynamic_cast<CDetailTabCtrl*>(view->getDetailUI()); }
    QScrollArea& area() const { return *view->getDetailArea(); }
    QWidget* switchesPage() const { return dynamic_cast<QWidget*>(tabs()->getPage(kSwitchesTab)); }
    // The scroll area shows or hides its bars once the events posted by a resize are handled.
    void resizeView(QSize size) const
    {
        view->resize(size);
        QCoreApplication::processEvents();
    }
    // The room below the header when no scroll bar takes any of it.
    QSize room() const { return area().size(); }
    QSize detailSize() const { return view->getPlaceholder()->size(); }
    // Drags both scroll bars to their ends, as the user reaches the bottom right corner.
    void scrollToEnd() const
    {
        area().horizontalScrollBar()->setValue(area().horizontalScrollBar()->maximum());
        area().verticalScrollBar()->setValue(area().verticalScrollBar()->maximum());
    }
    // The window the user meets at a point of the widget, as seen through the view.
    QWidget* shownAt(const QWidget& widget, QPoint point) const
    {
        return view->childAt(widget.mapTo(view.get(), point));
    }

    PA amplifier;
    std::unique_ptr<CDeviceView> view;
};

TEST_F(DeviceViewScroll, ScrollBarsAppearOnlyAlongTheSidesWherePagesDoNotFit)
{
    const QSize page = detailSize();
    ASSERT_GE(page.width(), switchesPage()->width());
    ASSERT_GE(page.height(), switchesPage()->height() + CDetailTabCtrl::kStripHeight);
    // The view's size for a room below the header of the given size.
    const QSize header = view->size() - room();
    const int bar = 40;  // more than any style's scroll bar is thick
    struct Case {
        const char* what;
        QSize room;
        bool horizontal;
        bool vertical;
    };
    const Case cases[] = {
        {"the room of the page exactly", page, false, false},
        {"one pixel too narrow", page + QSize(-1, bar), true, false},
        {"one pixel too short", page + QSize(bar, -1), false, true},
        {"smaller both ways", QSize(600, 400), true, true},
        {"much larger", page + QSize(300, 300), false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        resizeView(c.room + header);
        ASSERT_EQ(room(), c.room);
        EXPECT_EQ(area().horizontalScrollBar()->isVisible(), c.horizontal);
        EXPECT_EQ(area().verticalScrollBar()->isVisible(), c.vertical);
    }

    // A smaller page in a room the switches do not fit: the scroll range follows the page shown.
    resizeView(QSize(600, 400) + header);
    ASSERT_TRUE(area().verticalScrollBar()->isVisible());
    const int switchesRange = area().verticalScrollBar()->maximum();
    tabs()->setCurSel(0);
    QCoreApplication::processEvents();
    EXPECT_EQ(detailSize(), tabs()->size());
    EXPECT_LT(area().verticalScrollBar()->maximum(), switchesRange) << "the device info page is shorter";
}

TEST_F(DeviceViewScroll, ScrolledToTheEndThePagesCornerShowsWhileTheHeaderStays)
{
    QAbstractButton* back = view->findChild<QAbstractButton*>();
    ASSERT_NE(back, nullptr);
    resizeView({900, 700});
    const QPoint backAt = back->pos();
    scrollToEnd();
    EXPECT_EQ(area().horizontalScrollBar()->maximum(), detailSize().width() - area().viewport()->width());
    EXPECT_EQ(area().verticalScrollBar()->maximum(), detailSize().height() - area().viewport()->height());

    // The detail UI's last pixel sits at the viewport's bottom right corner; the page's shows.
    const QWidget* viewport = area().viewport();
    const QPoint end(detailSize().width() - 1, detailSize().height() - 1);
    EXPECT_EQ(view->getPlaceholder()->mapTo(viewport, end), QPoint(viewport->width() - 1, viewport->height() - 1));
    const QWidget& page = *switchesPage();
    const QPoint corner(page.width() - 1, page.height() - 1);
    EXPECT_TRUE(viewport->rect().contains(page.mapTo(viewport, corner)));
    const QWidget* atCorner = shownAt(page, corner);
    EXPECT_TRUE(atCorner == &page || page.isAncestorOf(atCorner)) << "the page's corner is covered";

    EXPECT_EQ(back->pos(), backAt);
    EXPECT_EQ(shownAt(*back, back->rect().center()), back) << "the back button stays in sight";
    EXPECT_GE(area().y(), back->geometry().bottom()) << "the scrolling starts below the header";

    if (const char* folder = std::getenv("VOLMARA_SCREENSHOTS")) {
        area().verticalScrollBar()->setValue(0);
        EXPECT_TRUE(view->grab().save(
            QString::fromStdString((std::filesystem::path(folder) / "device-view-scrolled.png").string())));
    }
}

TEST_F(DeviceViewScroll, TheLastChannelsTabIsClickedAfterScrollingToIt)
{
    resizeView({700, 500});
    const int last = tabs()->getItemCount() - 1;
    ASSERT_EQ(tabs()->getItemText(last), "Ch. H");
    const QPoint tabCentre = tabs()->getItemRect(last).toQRect().center();
    EXPECT_NE(shownAt(*tabs(), tabCentre), tabs()) << "the view is narrower than the tab strip";

    area().horizontalScrollBar()->setValue(area().horizontalScrollBar()->maximum());
    QWidget* hit = shownAt(*tabs(), tabCentre);
    ASSERT_EQ(hit, tabs()) << "the last tab is in sight";
    QTest::mouseClick(hit, Qt::LeftButton, {}, tabCentre);
    EXPECT_EQ(tabs()->getSelectedItem(), last);
    EXPECT_EQ(doc->getSelection(), channel(amplifier, 8));
}

TEST_F(DeviceViewScroll, ATabChosenWithTheArrowKeysIsScrolledIntoSight)
{
    resizeView({700, 500});
    const QWidget* viewport = area().viewport();
    const auto wholeInSight = [&](int tab) {
        const QRect face = tabs()->getItemRect(tab).toQRect();
        return viewport->rect().contains(QRect(tabs()->mapTo(viewport, face.topLeft()), face.size()));
    };
    const int last = tabs()->getItemCount() - 1;
    ASSERT_FALSE(wholeInSight(last)) << "the view is narrower than the tab strip";
    // Scrolled down into the page: choosing a tab brings the strip back as well.
    area().verticalScrollBar()->setValue(area().verticalScrollBar()->maximum());
    tabs()->setFocus();
    for (int tab = kSwitchesTab + 1; tab <= last; ++tab) {
        QTest::keyClick(tabs(), Qt::Key_Right);
        ASSERT_EQ(tabs()->getSelectedItem(), tab);
        EXPECT_TRUE(wholeInSight(tab)) << "tab " << tab;
    }
    for (int tab = last - 1; tab >= 0; --tab) {
        QTest::keyClick(tabs(), Qt::Key_Left);
        ASSERT_EQ(tabs()->getSelectedItem(), tab);
        EXPECT_TRUE(wholeInSight(tab)) << "tab " << tab;
    }
    EXPECT_EQ(area().horizontalScrollBar()->value(), 0) << "back at the first tab, the view's left edge shows";
}

} // namespace
