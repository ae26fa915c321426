#pragma once
// The application profile: the windows' settings by section and entry ("View Mode", "Online"),
// kept below the program's key in the same settings file as the driver's own store
// (VorUzu/CfgPersistence.h), so the program has one settings file. Every call reads or writes
// the file afresh; a missing or unreadable value gives the default, a failed write false.
#include <string>

namespace ui {

class Profile {
public:
    static int getInt(const char* section, const char* entry, int defaultValue);
    static std::string getString(const char* section, const char* entry, const std::string& defaultValue);
    static bool writeInt(const char* section, const char* entry, int value);
    static bool writeString(const char* section, const char* entry, const std::string& value);
    // Removes the section with its entries; false when there was none.
    static bool removeSection(const char* section);
};

} // namespace ui
