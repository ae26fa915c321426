#pragma once
// Command handling in the manner of the program's menus and bars: every command is a number;
// a command target declares, per number or range, a handler that carries the command out and
// an update handler that says whether the command is enabled and ticked at the moment.
//
//   class CSomeView : public QWidget, public ui::Wnd, public ui::CmdTarget {
//       CSomeView() { onCommand(res::ID_EDIT_DELETE, [this] { deleteSelection(); });
//                     onUpdateCommand(res::ID_EDIT_DELETE, [this](ui::CmdUI& ui) { ui.enable(hasSelection()); }); }
//   };
//
// Targets are asked in the order of a routing chain (ui/platform/CommandRouter.h).
#include <functional>
#include <vector>

namespace ui {

// What the update handlers say about one command.
class CmdUI {
public:
    explicit CmdUI(unsigned id) : m_id(id) {}

    unsigned id() const { return m_id; }

    void enable(bool on = true)
    {
        m_enabled = on;
        m_enableSet = true;
    }
    // 0 unticked, 1 ticked.
    void setCheck(int state = 1)
    {
        m_check = state;
        m_checkSet = true;
    }
    // Leaves the decision to the next target of the chain (what this handler set stands until
    // a later one sets it again).
    void continueRouting() { m_continueRouting = true; }

    bool isEnabled() const { return m_enabled; }
    bool enableSet() const { return m_enableSet; }
    int check() const { return m_check; }
    bool checkSet() const { return m_checkSet; }
    bool routingContinued() const { return m_continueRouting; }
    void resetRouting() { m_continueRouting = false; }

private:
    unsigned m_id;
    bool m_enabled = false;
    bool m_enableSet = false;
    int m_check = 0;
    bool m_checkSet = false;
    bool m_continueRouting = false;
};

class CmdTarget {
public:
    CmdTarget() = default;
    CmdTarget(const CmdTarget&) = delete;
    CmdTarget& operator=(const CmdTarget&) = delete;
    virtual ~CmdTarget() = default;

    bool hasCommandHandler(unsigned id) const;
    bool hasUpdateHandler(unsigned id) const;
    // Runs the command's handler; false when this target has none.
    bool runCommand(unsigned id);
    // Runs the update handler; false when this target has none.
    bool runUpdate(CmdUI& state);

protected:
    // Declares handlers; where declarations overlap, the one declared first answers.
    void onCommand(unsigned id, std::function<void()> handler);
    void onCommandRange(unsigned first, unsigned last, std::function<void(unsigned id)> handler);
    void onUpdateCommand(unsigned id, std::function<void(CmdUI&)> handler);
    void onUpdateCommandRange(unsigned first, unsigned last, std::function<void(CmdUI&)> handler);

private:
    struct CommandEntry {
        unsigned first, last;
        std::function<void(unsigned)> handler;
    };
    struct UpdateEntry {
        unsigned first, last;
        std::function<void(CmdUI&)> handler;
    };

    const CommandEntry* findCommand(unsigned id) const;
    const UpdateEntry* findUpdate(unsigned id) const;

    std::vector<CommandEntry> m_commands;
    std::vector<UpdateEntry> m_updates;
};

} // namespace ui
