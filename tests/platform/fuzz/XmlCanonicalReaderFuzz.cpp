// Arbitrary bytes through the reader of canonical text and through the general parser: the
// program's way of reading must give what the general parser gives (verdict, message, document,
// what the checksum's tap takes out and sums), and a text the reader takes by itself must read
// as the general parser reads it. Neither may crash, hang or leak.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "tests/platform/support/XmlReadingOutcome.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view input(reinterpret_cast<const char*>(data), size);
    using platform::XmlReading;
    const test_support::XmlReadingOutcome general = test_support::readXml(input, XmlReading::kGeneralOnly);
    const test_support::XmlReadingOutcome program = test_support::readXml(input, XmlReading::kCanonicalFirst);
    if (!(program == general) || (program.ok && program.tapText != program.canonicalText))
        std::abort();
    const test_support::XmlReadingOutcome canonical = test_support::readXml(input, XmlReading::kCanonicalOnly);
    if (canonical.ok && !(canonical == general))
        std::abort();
    return 0;
}
