// Command routing: which target's update decides, who carries a command out, and that a
// command whose update says disabled never runs, whether it comes from a menu item (even one
// shown before the state changed) or from an accelerator.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QShortcut>
#include <QWidget>

#include "res/ResourceIds.h"
#include "ui/platform/CommandRouter.h"
#include "ui/platform/ResourceMenus.h"

using namespace ui;

namespace {

// The expected log entries below spell this number out as text, so both have to change together.
constexpr unsigned kCommand = 40000;

// A target whose handlers a test case declares; it logs which of them ran.
class ScriptedTarget : public CmdTarget {
public:
    // The two kinds ending in AndContinue set a state and then pass the decision on to later
    // targets. CheckOnly sets the tick and leaves the enabled state alone.
    enum class Update { None, Enable, Disable, DisableAndContinue, EnableAndContinue, CheckOnly };

    // The log is held by reference and shared between targets, so it must outlive them; the order
    // of its entries is the order in which handlers ran.
    ScriptedTarget(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}

    void handle(unsigned id)
    {
        // The handler captures this, so a target must stay at its address once handlers are
        // declared.
        onCommand(id, [this, id] { m_log.push_back(m_name + ":" + std::to_string(id)); });
    }
    void handleRange(unsigned first, unsigned last)
    {
        // The handler is given the actual id within the range, and the log shows which one
        // arrived.
        onCommandRange(first, last, [this](unsigned id) { m_log.push_back(m_name + ":" + std::to_string(id)); });
    }
    // For updates that depend on state outside the target, such as a flag the test changes between
    // two queries.
    void updateWith(unsigned id, std::function<void(CmdUI&)> handler) { onUpdateCommand(id, std::move(handler)); }
    void update(unsigned id, Update rule)
    {
        // No update is registered at all, which leaves the target without a say in the enabled
        // state.
        if (rule == Update::None)
            return;
        onUpdateCommand(id, [rule](CmdUI& state) {
            switch (rule) {
            case Update::Enable: state.enable(true); break;
            case Update::Disable: state.enable(false); break;
            case Update::DisableAndContinue: state.enable(false); state.continueRouting(); break;
            case Update::EnableAndContinue: state.enable(true); state.continueRouting(); break;
            case Update::CheckOnly: state.setCheck(1); break;
            case Update::None: break;
            }
        });
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

using Update = ScriptedTarget::Update;

// The usual three targets in routing order. The log is declared first because members are built in
// that order and the targets take a reference to it. The router's function captures this, so a
// Chain must not be copied or moved.
struct Chain {
    std::vector<std::string> log;
    ScriptedTarget view{"view", log};
    ScriptedTarget document{"document", log};
    ScriptedTarget frame{"frame", log};
    CommandRouter router{[this] { return CommandRouter::Chain{&view, &document, &frame}; }};
};

} // namespace

// Updates are asked from view to frame, and the first that does not pass the decision on settles
// it. If none sets the enabled state, a handler anywhere in the chain enables the command. For
// example, the view disables and continues, the document enables, and the frame's handler runs.
// Without the document's update the view's disabled state would stand, even with a handler
// present.
TEST(CommandRouterTest, TheFirstDecidingUpdateWinsAndOnlyEnabledCommandsRun)
{
    struct Case {
        const char* what;
        Update viewUpdate, documentUpdate, frameUpdate;
        bool viewHandles, documentHandles, frameHandles;
        bool enabled;
        const char* ran;  // the target that carried the command out, or ""
    };
    const Case cases[] = {
        {"a handler without update is enabled", Update::None, Update::None, Update::None, false, false, true, true, "frame"},
        {"no handler anywhere is disabled", Update::None, Update::None, Update::None, false, false, false, false, ""},
        {"no handler but an enabling update", Update::None, Update::Enable, Update::None, false, false, false, true, ""},
        {"the view's disabling update beats the frame's handler", Update::Disable, Update::None, Update::None, false, false, true, false, ""},
        {"the view enables what the frame disables", Update::Enable, Update::None, Update::Disable, true, false, false, true, "view"},
        {"the frame disables what nobody before decides", Update::None, Update::None, Update::Disable, true, false, false, false, ""},
        {"a view leaving the decision lets the document disable", Update::EnableAndContinue, Update::Disable, Update::None, true, false, false, false, ""},
        {"a view leaving the decision lets the document enable", Update::DisableAndContinue, Update::Enable, Update::None, false, false, true, true, "frame"},
        {"what a passing view set stands when nobody decides later", Update::DisableAndContinue, Update::None, Update::None, false, true, false, false, ""},
        {"the first handler of the chain runs", Update::None, Update::None, Update::None, true, true, true, true, "view"},
        {"an update that only ticks leaves the handler rule", Update::CheckOnly, Update::None, Update::None, false, true, false, true, "document"},
    };
    for (const Case& c : cases) {
        // A new chain per case, so that no handler or log entry carries over to the next.
        Chain chain;
        chain.view.update(kCommand, c.viewUpdate);
        chain.document.update(kCommand, c.documentUpdate);
        chain.frame.update(kCommand, c.frameUpdate);
        if (c.viewHandles) chain.view.handle(kCommand);
        if (c.documentHandles) chain.document.handle(kCommand);
        if (c.frameHandles) chain.frame.handle(kCommand);

        EXPECT_EQ(chain.router.query(kCommand).isEnabled(), c.enabled) << c.what;
        // The return value tells whether a handler ran, which is not the same as being enabled:
        // with an enabling update but no handler, query says enabled and routeCommand still
        // returns false.
        EXPECT_EQ(chain.router.routeCommand(kCommand), std::string(c.ran) != "") << c.what;
        const std::vector<std::string> expected =
            std::string(c.ran).empty() ? std::vector<std::string>{} : std::vector<std::string>{std::string(c.ran) + ":40000"};
        EXPECT_EQ(chain.log, expected) << c.what;
    }
}

// The tree handles only Delete, so the recent-file command passes it and reaches the frame's range
// handler. Delete goes to the tree while it has the focus and to the frame once it has not.
TEST(CommandRouterTest, RangesPassTheCommandAndTheChainIsTakenAtEachCommand)
{
    std::vector<std::string> log;
    ScriptedTarget tree("tree", log);
    ScriptedTarget frame("frame", log);
    tree.handle(res::ID_EDIT_DELETE);
    frame.handle(res::ID_EDIT_DELETE);
    frame.handleRange(res::ID_FILE_MRU_FILE1, res::ID_FILE_MRU_FILE4);
    bool treeFocused = true;
    // The flag is captured by reference and read whenever the router asks for its chain, so a
    // change of focus takes effect without telling the router.
    CommandRouter router([&] {
        return treeFocused ? CommandRouter::Chain{&tree, &frame} : CommandRouter::Chain{&frame};
    });

    EXPECT_TRUE(router.routeCommand(res::ID_FILE_MRU_FILE3));
    EXPECT_TRUE(router.routeCommand(res::ID_EDIT_DELETE));
    treeFocused = false;
    EXPECT_TRUE(router.routeCommand(res::ID_EDIT_DELETE));
    // No target handles id 0, so nothing runs and the log stays at three entries.
    EXPECT_FALSE(router.routeCommand(0));
    EXPECT_EQ(log, (std::vector<std::string>{"frame:57618", "tree:32793", "frame:32793"}));
}

TEST(CommandRouterTest, MenusShowTheUpdateAndStaleItemsCannotRunDisabledCommands)
{
    Chain chain;
    chain.frame.handle(res::ID_FILE_NEW);
    chain.frame.handle(res::ID_FILE_SAVE);
    bool saveAllowed = true;
    // The update reads the flag each time it runs, so the test can change the state behind a menu
    // that has already been filled.
    chain.frame.updateWith(res::ID_FILE_SAVE, [&](CmdUI& state) { state.enable(saveAllowed); });
    chain.view.update(res::ID_VIEW_TREE, Update::CheckOnly);

    QMenuBar bar;
    ASSERT_TRUE(loadMenuBar(bar, res::IDR_MAINFRAME));
    chain.router.attachMenuBar(bar);
    // Menus are found by their position in the bar, so this index and the one for the view menu
    // below depend on the order in the menu resource.
    QMenu* fileMenu = bar.actions().at(0)->menu();
    ASSERT_NE(fileMenu, nullptr);
    QAction* save = findCommandAction(*fileMenu, res::ID_FILE_SAVE);
    ASSERT_NE(save, nullptr);

    // Emitting aboutToShow does what opening the menu would: the router asks the updates and sets
    // the items to match.
    Q_EMIT fileMenu->aboutToShow();
    EXPECT_TRUE(save->isEnabled());
    // The state changes while the menu still shows Save enabled: choosing it does nothing.
    saveAllowed = false;
    // The action still counts as enabled here, so Qt does deliver the trigger. It is the router's
    // own fresh query that stops the command.
    save->trigger();
    EXPECT_TRUE(chain.log.empty());
    Q_EMIT fileMenu->aboutToShow();
    EXPECT_FALSE(save->isEnabled());
    // A command nobody handles is shown disabled; a ticked one is shown ticked.
    EXPECT_FALSE(findCommandAction(*fileMenu, res::ID_FILE_OPEN)->isEnabled());
    QMenu* viewMenu = bar.actions().at(2)->menu();
    Q_EMIT viewMenu->aboutToShow();
    EXPECT_TRUE(findCommandAction(*viewMenu, res::ID_VIEW_TREE)->isChecked());

    // New has a handler and no update, so it is enabled and runs; it is the only entry in the log.
    findCommandAction(*fileMenu, res::ID_FILE_NEW)->trigger();
    EXPECT_EQ(chain.log, std::vector<std::string>{"frame:57600"});
}

// Copy has a handler in the frame, but the view's update comes first and disables it, so its keys
// must do nothing. New has no update and runs.
TEST(CommandRouterTest, AcceleratorsRouteTheirCommandOnlyWhenEnabled)
{
    Chain chain;
    chain.frame.handle(res::ID_FILE_NEW);
    chain.frame.handle(res::ID_EDIT_COPY);
    chain.view.update(res::ID_EDIT_COPY, Update::Disable);

    QWidget window;
    const std::vector<QShortcut*> shortcuts = chain.router.installAccelerators(window, res::IDR_MAINFRAME);
    ASSERT_EQ(shortcuts.size(), 27u);
    // Emits activated directly, so the window needs neither focus nor to be shown. A key that
    // matches no shortcut does nothing and reports nothing.
    auto activate = [&](const char* key) {
        for (QShortcut* shortcut : shortcuts)
            if (shortcut->key() == QKeySequence(QString::fromLatin1(key)))
                Q_EMIT shortcut->activated();
    };
    activate("Ctrl+N");
    activate("Ctrl+C");
    activate("Ctrl+Insert");
    EXPECT_EQ(chain.log, std::vector<std::string>{"frame:57600"});
}
