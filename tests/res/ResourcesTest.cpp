// The resource tables hold what the program names: the strings, menus, accelerators and dialog
// templates by the ids the windows use, with the texts they show.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "res/Resources.h"
#include "res/Strings.h"

using namespace res;

namespace {

// The commands of a menu resource, in order, submenus included.
std::vector<unsigned> commandsOf(unsigned menuId)
{
    std::vector<unsigned> commands;
    const MenuResource* menu = findMenu(menuId);
    // An id without a menu gives an empty list, the same as a menu without items, so a caller that
    // must tell the two apart asks findMenu itself. Entries form one flat list in which popups are
    // entries of their own kind; a single pass therefore reaches the items of submenus too.
    if (menu)
        for (const MenuEntry& entry : menu->entries)
            if (entry.kind == MenuEntry::Item)
                commands.push_back(entry.command);
    return commands;
}

} // namespace

TEST(ResourcesTest, StringsAreFoundByIdWithTheirExactText)
{
    // Checked when compiled: a missing id would not build.
    static_assert(stringOf<IDS_ERROR_CONNECTING_SUBNET>() == "Error connecting to subnet # %d (%s): ");
    static_assert(stringOf<61443>() == "Untitled");

    struct Case {
        unsigned id;
        const char* text;
    };
    const Case cases[] = {
        {IDS_PROGRAM_NAME, "Volmara"},
        {IDS_FILE_EXTENSION, "cfa"},
        {IDS_ASK_UNLOCK_OPERATIONS, "Unlock operations? "},  // the trailing blank is part of it
        {IDS_DO_WANT_DELETE_GROUP, "Do you want to delete the group \"%s\" ? "},
        {IDS_ABOUT_DELETE_LAST_DEVICE, "You are about to delete the last device on the subnet.\nDo you want to delete the subnet as well?"},
        {IDS_HELP_FILE_PATH, "\\Help\\VLMX.chm"},
        {ID_VIEW_FULLSCREEN, "Toggle full screen"},
        {IDS_ASK_TO_SAVE, "Save changes to %1?"},
    };
    for (const Case& c : cases) {
        std::string text;
        // ASSERT ends the test at the first id that does not load, as comparing a text that was
        // never filled in would only add a second, misleading failure.
        ASSERT_TRUE(loadString(c.id, text)) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    // A failed load must leave the caller's string as it was, so a text set beforehand serves as
    // the default. The overload that takes a text returns that text instead.
    std::string untouched = "before";
    EXPECT_FALSE(loadString(1, untouched));
    EXPECT_EQ(untouched, "before");
    EXPECT_EQ(loadString(1, "built-in"), "built-in");
}

TEST(ResourcesTest, EveryStringTheWindowsNameHasAnEntry)
{
    // The connect and password reports, the bar tool tips and the framework's texts.
    const unsigned ids[] = {488, 489, 512, 520, 530, 555, 556, 565, 597, 603, 617, 630, 636,
                            562, 564, 640, 642, 244, 285, 308, 313, 32771, 32825, 32828, 32829,
                            32830, 32832, 32834, 32800, 32801, 32802, 61442, 61443, 61698, 61699};
    // Only presence is checked here, not wording. EXPECT lets the loop go on, so one run names
    // every id that is missing.
    for (unsigned id : ids)
        EXPECT_NE(findString(id), nullptr) << id;
}

TEST(ResourcesTest, MenusThatWindowsLoadExistWithTheirCommands)
{
    for (unsigned id : {102u, 459u, 463u, 464u, 465u, 468u, 469u, 470u, 472u, 473u, 474u, 477u, 480u, 481u, 482u, 485u}) {
        const MenuResource* menu = findMenu(id);
        // Both checks are ASSERTs because the lines after them dereference the pointer and call
        // front(), which is undefined on an empty list.
        ASSERT_NE(menu, nullptr) << id;
        ASSERT_FALSE(menu->entries.empty()) << id;
        EXPECT_EQ(menu->entries.front().kind, MenuEntry::Popup) << id;
        EXPECT_FALSE(commandsOf(id).empty()) << id;
    }
    // The tree removes these two from its menus, so they must be there.
    const auto subnet = commandsOf(IDR_SUBNET_POPUP);
    // A menu that is missing altogether fails here as well, since commandsOf then gives an empty
    // list and the search ends at end().
    EXPECT_NE(std::find(subnet.begin(), subnet.end(), ID_EDIT_ADD_DEVICE), subnet.end());
    const auto device = commandsOf(IDR_SUBNET_DEVICE_POPUP);
    EXPECT_NE(std::find(device.begin(), device.end(), ID_EDIT_REPLACE), device.end());

    // The main menu: every command of its table, once (the recent files share one item), and the
    // skin choice and the Ethernet settings, which have no other way in.
    const std::vector<unsigned> main = commandsOf(IDR_MAINFRAME);
    // The set drops repeats, so equal sizes prove that no command occurs twice. The comparison of
    // sets below could not show that by itself, and it leaves the order of the items free.
    const std::set<unsigned> unique(main.begin(), main.end());
    EXPECT_EQ(unique.size(), main.size());
    EXPECT_EQ(unique, (std::set<unsigned>{57600, 57601, 32826, 57603, 57604, 57616, 32822, 57665, 32771, 244,
                                          32796, 32793, 57635, 57634, 57637, 32813, 32795, 32805, 32820,
                                          32830, 32828, 32832, 32834, 32829, 32825, 32806, 32824, 32835,
                                          32833, 32831, 308, 313, 32776, 32792, 32775, 57664, 32800, 32801}));
}

TEST(ResourcesTest, TheMainAcceleratorTableHasItsKeys)
{
    const auto table = accelerators(IDR_MAINFRAME);
    // The exact count catches a key that was added or dropped even when the six keys looked up
    // below are all still there.
    ASSERT_EQ(table.size(), 27u);
    struct Case {
        const char* key;
        unsigned command;
    };
    const Case cases[] = {{"Ctrl+3", ID_VIEW_GROUP_OVERVIEW}, {"Alt+G", ID_POPUP_ADD_GROUP}, {"Shift+Insert", ID_EDIT_PASTE},
                          {"Alt+Backspace", ID_EDIT_UNDO}, {"Alt+Left", ID_DETAILS_BACK}, {"F8", ID_MODE_ONLINE}};
    for (const Case& c : cases) {
        // c.key is a plain character pointer; building a std::string makes this a comparison of
        // the text and not of addresses.
        const auto found = std::find_if(table.begin(), table.end(),
                                        [&](const Accelerator& a) { return std::string(a.key) == c.key; });
        // This must stop the test, because the next line dereferences the iterator.
        ASSERT_NE(found, table.end()) << c.key;
        EXPECT_EQ(found->command, c.command) << c.key;
    }
    // An id that has no accelerators gives an empty table, not an error.
    EXPECT_TRUE(accelerators(IDR_SUBNET_POPUP).empty());
}

TEST(ResourcesTest, DialogTemplatesHaveTheirSizesAndControls)
{
    struct Case {
        unsigned id;
        int width, height;
        // The expected ids stand in the order of the template; an empty list means that the dialog
        // has no controls besides those with the static id.
        std::vector<unsigned> controls;
    };
    const Case cases[] = {
        {IDD_DETAIL_PAGE, 170, 118, {}},
        {IDD_STARTUP_CHOICE, 320, 196, {246, 32809, 32811, 32812}},
        {IDD_SYNCHRONIZE, 234, 200, {289, 317}},
        {IDD_UPGRADE, 310, 210, {289, 290, 317, 251, 339, 1, 2}},
        {IDD_CONNECT_BRIDGE, 260, 170, {288, 331, 323, 1, 2}},
        {IDD_UPLOAD_CONFIGURATION, 260, 150, {331, 323, 271, 1, 2}},
        {IDD_TREE_VIEW, 120, 200, {338}},
        {IDD_MAIN_BAR, 66, 18, {285, 32825, 32806}},
        {IDD_VIEW_SELECT_BAR, 251, 18, {32830, 32828, 32832, 32834, 32829}},
        {IDD_MODE_BAR, 111, 18, {308, 313}},
        {IDD_EDIT_BAR, 125, 18, {244, 32771}},
        {IDD_ETHERNET_SLOT_SETTINGS, 230, 150, {275, 276, 277, 278, 291, 292, 293, 294, 306, 307, 1, 2}},
        {IDD_SKIN_SELECT, 180, 150, {328, 1, 2}},
    };
    for (const Case& c : cases) {
        const DialogTemplate* dialog = findDialog(c.id);
        ASSERT_NE(dialog, nullptr) << c.id;
        EXPECT_EQ(dialog->width, c.width) << c.id;
        EXPECT_EQ(dialog->height, c.height) << c.id;
        std::vector<unsigned> ids;
        // Controls with the static id are left out, so labels can be added or moved without
        // touching the table above. The vectors are then compared whole: a control that is
        // missing, added, repeated or out of order fails.
        for (const DialogControl& control : dialog->controls)
            if (control.id != DialogControl::IdStatic)
                ids.push_back(control.id);
        EXPECT_EQ(ids, c.controls) << c.id;
    }
    EXPECT_EQ(findDialog(1), nullptr);
}

TEST(ResourcesTest, EveryDialogTheWindowsNameExists)
{
    // Looks only for the template itself; sizes and controls are checked for the dialogs listed in
    // the test above.
    for (unsigned id : {351u, 353u, 354u, 355u, 358u, 359u, 360u, 361u, 362u, 366u, 368u, 369u, 370u, 372u, 373u,
                        375u, 376u, 377u, 378u, 379u, 380u, 381u, 382u, 385u, 386u, 387u, 388u, 389u, 471u, 476u,
                        486u, 487u})
        EXPECT_NE(findDialog(id), nullptr) << id;
}
