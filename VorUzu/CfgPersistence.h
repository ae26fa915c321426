#pragma once
// The driver's settings store: named values of one section, every value kept as text. Sections
// live below the program's key "Software\HARVIK\Volmara" in the settings file of the hive
// (platform/SettingsFile.h). Every read or write opens the section, handles its one value and
// closes it again, so the file is read fresh each time and no state stays open between calls.
//
// Nothing here throws: a missing file, section or value reads as the default, a failed write
// answers false (or a count of 0). A damaged or unreadable file reads as what could be parsed of
// it, and the problem is traced.
#include "core/STLString.h"
#include "platform/SettingsContents.h"

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

class CCfgPersistence {
public:
    static constexpr const char* PROGRAM_KEY = "Software\\HARVIK\\Volmara";
    static constexpr std::size_t MAX_KEY_PATH = 255;
    static constexpr std::size_t VALUE_BUFFER_SIZE = 2048;
    // Numbers and bools are read from at most this many characters of their text.
    static constexpr std::size_t NUMBER_TEXT_SIZE = 64;

    CCfgPersistence() = default;
    virtual ~CCfgPersistence() = default;
    CCfgPersistence(const CCfgPersistence&) = delete;
    CCfgPersistence& operator=(const CCfgPersistence&) = delete;

    // Selects the section below the program's key, in the current user's (0) or the local
    // machine's (1) hive. False, with the previous section kept, for a null or empty name,
    // another hive, or a name that makes the key path longer than 255 characters.
    virtual bool setSection(const char* section, int hive);
    // Removes the section with all its values; true when it existed and is gone.
    virtual bool deleteSection();

    // Texts come back cut to 2047 characters.
    virtual CSTLString readString(const char* name, const IString& defaultValue);
    // The text in the object's value buffer (valid until the next read), or defaultValue.
    virtual const char* readString(const char* name, const char* defaultValue);
    // "true" or "false" in any letter case; any other text gives the default.
    virtual bool readBool(const char* name, bool defaultValue);
    // A text that is no number gives the default.
    virtual double readDouble(const char* name, double defaultValue);
    // The text as a number, rounded half up; a negative, too large or non-numeric text gives
    // the default ("2.6" reads 3).
    virtual unsigned readUInt(const char* name, unsigned defaultValue);
    // The leading decimal digits with optional sign ("2.6" reads 2, a text without digits 0);
    // beyond the int range the nearest int.
    virtual int readInt(const char* name, int defaultValue);

    virtual bool writeString(const char* name, const IString& value);
    virtual bool writeString(const char* name, const char* text);
    virtual bool writeBool(const char* name, bool value);
    // In the shortest form that reads back to the same double.
    virtual bool writeDouble(const char* name, double value);
    virtual bool writeUInt(const char* name, unsigned value);
    virtual bool writeInt(const char* name, int value);
    // count elements of elementSize bytes, stored as hexadecimal digits. Reading succeeds only
    // when the stored size is exactly count * elementSize; otherwise 0 and the buffer untouched.
    virtual unsigned readBinary(const char* name, void* buffer, unsigned elementSize, unsigned count);
    virtual unsigned writeBinary(const char* name, const void* data, unsigned elementSize, unsigned count);

protected:
    // Opens the section: for reading it must exist (its values are read then), for writing it
    // is created with the first value. False when a section is already open or none is set.
    bool openKey(bool forWriting);
    void closeKey();
    // The value's text, cut to size - 1 bytes and terminated, in buffer; false when missing.
    bool readValue(const char* name, char* buffer, std::size_t size);
    bool writeValue(const char* name, std::string_view text);

private:
    // The stored bytes of the value, whole; nothing when it is missing.
    std::optional<std::string> readStored(const char* name);

    bool m_bOpen = false;
    bool m_bOpenForWriting = false;
    int m_hive = 0;
    std::string m_keyPath;
    // The section's file as read when it was opened for reading.
    platform::SettingsContents m_openContents;
    // The last file problem traced, so that one damaged file is reported once, not per value.
    std::string m_lastProblem;
    char m_valueBuffer[VALUE_BUFFER_SIZE] = {};
};
