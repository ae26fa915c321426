#include "ui/platform/ResourceMenus.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

#include "res/Resources.h"
#include "ui/platform/UiServices.h"

namespace ui {

namespace {

// An item's text as the menu shows it: the label keeps its "&" mnemonic, the key after "\t" is
// shown as written. The menu draws that part with mnemonics too, so a marker in it ("Ctrl+&1")
// would underline a character of the key; an "&&" stays, as it stands for one "&" there.
QString itemText(const char* text)
{
    const QString written = QString::fromUtf8(text);
    const qsizetype tab = written.indexOf(u'\t');
    if (tab < 0)
        return written;
    QString shown = written.left(tab + 1);
    for (qsizetype i = tab + 1; i < written.size(); ++i) {
        if (written[i] != u'&') {
            shown += written[i];
        } else if (i + 1 < written.size() && written[i + 1] == u'&') {
            shown += QStringLiteral("&&");
            ++i;
        }
    }
    return shown;
}

// Adds the entries that follow a Popup up to its EndPopup (or the end) to the menu; returns
// the position after them.
std::size_t fillMenu(QMenu& menu, std::span<const res::MenuEntry> entries, std::size_t position)
{
    while (position < entries.size()) {
        const res::MenuEntry& entry = entries[position++];
        switch (entry.kind) {
        case res::MenuEntry::Item: {
            QAction* action = menu.addAction(itemText(entry.text));
            action->setData(entry.command);
            break;
        }
        case res::MenuEntry::Separator:
            menu.addSeparator();
            break;
        case res::MenuEntry::Popup: {
            QMenu* submenu = menu.addMenu(QString::fromUtf8(entry.text));
            position = fillMenu(*submenu, entries, position);
            break;
        }
        case res::MenuEntry::EndPopup:
            return position;
        }
    }
    return position;
}

// The menu's top-level submenus: each Popup at depth 0 with its contents.
template <typename AddSubmenu>
void forEachTopLevelPopup(const res::MenuResource& resource, AddSubmenu addSubmenu)
{
    const auto entries = resource.entries;
    std::size_t position = 0;
    while (position < entries.size()) {
        const res::MenuEntry& entry = entries[position++];
        if (entry.kind != res::MenuEntry::Popup)
            continue;
        QMenu* menu = addSubmenu(QString::fromUtf8(entry.text));
        if (!menu)
            return;
        position = fillMenu(*menu, entries, position);
    }
}

} // namespace

bool loadMenuBar(QMenuBar& bar, unsigned menuId)
{
    const res::MenuResource* resource = res::findMenu(menuId);
    if (!resource)
        return false;
    forEachTopLevelPopup(*resource, [&bar](const QString& title) { return bar.addMenu(title); });
    return true;
}

std::unique_ptr<QMenu> loadPopupMenu(unsigned menuId, QWidget* parent)
{
    const res::MenuResource* resource = res::findMenu(menuId);
    if (!resource)
        return nullptr;
    std::unique_ptr<QMenu> popup;
    forEachTopLevelPopup(*resource, [&](const QString& title) -> QMenu* {
        if (popup)
            return nullptr;  // only the first submenu
        popup = std::make_unique<QMenu>(title, parent);
        return popup.get();
    });
    return popup;
}

QAction* findCommandAction(const QMenu& menu, unsigned commandId)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) {
            if (QAction* found = findCommandAction(*submenu, commandId))
                return found;
        } else if (commandIdOf(action) == commandId) {
            return action;
        }
    }
    return nullptr;
}

bool deleteCommandAction(QMenu& menu, unsigned commandId)
{
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu()) {
            if (deleteCommandAction(*submenu, commandId))
                return true;
        } else if (commandIdOf(action) == commandId) {
            menu.removeAction(action);
            if (action->parent() == &menu)
                delete action;
            return true;
        }
    }
    return false;
}

} // namespace ui
