// Arbitrary bytes as a settings file: parsing never crashes; what it writes back parses to the
// same text with the same problems (a file the program wrote reads as it wrote it); and a value
// set into any parsed file reads back byte for byte.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/SettingsContents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    platform::SettingsContents contents = platform::SettingsContents::parse(bytes);
    const std::string text = contents.text();
    const platform::SettingsContents again = platform::SettingsContents::parse(text);
    if (again.text() != text || again.problems() != contents.problems())
        std::abort();

    // The input's first line names a section, the rest is a value's bytes.
    const std::string_view section = bytes.substr(0, bytes.find('\n'));
    const std::string_view value = bytes.substr(section.size() < bytes.size() ? section.size() + 1 : bytes.size());
    if (contents.setValue(section, "Fuzz Value", value)) {
        const platform::SettingsContents written = platform::SettingsContents::parse(contents.text());
        if (written.value(section, "Fuzz Value") != std::string(value))
            std::abort();
    }
    if (platform::SettingsContents::unescape(platform::SettingsContents::escape(bytes)) != std::string(bytes))
        std::abort();
    return 0;
}
