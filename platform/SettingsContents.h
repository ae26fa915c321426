#pragma once
// The text of a settings file: sections of named values, in the INI form
//
//   [Software\HARVIK\Volmara\View Mode]
//   Sync Dir=0
//
// Values are byte strings and round-trip exactly: a backslash is written "\\", and "\xHH" stands
// for every byte below 0x20, for 0x7F, for every byte that is not part of well-formed UTF-8 and
// for a blank at either end of the value. Section and value names compare without regard to
// ASCII case, as registry names do. Lines the parser does not understand (and values whose
// escapes are broken) are kept as they are and written back unchanged.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class SettingsContents {
public:
    // Parses a settings text. Never fails: what it cannot read is kept as a foreign line and
    // counted in problems().
    static SettingsContents parse(std::string_view text);

    // The file's text: every line as parsed, changed values in place, new ones at the end of
    // their section, new sections at the end.
    std::string text() const;

    // Lines that are neither a section, a value, a comment nor blank, and values whose escapes
    // are broken. Zero for a file the program wrote.
    std::size_t problems() const { return m_problems; }

    bool hasSection(std::string_view section) const;
    // The value's bytes; nothing when the section or the value is missing or its text does not
    // decode.
    std::optional<std::string> value(std::string_view section, std::string_view name) const;
    // Sets or adds the value. False (and nothing changed) when a name cannot be written as one
    // line of the file: empty, a line break or control character, a blank at either end, "=" in
    // a value name or "]" in a section name, a value name starting with "[", ";" or "#".
    bool setValue(std::string_view section, std::string_view name, std::string_view bytes);
    // Removes the section with its values (every block of that name); false when there was none.
    bool removeSection(std::string_view section);

    static std::string escape(std::string_view bytes);
    // The bytes of an escaped text; nothing when an escape is broken.
    static std::optional<std::string> unescape(std::string_view text);

private:
    struct Line {
        enum Kind { Section, Value, Other } kind = Other;
        std::string text;  // the line as read (Other), the section name or the value name
        std::string raw;   // a value's text as written in the file
    };

    // Index of the first header of the section, or npos.
    std::size_t findSection(std::string_view section) const;
    // Index of the value's line inside any block of the section, or npos.
    std::size_t findValue(std::string_view section, std::string_view name) const;

    std::vector<Line> m_lines;
    std::size_t m_problems = 0;
};

}  // namespace platform
