/*
 * Finds menus, dialogs and accelerators by a linear search of the generated tables. Results point
 * into those tables, with no copies made; an unknown id gives null or an empty span.
 */
#include "res/Resources.h"

#include <algorithm>

namespace res {

const MenuResource* findMenu(unsigned id)
{
    const auto all = menus();
    const auto found = std::find_if(all.begin(), all.end(), [id](const MenuResource& m) { return m.id == id; });
    return found == all.end() ? nullptr : &*found;
}

const DialogTemplate* findDialog(unsigned id)
{
    const auto all = dialogs();
    const auto found = std::find_if(all.begin(), all.end(), [id](const DialogTemplate& d) { return d.id == id; });
    return found == all.end() ? nullptr : &*found;
}

std::span<const Accelerator> accelerators(unsigned table)
{
    // The generated table is grouped by table id.
    const auto all = allAccelerators();
    const auto first = std::find_if(all.begin(), all.end(), [table](const Accelerator& a) { return a.table == table; });
    // Searching on from first ends the run at the next other table id; without a match both are
    // the end.
    const auto last = std::find_if(first, all.end(), [table](const Accelerator& a) { return a.table != table; });
    return all.subspan(static_cast<std::size_t>(first - all.begin()), static_cast<std::size_t>(last - first));
}

} // namespace res
