// The tool bars show the document's state: pressed views and mode, what may be added, the lock
// button's look and tool tip; a click on the pressed view keeps it pressed. An edit button is
// enabled only where its command acts. The bars wrap into rows in a narrow window, and the bar
// area has no menu of its own.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include <QApplication>
#include <QContextMenuEvent>
#include <QTest>
#include <QToolBar>
#include <QTreeWidgetItemIterator>

#include "app/CCoolDialogBar.h"
#include "app/CEditToolbar.h"
#include "app/CModeToolbar.h"
#include "app/CToggleToolbar.h"
#include "app/CViewSelBar.h"
#include "res/ResourceIds.h"
#include "tests/app/support/AppFixture.h"
#include "tests/ui/support/RecordingWnd.h"
#include "ui/views/CTreeCtrlEx.h"
#include "ui/views/CTreeView.h"

using namespace apptest;
using CAppView = CAppState::CAppView;

namespace {

// Button state is read back from a real main frame, as the number of the picture a button draws or
// as its pressed flag. The plain fixture changes only the document's state, while the derived one
// shows and activates the frame so that focus, mouse clicks and routed commands work as for a
// user. Reads normally follow a refresh of the bars made by a helper or the test. Where no refresh
// comes between, the test checks that a selection or focus change updates the button by itself.
class ToolbarTest : public FrameFixture {
protected:
    // The picture a bar button draws now.
    unsigned look(CAppToolbar* bar, unsigned id) { return bar->button(id)->currentBitmapId(); }
    void setView(int view)
    {
        document->setStateCtrl(nullptr);  // the state alone, without making views
        document->changeView(CAppView(view), false);
        frame->refreshAllBars();
    }
};

TEST_F(ToolbarTest, TheViewSelectBarPressesTheShownView)
{
    // The group overview is not offered for an empty configuration, so its case needs a bridge.
    addBridge(1);
    struct Case {
        int view;
        unsigned pressed;
    };
    const Case cases[] = {{CAppView::DEVICE_LIST, res::ID_VIEW_DEVICE_LIST},
                          {CAppView::CHANNEL_LIST, res::ID_VIEW_CHANNEL_LIST},
                          {CAppView::GROUP_OVERVIEW, res::ID_VIEW_GROUP_OVERVIEW},
                          {CAppView::PWR_GROUP_LIST, res::ID_VIEW_POWER_GROUPS}};
    for (const Case& c : cases) {
        setView(c.view);
        // All four buttons are checked for each view, so a button left pressed from the case
        // before fails as well as one not pressed.
        for (unsigned id : {res::ID_VIEW_DEVICE_LIST, res::ID_VIEW_CHANNEL_LIST, res::ID_VIEW_GROUP_OVERVIEW,
                            res::ID_VIEW_POWER_GROUPS})
            EXPECT_EQ(frame->viewSelectBar()->button(id)->isPressed(), id == c.pressed) << c.view << " " << id;
    }
}

// The frame with real main views, shown and active, so that views and tree take commands.
class ToolbarWithViewsTest : public ToolbarTest {
protected:
    void TearDown() override
    {
        // The order matters: the frame goes while the document still exists, and the base class
        // ends the document's life last. Deferred deletions normally wait for an event loop, so
        // they are sent by hand in between.
        frame.reset();
        // The views the frame replaced are deleted later: before their document goes.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ToolbarTest::TearDown();
    }

    void showFrame()
    {
        frame->show();
        frame->activateWindow();
        // Keyboard focus takes effect only in an active window, and the tests here depend on it.
        uitest::pumpUntil([this] { return frame->isActiveWindow(); });
    }
    // The view made and shown, as a view command does.
    void showView(int view)
    {
        // The state is set first and the view made after it. The refresh inside setView therefore
        // ran before the view existed, which is why the bars are refreshed again at the end.
        setView(view);
        ASSERT_TRUE(frame->showMainView(view));
        processEvents();
        frame->refreshAllBars();
    }
    CTreeView* tree()
    {
        // The tree declares no meta-object of its own: findChild would take any widget for it.
        for (QWidget* child : frame->findChildren<QWidget*>())
            if (auto* found = dynamic_cast<CTreeView*>(child)) return found;
        return nullptr;
    }
    // A click on the tree's node of the kind, as the user selects it (the tree takes the focus).
    void focusTreeOn(int kind)
    {
        // tree() gives null while no tree view exists, so a test must route ID_VIEW_TREE before it
        // calls this.
        QTreeWidget& control = tree()->treeCtrl();
        QTreeWidgetItem* found = nullptr;
        // Takes the first item in tree order whose node has the kind; items without a node are
        // skipped.
        for (QTreeWidgetItemIterator it(&control); *it != nullptr && found == nullptr; ++it)
            if (const CObjectTree* node = CTreeCtrlEx::nodeOf(*it); node && node->m_nKind == kind) found = *it;
        ASSERT_NE(found, nullptr) << "kind " << kind;
        for (QTreeWidgetItem* parent = found->parent(); parent != nullptr; parent = parent->parent())
            parent->setExpanded(true);
        // An item under a collapsed parent or outside the visible part has no usable rectangle to
        // click, hence the expanding and scrolling first. The rectangle is in viewport
        // coordinates, so the click goes to the viewport.
        control.scrollToItem(found);
        QTest::mouseClick(control.viewport(), Qt::LeftButton, {}, control.visualItemRect(found).center());
        processEvents();
    }

    // Counts both sorts of group, because the one add command makes a channel group or a power
    // group depending on where it acts.
    int groupCount()
    {
        CSTLVector<PA> channelGroups, powerGroups;
        document->getFacade().getGroups(channelGroups);
        document->getFacade().getPwrGroups(powerGroups);
        return static_cast<int>(channelGroups.size() + powerGroups.size());
    }
};

TEST_F(ToolbarWithViewsTest, AnEditButtonIsEnabledExactlyWhereItsCommandActs)
{
    addBridge(1, 2);
    ASSERT_TRUE(frame->router().routeCommand(res::ID_VIEW_TREE));
    showFrame();
    using Setup = std::function<void()>;
    // Returns a setup to be run later in the case loop. The inner lambda copies the view, since
    // the parameter is gone by then and a reference would dangle.
    const auto shown = [this](int view) {
        return [this, view] {
            showView(view);
            frame->currentView()->setFocus();  // away from the tree
        };
    };
    const auto locked = [this](int view) {
        return [this, view] {
            showView(view);
            document->lockConfiguration(true);
        };
    };
    // The main view behind the tree is the power group list, which by itself enables adding a
    // group. A disabled button with the tree on its root can therefore come only from the tree's
    // focus.
    const auto treeOn = [this](int kind) {
        return [this, kind] {
            showView(CAppView::PWR_GROUP_LIST);
            focusTreeOn(kind);
        };
    };
    struct Case {
        const char* state;
        Setup setup;
        unsigned command;
        bool enabled;
    };
    const Case cases[] = {
        {"the device list", shown(CAppView::DEVICE_LIST), res::ID_EDIT_ADD_DEVICE, true},
        {"the device list, locked", locked(CAppView::DEVICE_LIST), res::ID_EDIT_ADD_DEVICE, false},
        {"the channel list", shown(CAppView::CHANNEL_LIST), res::ID_EDIT_ADD_DEVICE, false},
        {"the channel list", shown(CAppView::CHANNEL_LIST), res::ID_EDIT_ADD_GROUP, true},
        {"the channel list, locked", locked(CAppView::CHANNEL_LIST), res::ID_EDIT_ADD_GROUP, false},
        {"the power groups", shown(CAppView::PWR_GROUP_LIST), res::ID_EDIT_ADD_GROUP, true},
        {"the tree on its root", treeOn(CObjectTree::E_ROOT), res::ID_EDIT_ADD_GROUP, false},
        {"the tree on the channel groups", treeOn(CObjectTree::E_CHANNEL_GROUPS), res::ID_EDIT_ADD_GROUP, true},
    };
    for (const Case& c : cases) {
        // A lock set by one case stays in the document, so each case starts by releasing it.
        document->setPasswordProtection(true);  // leaves the lock without a question
        document->unlockConfiguration(true);
        c.setup();
        frame->refreshAllBars();
        // 111 and 115 are the enabled pictures of the two buttons; a different one counts as
        // disabled. In the channel list the add-device button draws 112, so the comparison is
        // false, as that case expects.
        const unsigned enabledLook = c.command == res::ID_EDIT_ADD_DEVICE ? 111 : 115;
        EXPECT_EQ(look(frame->editBar(), c.command) == enabledLook, c.enabled) << c.state << ", command " << c.command;

        // Acting: the add-device dialog opens, or a group is added.
        const std::size_t dialogsBefore = ui.modalTitles.size();
        const int groupsBefore = groupCount();
        frame->router().routeCommand(c.command);
        processEvents();
        const bool acted = ui.modalTitles.size() != dialogsBefore || groupCount() != groupsBefore;
        EXPECT_EQ(acted, c.enabled) << c.state << ", command " << c.command;
    }

    // The focus alone moving from the tree to the list gives the command back to the list.
    focusTreeOn(CObjectTree::E_ROOT);
    // No refresh is made here or after the focus moves below: the change of focus alone has to
    // switch the picture. The power group list from the last case is still the main view.
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 116u);
    frame->currentView()->setFocus();
    processEvents();
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 115u);
}

TEST_F(ToolbarWithViewsTest, EveryBarStaysWholeAndApartAtAnyWidthTheFrameAllows)
{
    showFrame();
    std::vector<CAppToolbar*> bars = {frame->mainBar(), frame->viewSelectBar(), frame->modeBar(), frame->editBar()};
    // Buttons of different bars have different parents, so their rectangles are brought into frame
    // coordinates before they are compared.
    const auto inFrame = [this](const QWidget* widget) { return QRect(widget->mapTo(frame.get(), QPoint(0, 0)), widget->size()); };
    const auto expectAllReachable = [&](const char* what) {
        const QRect window = frame->rect();
        std::vector<QRect> buttons;
        for (CAppToolbar* bar : bars) {
            // A button can lie inside the window and still be clipped by the widget that holds its
            // bar, so both rectangles must contain it.
            const QRect host = inFrame(bar->parentWidget());
            for (const auto& [id, control] : bar->controls().all()) {
                const QRect button = inFrame(control.data());
                EXPECT_TRUE(window.contains(button) && host.contains(button))
                    << what << " " << frame->width() << " px: button " << id << " cut off";
                // Comparing with the buttons collected so far covers each pair once, across bars
                // too. Rectangles that merely touch do not intersect.
                for (const QRect& other : buttons) EXPECT_FALSE(button.intersects(other)) << what << ": button " << id;
                buttons.push_back(button);
            }
        }
    };
    for (int width : {1400, 900, 600}) {
        frame->resize(width, 600);
        processEvents();
        // A minimum width above the requested one would keep the frame wider, so this also shows
        // that 600 pixels are allowed.
        EXPECT_EQ(frame->width(), width);
        expectAllReachable("at");
    }
    // As narrow as the frame goes: it takes a few rounds while the bars move into rows.
    for (int round = 0, before = -1; round < 4 && frame->width() != before; ++round) {
        // Asking for 1 pixel stops at the present minimum, which can shrink once the bars have
        // wrapped. The loop ends when a round no longer changes the width, or after four rounds.
        before = frame->width();
        frame->resize(1, 600);
        processEvents();
    }
    EXPECT_LT(frame->width(), 600);
    expectAllReachable("at the narrowest");
    // A hidden bar leaves its row to the others.
    ASSERT_TRUE(frame->router().routeCommand(res::ID_VIEW_SELECT_VIEW_BAR));
    processEvents();
    // Index 1 is the view select bar. It must leave the list because the check reads geometry
    // without asking whether a button is visible.
    bars.erase(bars.begin() + 1);
    expectAllReachable("without the view select bar");
}

TEST_F(ToolbarWithViewsTest, ARightClickOnTheBarsOrTheTreeOpensNoMenuOfThem)
{
    showFrame();
    ASSERT_TRUE(frame->router().routeCommand(res::ID_VIEW_TREE));
    processEvents();
    ASSERT_TRUE(frame->treeBar() && frame->treeBar()->isVisible());
    // The cast gives the list's entries one common type, which the braced list needs.
    for (QWidget* target : {frame->mainBar()->parentWidget(), frame->editBar()->parentWidget(),
                            static_cast<QWidget*>(frame->treeBar())}) {
        const QPoint at(2, 2);
        QContextMenuEvent click(QContextMenuEvent::Mouse, at, target->mapToGlobal(at));
        // Qt passes a context menu event that a widget ignores on to its parent, so a menu opened
        // by an enclosing widget is noticed too.
        QApplication::sendEvent(target, &click);
        processEvents();
        QWidget* menu = QApplication::activePopupWidget();
        EXPECT_EQ(menu, nullptr) << "a menu opened over " << target->metaObject()->className();
        // A menu left open would be reported again for the next target.
        if (menu) menu->close();
    }
    EXPECT_TRUE(document->isTreeViewShown());
    EXPECT_TRUE(frame->treeBar()->isVisible());
}

TEST_F(ToolbarWithViewsTest, AnEmptyConfigurationHasNoGroupOverviewAndNothingToGroup)
{
    for (int view : {CAppView::CHANNEL_LIST, CAppView::DEVICE_LIST, CAppView::PWR_GROUP_LIST}) {
        showView(view);
        // 164 and 116 are the disabled looks; the bridge added below turns them into 163 and 115.
        EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_GROUP_OVERVIEW), 164u) << view;
        EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 116u) << view;
    }
    addBridge(1);
    showView(CAppView::CHANNEL_LIST);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_GROUP_OVERVIEW), 163u);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_GROUP), 115u);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 112u) << "devices are added in the device list";
    showView(CAppView::DEVICE_LIST);
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 111u);
    document->lockConfiguration(false);
    frame->refreshAllBars();
    EXPECT_EQ(look(frame->editBar(), res::ID_EDIT_ADD_DEVICE), 112u) << "nothing is added while locked";
}

TEST_F(ToolbarTest, DetailsNeedABridgeDeviceOrChannel)
{
    const PA bridge = addBridge(1);
    PA powerGroup;
    ASSERT_TRUE(document->getFacade().addPwrGroup("Racks", powerGroup));
    setView(CAppView::PWR_GROUP_LIST);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 142u) << "the root";
    // No refresh follows this selection, so setSelection itself has to bring the button up to
    // date.
    document->setSelection(bridge, true);
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 141u);
    document->setSelection(powerGroup, true);
    frame->refreshAllBars();
    EXPECT_EQ(look(frame->viewSelectBar(), res::ID_VIEW_DETAILS), 142u) << "a power group";
}

TEST_F(ToolbarTest, TheLockButtonShowsTheLockTypeAndWhatAClickWouldDo)
{
    struct Case {
        int lockType;
        bool locked;
        unsigned bitmap;
        const char* tip;
    };
    const Case cases[] = {
        {LOCK_TYPE_CONFIGURATION, false, 125, "Lock configuration"},
        {LOCK_TYPE_CONFIGURATION, true, 126, "Unlock configuration"},
        {LOCK_TYPE_OPERATIONS, false, 208, "Lock operations"},
        {LOCK_TYPE_OPERATIONS, true, 209, "Unlock operations"},
    };
    for (const Case& c : cases) {
        document->setLockType(c.lockType);
        document->setPasswordProtection(true);  // leaves locks without a question
        // Both locks are released, because the document is shared by the cases: the second leaves
        // the configuration locked when the third changes the lock type.
        document->unlockConfiguration(false);
        document->unlockOperations(false);
        if (c.locked) (c.lockType == LOCK_TYPE_OPERATIONS ? document->lockOperations(false) : document->lockConfiguration(false));
        frame->refreshToolbar();
        auto* lock = frame->mainBar()->button(res::ID_VIEW_LOCK);
        EXPECT_EQ(lock->currentBitmapId(), c.bitmap) << c.tip;
        // The tip names the action of the next click, the opposite of the present state: a locked
        // configuration reads "Unlock configuration".
        EXPECT_EQ(lock->toolTip().toStdString(), c.tip);
    }
}

TEST_F(ToolbarTest, TheModeBarPressesThePresentMode)
{
    frame->refreshAllBars();
    EXPECT_TRUE(frame->modeBar()->button(res::ID_MODE_OFFLINE)->isPressed());
    // Checked as well, so that two modes pressed at once would fail.
    EXPECT_FALSE(frame->modeBar()->button(res::ID_MODE_ONLINE)->isPressed());
}

TEST_F(ToolbarTest, ClickingThePressedViewKeepsItPressed)
{
    frame->refreshAllBars();
    auto* deviceList = frame->viewSelectBar()->button(res::ID_VIEW_DEVICE_LIST);
    // The test means something only if this view is already the shown one.
    ASSERT_TRUE(deviceList->isPressed());
    QTest::mouseClick(deviceList, Qt::LeftButton);
    // A plain toggle button would be released by this click.
    EXPECT_TRUE(deviceList->isPressed());
    EXPECT_EQ(document->getAppView().getValue(), CAppView::DEVICE_LIST);
}

} // namespace
