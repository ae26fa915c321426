// Arbitrary scripts of building a document (elements added under any open element, values of
// any bytes set as text, number or flag, member lists, on elements with and without children,
// names repeated or nearly so): the stream writer writes byte for byte what the DOM's canonical
// writer writes for the same document, with the extra attribute's place the same. A difference
// would be a file that fails its own checksum or reads back other than it was saved.
#include <cstdint>
#include <cstdlib>
#include <algorithm>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/XmlDom.h"
#include "platform/XmlStreamWriter.h"

namespace {

// Names that differ in one letter or only in their digits, names that start like a member list's
// names, the one the extra attribute goes after, and names no file holds but a caller may give.
const char* const kNames[] = {"version", "strName",  "propAddr", "propAddr0", "propAddr1", "propAddr10",
                              "propAddr01", "p",     "p0",       "p1",        "ModeA",     "ModeB",
                              "VPLA",     "VPLB",    "HPFilterModeA", "HPFilterModeB", "nMemberChannels", "0", "a=b"};
const char* const kPrefixes[] = {"propAddr", "p", "Mode", ""};
const char* const kElements[] = {"bridge", "device", "channel", "memberChannels"};

class Script {
public:
    explicit Script(std::span<const uint8_t> bytes) : m_bytes(bytes) {}
    bool more() const { return m_at < m_bytes.size(); }
    uint8_t byte() { return more() ? m_bytes[m_at++] : 0; }
    template <std::size_t N>
    const char* pick(const char* const (&names)[N]) { return names[byte() % N]; }
    std::string text(std::size_t longest)
    {
        const std::size_t wanted = byte() % (longest + 1);
        const std::size_t length = std::min(wanted, m_bytes.size() - m_at);
        std::string value(reinterpret_cast<const char*>(m_bytes.data() + m_at), length);
        m_at += length;
        return value;
    }
    int32_t number()
    {
        uint32_t value = 0;
        for (int i = 0; i < 4; ++i)
            value = value << 8 | byte();
        return static_cast<int32_t>(value);
    }

private:
    std::span<const uint8_t> m_bytes;
    std::size_t m_at = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Script script(std::span(data, size));
    platform::XmlDocument dom;
    dom.appendComment(" c ");
    std::vector<platform::XmlElement> open{dom.appendElement("top")};
    platform::XmlStreamWriter writer(" c ", "top", 64);
    while (script.more()) {
        const uint8_t step = script.byte();
        const std::size_t level = script.byte() % open.size();
        switch (step % 6) {
        case 0: {
            const char* name = script.pick(kElements);
            if (level >= 7)
                break;
            open.resize(level + 1);
            open.push_back(open[level].appendChild(name));
            if (writer.appendElement(level, name) != level + 1)
                std::abort();
            break;
        }
        case 1: {
            const char* name = script.pick(kNames);
            const std::string value = script.text(12);
            open[level].setAttribute(name, value);
            writer.setAttribute(level, name, value);
            break;
        }
        case 2: {
            const char* name = script.pick(kNames);
            const int32_t value = script.number();
            open[level].setAttribute(name, std::to_string(value));
            writer.setDecimalAttribute(level, name, value);
            break;
        }
        case 3: {
            const char* name = script.pick(kNames);
            const char* value = script.byte() % 2 ? "-1" : "0";
            open[level].setAttribute(name, value);
            writer.setPlainAttribute(level, name, value);
            break;
        }
        case 4: {
            const std::string prefix = script.pick(kPrefixes);
            std::vector<int32_t> values(script.byte() % 24);
            for (int32_t& value : values)
                value = static_cast<int32_t>(script.byte()) - 128;
            for (std::size_t i = 0; i < values.size(); ++i)
                open[level].setAttribute(prefix + std::to_string(i), std::to_string(values[i]));
            writer.setNumberedAttributes(level, prefix, values);
            break;
        }
        default: {
            // Many new names at once, so that an element's filter fills and its index is built.
            const std::size_t count = script.byte();
            for (std::size_t i = 0; i < count; ++i) {
                const std::string name = "n" + std::to_string(i * 7 % 100);
                open[level].setAttribute(name, "1");
                writer.setDecimalAttribute(level, name, 1);
            }
            break;
        }
        }
        const char* asked = script.pick(kNames);
        if (writer.hasAttribute(level, asked) != (open[level].attribute(asked) != nullptr))
            std::abort();
    }
    std::size_t domAt = 0;
    std::size_t writtenAt = 0;
    const std::string expected = dom.canonicalText("version", domAt);
    const platform::XmlText written = writer.finish("version", writtenAt);
    if (written.view() != expected || writtenAt != domAt)
        std::abort();
    return 0;
}
