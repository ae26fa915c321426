// Menus built from the menu resources show each item's label with its mnemonic and its key as
// the accelerator is written: no character of "Ctrl+1" is underlined.
#include <gtest/gtest.h>

#include <functional>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "res/Resources.h"
#include "ui/platform/ResourceMenus.h"

namespace {

using namespace ui;

// Walks the menu depth first and visits only the leaves: an action that opens a submenu is
// replaced by that submenu's items, and separators are passed over.
void forEachItem(const QMenu& menu, const std::function<void(const QAction&)>& visit)
{
    for (const QAction* action : menu.actions()) {
        if (const QMenu* submenu = action->menu())
            forEachItem(*submenu, visit);
        else if (!action->isSeparator())
            visit(*action);
    }
}

TEST(ResourceMenus, ItemsShowTheirKeyAsWrittenAndKeepTheLabelsMnemonic)
{
    QMenuBar bar;
    ASSERT_TRUE(loadMenuBar(bar, res::IDR_MAINFRAME));
    // The cases cover a key without a mnemonic, both together, and a mnemonic without a key, where
    // no tab is expected.
    const struct {
        unsigned command;
        const char* text;
    } cases[] = {
        {res::ID_VIEW_DEVICE_LIST, "Device List\tCtrl+1"},
        {res::ID_VIEW_POWER_GROUPS, "Power Group List\tCtrl+4"},
        {res::ID_FILE_NEW, "&New\tCtrl+N"},
        {res::ID_VIEW_LOCK, "&Lock Volmara\tCtrl+L"},
        {res::ID_VIEW_TREE, "T&ree view"},
    };
    for (const auto& c : cases) {
        const QAction* item = nullptr;
        // The first match wins; once item is set, the remaining top-level menus are not searched.
        for (const QAction* top : bar.actions())
            if (!item && top->menu())
                item = findCommandAction(*top->menu(), c.command);
        // Ends the test here when the command is missing, since the next line dereferences item.
        ASSERT_NE(item, nullptr) << c.text;
        EXPECT_EQ(item->text().toStdString(), c.text);
    }

    // Every menu of the program: the part after the tab marks no mnemonic.
    int keysShown = 0;
    for (const res::MenuResource& resource : res::menus()) {
        QMenuBar menus;
        ASSERT_TRUE(loadMenuBar(menus, resource.id));
        for (const QAction* top : menus.actions()) {
            forEachItem(*top->menu(), [&](const QAction& item) {
                const QString text = item.text();
                const qsizetype tab = text.indexOf(u'\t');
                // An item without a key has no tab; this return leaves only the lambda, and the
                // walk goes on.
                if (tab < 0)
                    return;
                ++keysShown;
                // For "&New\tCtrl+N" the part from the tab on must give an empty sequence, while
                // "&New" alone must give the same Alt+N as the whole text.
                EXPECT_TRUE(QKeySequence::mnemonic(text.mid(tab)).isEmpty())
                    << "menu " << resource.id << ": " << text.toStdString();
                EXPECT_EQ(QKeySequence::mnemonic(text.left(tab)), QKeySequence::mnemonic(text))
                    << "the label's mnemonic stays: " << text.toStdString();
            });
        }
    }
    // Without any tab the checks above would never run and the test would pass empty, so at least
    // 11 items with keys are required.
    EXPECT_GT(keysShown, 10);
}

} // namespace
