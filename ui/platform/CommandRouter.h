#pragma once
// Routes commands from menus, accelerators and bar buttons through a chain of command targets
// (the frame's chain: the tree when it has the focus, the active view, the document, the frame,
// the application).
//
// Update precedence: the first target of the chain with an update handler for the command
// decides, unless that handler leaves the decision to the next target (CmdUI::continueRouting).
// When no update says whether the command is enabled, it is enabled exactly when some target of
// the chain has a handler for it. A command is carried out only when its update says enabled, by the first
// target that has a handler; so a command shown disabled is never carried out, whether it comes
// from a menu, an accelerator or a bar.
#include <functional>
#include <memory>
#include <vector>

#include <QObject>

#include "ui/platform/CmdTarget.h"

class QAction;
class QMenu;
class QMenuBar;
class QShortcut;
class QWidget;

namespace ui {

class CommandRouter : public QObject {
    Q_OBJECT
public:
    using Chain = std::vector<CmdTarget*>;
    // Gives the chain as it stands at the moment of each command (focus and active view change).
    explicit CommandRouter(std::function<Chain()> chain, QObject* parent = nullptr);

    // The state the update handlers give the command now.
    CmdUI query(unsigned id) const;
    // Carries the command out when it is enabled; true when a handler ran.
    bool routeCommand(unsigned id);

    // Updates every action of the menu (and its submenus) that carries a command id.
    void updateMenu(QMenu& menu) const;
    // Updates the menu's actions each time before it opens and routes its chosen items (for a
    // menu bar's menus; a popup menu shown through uiServices() gives its choice back instead).
    void attachMenu(QMenu& menu);
    // The same for every menu of a menu bar.
    void attachMenuBar(QMenuBar& bar);
    // Installs an accelerator table of the resources on the window: each key routes its
    // command. Returns the shortcuts made (children of the window).
    std::vector<QShortcut*> installAccelerators(QWidget& window, unsigned table);

private:
    void updateAction(QAction& action) const;

    std::function<Chain()> m_chain;
};

} // namespace ui
