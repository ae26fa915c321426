/*
 * Keeps two lists of handlers, one for commands and one for updates, whose entries cover inclusive
 * ranges of ids. Declaring appends an entry; running finds the first entry that holds the id,
 * copies its handler and calls the copy.
 */
#include "ui/platform/CmdTarget.h"

#include <algorithm>

namespace ui {

void CmdTarget::onCommand(unsigned id, std::function<void()> handler)
{
    // A single id is stored as a range with equal ends. The wrapper drops the id argument, so both
    // kinds of command handler fit one entry type.
    m_commands.push_back({id, id, [handler = std::move(handler)](unsigned) { handler(); }});
}

void CmdTarget::onCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler)
{
    m_commands.push_back({first, last, std::move(handler)});
}

void CmdTarget::onUpdateCommand(unsigned id, std::function<void(CmdUI&)> handler)
{
    m_updates.push_back({id, id, std::move(handler)});
}

void CmdTarget::onUpdateCommandRange(unsigned first, unsigned last, std::function<void(CmdUI&)> handler)
{
    m_updates.push_back({first, last, std::move(handler)});
}

const CmdTarget::CommandEntry* CmdTarget::findCommand(unsigned id) const
{
    // The search runs from the front, which lets the earlier declaration win. The pointer returned
    // leads into the vector and holds only until the next declaration.
    const auto found = std::find_if(m_commands.begin(), m_commands.end(),
                                    [id](const CommandEntry& e) { return e.first <= id && id <= e.last; });
    return found == m_commands.end() ? nullptr : &*found;
}

const CmdTarget::UpdateEntry* CmdTarget::findUpdate(unsigned id) const
{
    const auto found = std::find_if(m_updates.begin(), m_updates.end(),
                                    [id](const UpdateEntry& e) { return e.first <= id && id <= e.last; });
    return found == m_updates.end() ? nullptr : &*found;
}

bool CmdTarget::hasCommandHandler(unsigned id) const { return findCommand(id) != nullptr; }

bool CmdTarget::hasUpdateHandler(unsigned id) const { return findUpdate(id) != nullptr; }

bool CmdTarget::runCommand(unsigned id)
{
    const CommandEntry* entry = findCommand(id);
    if (!entry)
        return false;
    // A copy: the handler may declare handlers of its own target.
    const auto handler = entry->handler;
    handler(id);
    // True says that a handler ran, not that it achieved anything.
    return true;
}

bool CmdTarget::runUpdate(CmdUI& state)
{
    const UpdateEntry* entry = findUpdate(state.id());
    if (!entry)
        return false;
    // Copied as in runCommand: a declaration made by the handler can reallocate m_updates and
    // leave entry dangling.
    const auto handler = entry->handler;
    handler(state);
    return true;
}

} // namespace ui
