/*
 * Turns ids known at run time into text the caller owns, copied from the entry that findString()
 * finds.
 */
#include "res/Strings.h"

namespace res {

bool loadString(unsigned id, std::string& out)
{
    const StringEntry* entry = findString(id);
    if (!entry)
        return false;
    out.assign(entry->text);
    return true;
}

std::string loadString(unsigned id, std::string_view fallback)
{
    const StringEntry* entry = findString(id);
    return std::string(entry ? entry->text : fallback);
}

} // namespace res
