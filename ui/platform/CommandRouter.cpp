/*
 * Connects Qt menus and shortcuts to a chain of command targets. A chosen item or pressed key ends
 * in routeCommand, which asks query whether the command is enabled and then offers it to the
 * targets in order. An opening menu uses the same query for its items, so what is shown and what
 * is carried out follow one rule.
 */
#include "ui/platform/CommandRouter.h"

#include <algorithm>

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

#include "res/Resources.h"
#include "ui/platform/UiServices.h"

namespace ui {

CommandRouter::CommandRouter(std::function<Chain()> chain, QObject* parent)
    : QObject(parent), m_chain(std::move(chain))
{
}

CmdUI CommandRouter::query(unsigned id) const
{
    CmdUI state(id);
    // One copy of the chain serves both the update walk and the fallback test below.
    const Chain chain = m_chain();
    for (CmdTarget* target : chain) {
        if (!target)
            continue;
        // Cleared before each target, or an earlier target's continueRouting would be taken for
        // this one's.
        state.resetRouting();
        if (target->runUpdate(state) && !state.routingContinued())
            break;
    }
    // An update that said nothing about enabling (or no update at all) leaves the rule.
    if (!state.enableSet())
        state.enable(std::any_of(chain.begin(), chain.end(),
                                 [id](const CmdTarget* t) { return t && t->hasCommandHandler(id); }));
    return state;
}

bool CommandRouter::routeCommand(unsigned id)
{
    // Id 0 stands for no command. The state is asked for again here, as it may have changed since
    // the menu opened.
    if (id == 0 || !query(id).isEnabled())
        return false;
    for (CmdTarget* target : m_chain())
        if (target && target->runCommand(id))
            return true;
    return false;
}

void CommandRouter::updateAction(QAction& action) const
{
    const unsigned id = commandIdOf(&action);
    if (id == 0)
        return;
    const CmdUI state = query(id);
    action.setEnabled(state.isEnabled());
    // Without a tick state from an update handler, the action keeps the one it has.
    if (state.checkSet()) {
        action.setCheckable(true);
        action.setChecked(state.check() != 0);
    }
}

void CommandRouter::updateMenu(QMenu& menu) const
{
    for (QAction* action : menu.actions()) {
        if (QMenu* submenu = action->menu())
            updateMenu(*submenu);
        else
            updateAction(*action);
    }
}

void CommandRouter::attachMenu(QMenu& menu)
{
    // Attach a menu once: a second call would route each choice twice. Submenus are found now, so
    // one added later is not attached.
    connect(&menu, &QMenu::aboutToShow, this, [this, &menu] { updateMenu(menu); });
    // Qt reports a chosen item of a submenu to its parent menus too: route only the menu's own.
    connect(&menu, &QMenu::triggered, this, [this, &menu](QAction* action) {
        if (menu.actions().contains(action))
            routeCommand(commandIdOf(action));
    });
    for (QAction* action : menu.actions())
        if (QMenu* submenu = action->menu())
            attachMenu(*submenu);
}

void CommandRouter::attachMenuBar(QMenuBar& bar)
{
    for (QAction* action : bar.actions())
        if (QMenu* menu = action->menu())
            attachMenu(*menu);
}

std::vector<QShortcut*> CommandRouter::installAccelerators(QWidget& window, unsigned table)
{
    std::vector<QShortcut*> made;
    for (const res::Accelerator& accelerator : res::accelerators(table)) {
        auto* shortcut = new QShortcut(QKeySequence(QString::fromLatin1(accelerator.key)), &window);
        shortcut->setContext(Qt::WindowShortcut);
        // The lambda keeps this copy because the loop's reference ends with the iteration.
        const unsigned command = accelerator.command;
        connect(shortcut, &QShortcut::activated, this, [this, command] { routeCommand(command); });
        made.push_back(shortcut);
    }
    return made;
}

} // namespace ui
