#pragma once
// The program's menus, accelerator tables and dialog templates as data, generated from the
// tables in this folder (menus.txt, accelerators.tsv, dialogs.txt). The user-interface
// platform builds Qt menus, shortcuts and dialogs from them (ui/platform/ResourceMenus.h,
// ui/platform/DialogTemplate.h); code names every id by its symbol in res/ResourceIds.h.
#include <cstdint>
#include <span>

#include "res/ResourceIds.h"

namespace res {

// A menu in order of its entries: Popup opens a submenu (its text the submenu's title) that
// EndPopup closes; the menu's own entries all lie inside its first Popup.
struct MenuEntry {
    enum Kind : uint8_t { Item, Separator, Popup, EndPopup };
    Kind kind;
    unsigned command;  // Item only
    const char* text;  // "&" marks the mnemonic, "\t" starts the shortcut shown
};

struct MenuResource {
    unsigned id;
    std::span<const MenuEntry> entries;
};

struct Accelerator {
    unsigned table;
    const char* key;  // "Ctrl+1", "Shift+Insert", "F7": modifiers Ctrl, Alt, Shift
    unsigned command;
};

struct DialogControl {
    enum Kind : uint8_t {
        PushButton, DefPushButton, CheckBox, RadioButton, GroupBox, Static, Picture, Edit,
        ListBox, ComboBox, ListView, TreeView, TabControl, ProgressBar, SpinButton, Frame, Custom
    };
    enum Flag : unsigned {
        FirstOfGroup = 1u << 0,
        Disabled = 1u << 1,
        Hidden = 1u << 2,
        Sorted = 1u << 3,
        OwnerDraw = 1u << 4,
        Centered = 1u << 5,
        RightAligned = 1u << 6,
        Border = 1u << 7,
        Number = 1u << 8,
        Password = 1u << 9,
        ReadOnly = 1u << 10,
        MultiLine = 1u << 11,
        VerticalScroll = 1u << 12,
        Smooth = 1u << 13,
        Notify = 1u << 14,
    };
    static constexpr unsigned IdStatic = 0xFFFF;  // a label without an id of its own

    unsigned id;
    Kind kind;
    const char* text;
    int x, y, width, height;  // dialog units
    unsigned flags;
};

struct DialogTemplate {
    enum Style : uint8_t { Popup, Child };
    unsigned id;
    Style style;
    const char* caption;
    int width, height;  // dialog units
    std::span<const DialogControl> controls;
};

std::span<const MenuResource> menus();
std::span<const Accelerator> allAccelerators();
std::span<const DialogTemplate> dialogs();

// The resource of an id, or null.
const MenuResource* findMenu(unsigned id);
const DialogTemplate* findDialog(unsigned id);
// The entries of one accelerator table (empty when there is none).
std::span<const Accelerator> accelerators(unsigned table);

} // namespace res
