// Context menus: nothing without a loaded menu; the owner sets the items up before the menu
// shows; the chosen item is the owner's command, and a greyed one never is.
#include <gtest/gtest.h>

#include "res/ResourceIds.h"
#include "tests/ui/support/RecordingWnd.h"
#include "tests/ui/support/ScriptedUiServices.h"
#include "ui/platform/CmdTarget.h"
#include "ui/toolkit/CPopupMenu.h"

namespace {

using ui::CPopupMenu;

// A window that greys Clear while the menu is set up and records the commands it runs.
class MenuOwner : public uitest::RecordingWnd, public ui::CmdTarget {
public:
    MenuOwner()
    {
        // The menu arrives as a pointer in lParam while show() is still running. Greying the item
        // at this moment is what keeps it out of the enabled items that the services record.
        onReceive = [](unsigned message, ui::WPARAM, ui::LPARAM lParam) {
            if (message == ui::WM_APP_POPUP_INIT)
                reinterpret_cast<CPopupMenu*>(lParam)->enableMenuItem(res::ID_GROUP_CLEAR, false);
        };
        // The range takes in each nonzero 16 bit id, so a command sent by mistake is recorded too.
        // 0 is left out because it means that nothing was chosen.
        onCommandRange(1, 0xFFFF, [this](unsigned id) { commands.push_back(id); });
    }
    std::vector<unsigned> commands;
};

} // namespace

TEST(PopupMenuTest, WithoutALoadedMenuNothingIsShownOrSent)
{
    uitest::ScriptedUiServices services;
    ui::ScopedUiServices installed(services);
    MenuOwner owner;
    CPopupMenu menu;

    // Without a menu there is no item to change, and both calls report that by returning false.
    EXPECT_FALSE(menu.enableMenuItem(res::ID_GROUP_CLEAR, true));
    EXPECT_FALSE(menu.checkMenuItem(res::ID_GROUP_CLEAR, true));
    EXPECT_EQ(menu.show(owner), 0u);
    // A load that fails leaves the menu unloaded, so the next show() again returns 0.
    EXPECT_FALSE(menu.loadMenu(12345)) << "no such menu";
    EXPECT_EQ(menu.show(owner), 0u);

    // Not even the set-up message reaches the owner, and the services are not asked to show a
    // popup.
    EXPECT_TRUE(owner.received.empty());
    EXPECT_TRUE(services.popupsShown.empty());
}

TEST(PopupMenuTest, TheOwnerSetsTheItemsUpAndRunsTheChosenOne)
{
    struct Case {
        const char* name;
        unsigned chosen;
        unsigned expectedCommand;  // 0: none
    };
    const std::vector<Case> cases{
        {"an enabled item", res::ID_GROUP_RENAME, res::ID_GROUP_RENAME},
        {"an item greyed by the owner", res::ID_GROUP_CLEAR, 0},
        {"dismissed", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New services and a new owner for each case keep answers, recorded popups and commands
        // from adding up; the size checks of 1 below depend on it.
        uitest::ScriptedUiServices services;
        ui::ScopedUiServices installed(services);
        MenuOwner owner;
        CPopupMenu menu;
        ASSERT_TRUE(menu.loadMenu(res::IDR_CHANNEL_GROUP_POPUP));
        // The answer has to be queued before show(), which returns the choice directly.
        services.popupAnswers.push_back(c.chosen);

        // In the greyed case the script does answer ID_GROUP_CLEAR, but the owner has disabled
        // that item during set-up, so show() returns 0 and no command runs.
        EXPECT_EQ(menu.show(owner, QPoint(5, 5)), c.expectedCommand);

        ASSERT_EQ(owner.receivedOf(ui::WM_APP_POPUP_INIT).size(), 1u);
        // wParam carries the resource id of the loaded menu, by which an owner can tell its menus
        // apart.
        EXPECT_EQ(owner.receivedOf(ui::WM_APP_POPUP_INIT)[0].wParam, res::IDR_CHANNEL_GROUP_POPUP);
        // Clear is missing here because the owner greyed it. The vectors are compared whole, so
        // the order of the items counts as well.
        const std::vector<unsigned> enabled{res::ID_GROUP_RENAME, res::ID_EDIT_DELETE};
        ASSERT_EQ(services.popupsShown.size(), 1u);
        EXPECT_EQ(services.popupsShown[0], enabled);
        EXPECT_EQ(owner.commands, c.expectedCommand ? std::vector<unsigned>{c.expectedCommand} : std::vector<unsigned>{});
    }
}

TEST(PopupMenuTest, ReloadingReplacesTheMenuAndItemsCanBeRemoved)
{
    uitest::ScriptedUiServices services;
    ui::ScopedUiServices installed(services);
    MenuOwner owner;
    CPopupMenu menu;
    ASSERT_TRUE(menu.loadMenu(res::IDR_CHANNEL_GROUP_POPUP));
    ASSERT_TRUE(menu.loadMenu(res::IDR_SUBNET_POPUP));
    EXPECT_TRUE(menu.deleteMenuItem(res::ID_EDIT_ADD_DEVICE));
    // The first call removed the item, so the second finds nothing to delete.
    EXPECT_FALSE(menu.deleteMenuItem(res::ID_EDIT_ADD_DEVICE));

    // No answer is queued, since this test looks at what is offered and not at what is chosen.
    menu.show(owner);
    ASSERT_EQ(services.popupsShown.size(), 1u);
    for (const unsigned id : services.popupsShown[0])
        EXPECT_NE(id, res::ID_EDIT_ADD_DEVICE);
    // The id is that of the second menu, which shows that loading it replaced the first instead of
    // adding to it.
    EXPECT_EQ(owner.receivedOf(ui::WM_APP_POPUP_INIT)[0].wParam, res::IDR_SUBNET_POPUP);
}
