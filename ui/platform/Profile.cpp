/*
 * Each call builds its own store, selects the section and goes on to its one operation only if
 * that succeeded, so no state passes between calls.
 */
#include "ui/platform/Profile.h"

#include "VorUzu/CfgPersistence.h"
#include "core/STLString.h"

namespace ui {

namespace {

// The store of the current user's section; false when the section name cannot be one.
bool open(CCfgPersistence& store, const char* section) { return store.setSection(section, 0); }

} // namespace

int Profile::getInt(const char* section, const char* entry, int defaultValue)
{
    CCfgPersistence store;
    return open(store, section) ? store.readInt(entry, defaultValue) : defaultValue;
}

std::string Profile::getString(const char* section, const char* entry, const std::string& defaultValue)
{
    CCfgPersistence store;
    if (!open(store, section))
        return defaultValue;
    // The characters are copied into the returned std::string before the store and the temporary
    // default are destroyed.
    return store.readString(entry, CSTLString(defaultValue.c_str())).c_str();
}

bool Profile::writeInt(const char* section, const char* entry, int value)
{
    CCfgPersistence store;
    // A refused section name stops here, so writeInt is not reached and the caller gets false.
    return open(store, section) && store.writeInt(entry, value);
}

bool Profile::writeString(const char* section, const char* entry, const std::string& value)
{
    CCfgPersistence store;
    return open(store, section) && store.writeString(entry, value.c_str());
}

bool Profile::removeSection(const char* section)
{
    CCfgPersistence store;
    // False can mean a refused name as well as a failed deletion.
    return open(store, section) && store.deleteSection();
}

} // namespace ui
