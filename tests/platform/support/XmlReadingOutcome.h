#pragma once
// Everything a caller can see of parsing a text: whether it parsed, the message, the document (as
// its canonical text, which holds every name, value and comment in order), and what a tap took
// out and was handed. The reader of canonical text must give exactly what the general parser
// gives, for any bytes; the tests and the fuzz target compare the two through this.
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "platform/XmlDom.h"

namespace test_support {

// Keeps the text handed to it; a restart forgets it.
class CollectingTap : public platform::XmlCanonicalTap {
public:
    explicit CollectingTap(std::string_view attribute) : XmlCanonicalTap(attribute) {}
    void add(std::string_view piece) override { text.append(piece); }
    void restart() override { text.clear(); }

    std::string text;
};

struct XmlReadingOutcome {
    bool ok = false;
    std::string message;
    std::string canonicalText;
    std::optional<std::string> tapValue;
    std::string tapText;

    bool operator==(const XmlReadingOutcome&) const = default;
};

// The tap takes "checkSum" out of the document element, as the configuration file's loader does.
inline XmlReadingOutcome readXml(std::string_view input, platform::XmlReading reading)
{
    platform::XmlDocument document;
    CollectingTap tap("checkSum");
    const platform::XmlParseResult result =
        document.parse(std::as_bytes(std::span(input.data(), input.size())), &tap, reading);
    XmlReadingOutcome outcome{result.ok, result.message, document.canonicalText(), std::nullopt, {}};
    if (result.ok) {
        outcome.tapValue = tap.value();
        outcome.tapText = tap.text;
    }
    return outcome;
}

}  // namespace test_support
