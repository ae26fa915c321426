// The DOM's canonical writer and its parser: the text the checksum covers must come out the
// same however a file was laid out, and must read back as the same document.
#include "platform/XmlDom.h"
#include "platform/XmlDomNodes.h"
#include "platform/TextEncoding.h"
#include "platform/XmlLimits.h"
#include "tests/platform/support/TempFolder.h"
#include "tests/platform/support/TextInEncoding.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace {

using platform::XmlDocument;
using platform::XmlElement;

platform::XmlParseResult parseText(XmlDocument& doc, const std::string& text)
{
    return doc.parse(std::as_bytes(std::span(text.data(), text.size())));
}

TEST(XmlDomTest, WritesTheCanonicalFormOfABuiltDocument)
{
    XmlDocument doc;
    ASSERT_TRUE(doc.appendComment(" note "));
    XmlElement root = doc.appendElement("top");
    root.setAttribute("b", "2");
    root.setAttribute("a", "1");
    root.setAttribute("c", "3");
    root.setAttribute("b", "two");  // replaced in place
    EXPECT_TRUE(root.removeAttribute("a"));
    EXPECT_FALSE(root.removeAttribute("a"));
    XmlElement child = root.appendChild("child");
    child.appendChild("leaf").setAttribute("v", "x");
    root.appendChild("empty");
    EXPECT_EQ(doc.canonicalText(),
              "<!-- note -->\r\n<top b=\"two\" c=\"3\"><child><leaf v=\"x\"/></child><empty/></top>\r\n");

    const platform::XmlExtraAttribute afterB{"sum", "-1", "b"};
    EXPECT_EQ(doc.canonicalText(&afterB),
              "<!-- note -->\r\n<top b=\"two\" sum=\"-1\" c=\"3\"><child><leaf v=\"x\"/></child><empty/></top>\r\n");
    const platform::XmlExtraAttribute appended{"sum", "-1", "missing"};
    EXPECT_EQ(doc.canonicalText(&appended),
              "<!-- note -->\r\n<top b=\"two\" c=\"3\" sum=\"-1\"><child><leaf v=\"x\"/></child><empty/></top>\r\n");
    // The text without the extra attribute, and where it goes, give the same text.
    for (const platform::XmlExtraAttribute& extra : {afterB, appended}) {
        std::size_t at = 0;
        std::string text = doc.canonicalText(extra.after, at);
        EXPECT_EQ(text, doc.canonicalText());
        text.insert(at, " sum=\"-1\"");
        EXPECT_EQ(text, doc.canonicalText(&extra));
    }
    // The extra attribute is written, never stored.
    EXPECT_EQ(root.attribute("sum"), nullptr);
}

TEST(XmlDomTest, ElementsAndAttributesByName)
{
    XmlDocument doc;
    XmlElement root = doc.appendElement("root");
    XmlElement first = root.appendChild("bridge");
    root.appendChild("group");
    XmlElement second = root.appendChild("bridge");
    EXPECT_EQ(doc.documentElement(), root);
    EXPECT_EQ(root.firstChild("bridge"), first);
    EXPECT_FALSE(root.firstChild("device"));
    EXPECT_EQ(root.children("bridge"), (std::vector<XmlElement>{first, second}));
    EXPECT_EQ(first.name(), "bridge");
    EXPECT_EQ(first.attribute("strName"), nullptr);
    first.setAttribute("strName", "");
    ASSERT_NE(first.attribute("strName"), nullptr);
    EXPECT_STREQ(first.attribute("strName"), "");
}

// An element with an attribute per member of a large group: found, replaced in place, removed
// and added again at the end, built and parsed alike; searched through an index (a search of
// the list for each member would take time growing with the square of its length).
TEST(XmlDomTest, LongAttributeListsByName)
{
    constexpr int kAttributes = 5000;
    const auto nameOf = [](int i) { return "propAddr" + std::to_string(i); };
    XmlDocument built;
    XmlElement list = built.appendElement("memberChannels");
    for (int i = 0; i < kAttributes; ++i)
        ASSERT_TRUE(list.setAttribute(nameOf(i), std::to_string(i)));
    const std::string text = built.canonicalText();

    XmlDocument parsed;
    ASSERT_TRUE(parseText(parsed, text));
    for (XmlElement element : {list, parsed.documentElement()}) {
        for (int i = kAttributes - 1; i >= 0; --i)
            ASSERT_STREQ(element.attribute(nameOf(i)), std::to_string(i).c_str());
        EXPECT_EQ(element.attribute("propAddr5000"), nullptr);
        EXPECT_TRUE(element.setAttribute(nameOf(7), "seven"));  // in place
        EXPECT_TRUE(element.removeAttribute(nameOf(3)));
        EXPECT_EQ(element.attribute(nameOf(3)), nullptr);
        EXPECT_FALSE(element.removeAttribute(nameOf(3)));
        EXPECT_TRUE(element.setAttribute(nameOf(3), "back"));  // at the end
        EXPECT_STREQ(element.attribute(nameOf(3)), "back");
    }
    EXPECT_EQ(built.canonicalText(), parsed.canonicalText());
    const std::string canonical = built.canonicalText();
    EXPECT_NE(canonical.find(R"(propAddr6="6" propAddr7="seven" propAddr8="8")"), std::string::npos);
    EXPECT_NE(canonical.find(R"(propAddr4999="4999" propAddr3="back"/>)"), std::string::npos);

    // A name given twice far down a long list is found too.
    std::string twice = text;
    twice.insert(twice.find("/>"), R"( propAddr4000="x")");
    EXPECT_FALSE(parseText(parsed, twice));
}

// Names that share a hash (all the same at both ends) in a long list, as a hostile file could
// hold: parsed, checked for a name given twice and searched through an index whose work does not
// grow with the square of the list. A file may hold 252 such lists, each of which took seconds
// when the index kept probing; the index's probes tell that apart deterministically.
TEST(XmlDomTest, LongListsOfNamesSharingAHash)
{
    // As long as a list may be, with room for the one given twice below.
    constexpr int kAttributes = static_cast<int>(platform::XmlLimits::kAttributesPerElement) - 1;
    const auto nameOf = [](int i) {
        std::string digits = std::to_string(i);
        return "aaaaaaaa" + std::string(8 - digits.size(), '0') + digits + "zzzzzzzz";
    };
    std::string text = "<m";
    for (int i = 0; i < kAttributes; ++i)
        text += " " + nameOf(i) + "=\"" + std::to_string(i) + "\"";
    const auto parse = [](XmlDocument& doc, const std::string& input, platform::XmlReading reading) {
        return doc.parse(std::as_bytes(std::span(input.data(), input.size())), nullptr, reading);
    };
    for (const platform::XmlReading reading : {platform::XmlReading::kCanonicalFirst, platform::XmlReading::kGeneralOnly}) {
        XmlDocument doc;
        ASSERT_TRUE(parse(doc, text + "/>\r\n", reading));
        const XmlElement list = doc.documentElement();
        for (const int i : {0, 1, kAttributes / 2, kAttributes - 1})
            EXPECT_STREQ(list.attribute(nameOf(i)), std::to_string(i).c_str());
        EXPECT_EQ(list.attribute(nameOf(kAttributes)), nullptr);
        EXPECT_TRUE(list.setAttribute(nameOf(kAttributes), "new"));
        EXPECT_STREQ(list.attribute(nameOf(kAttributes)), "new");
        // Each name steps over every name placed before it with the same hash, until the index
        // sorts the names instead: a few probes per name, where probing on would take the square
        // of the list (about 457 million probes here).
        EXPECT_LE(doc.attributeIndexProbes(), 16 * std::size_t{kAttributes});

        const std::string twice = text + " " + nameOf(kAttributes / 3) + "=\"x\"/>\r\n";
        const platform::XmlParseResult refused = parse(doc, twice, reading);
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.message.find(nameOf(kAttributes / 3) + " given twice"), std::string::npos) << refused.message;

        // A few such names among ordinary ones: told apart by their names, one given twice found.
        std::string mixed = "<m";
        for (int i = 0; i < 100; ++i)
            mixed += " p" + std::to_string(i) + "=\"1\"" + (i % 30 == 0 ? " " + nameOf(i) + "=\"2\"" : "");
        ASSERT_TRUE(parse(doc, mixed + "/>\r\n", reading));
        EXPECT_STREQ(doc.documentElement().attribute(nameOf(60)), "2");
        EXPECT_FALSE(parse(doc, mixed + " " + nameOf(30) + "=\"3\"/>\r\n", reading));
    }
}

// The check for a name given twice, which both readings run on every element, over a list as long
// as a file may hold whose names all share one hash: a few probes per name, where comparing each
// name with every earlier one would take the square of the list. The same once a list holds a
// name twice, which is still found.
TEST(XmlDomTest, TheCheckForANameGivenTwiceStaysWithinAFewProbesPerName)
{
    constexpr std::size_t kAttributes = platform::XmlLimits::kAttributesPerElement;
    constexpr uint32_t kSharedHash = 0x5EED;
    std::vector<std::string> names;
    for (std::size_t i = 0; i < kAttributes; ++i)
        names.push_back("n" + std::to_string(i));
    for (const std::size_t twice : {kAttributes, kAttributes / 3}) {
        SCOPED_TRACE(twice);
        std::vector<platform::XmlAttr> attributes;
        attributes.reserve(kAttributes);
        for (std::size_t i = 0; i < kAttributes; ++i)
            attributes.emplace_back(names[i == kAttributes - 1 && twice < kAttributes ? twice : i], "1", kSharedHash);
        for (std::size_t i = 0; i + 1 < kAttributes; ++i)
            attributes[i].next = &attributes[i + 1];
        platform::XmlNode element{};
        element.kind = platform::kElement;
        element.attributeCount = static_cast<uint32_t>(kAttributes);
        element.firstAttribute = &attributes.front();
        element.lastAttribute = &attributes.back();
        platform::SSeenNames seenNames;
        const platform::XmlAttr* repeated = platform::repeatedAttribute(element, seenNames);
        EXPECT_EQ(repeated, twice < kAttributes ? &attributes.back() : nullptr);
        EXPECT_LE(seenNames.probes, 16 * kAttributes);
    }
}

// Each parsed text gives its canonical form, and the canonical form parses to itself: the
// writer is a fixpoint of parse-then-write.
TEST(XmlDomTest, ParsedDocumentsHaveOneCanonicalForm)
{
    const std::pair<std::string, std::string> cases[] = {
        {"<?xml version=\"1.0\"?>\n<!--c-->\n<a  x = 'v' >\n  <b></b>\n</a>\n", "<!--c-->\r\n<a x=\"v\"><b/></a>\r\n"},
        {"\xEF\xBB\xBF<a/>", "<a/>\r\n"},
        {"<!DOCTYPE a><a/>", "<a/>\r\n"},
        {"<?pi   data ?><a/><?end?>", "<?pi data ?>\r\n<a/>\r\n<?end?>\r\n"},
        {"<a><![CDATA[x<y]]></a>", "<a><![CDATA[x<y]]></a>\r\n"},
        {"<a>x &amp; y &lt; z &gt; \"q\"</a>", "<a>x &amp; y &lt; z &gt; \"q\"</a>\r\n"},
        {"<a>x<!--c-->y</a>", "<a>x<!--c-->y</a>\r\n"},
        // Text that is only whitespace, or holds a CR, is written as references; a parser would
        // drop the one and turn the other into LF.
        {"<a>&#32;</a>", "<a>&#32;</a>\r\n"},
        {"<a>&#9;&#10;</a>", "<a>&#9;&#10;</a>\r\n"},
        {"<a>&#13;x</a>", "<a>&#13;x</a>\r\n"},
        {"<a>x\r\ny</a>", "<a>x&#10;y</a>\r\n"},
        // In attribute values every control character is a reference; literal ones become blanks.
        {"<a x=\"&#9;&#10;&#13;'&quot;&gt;&lt;&amp;\"/>", "<a x=\"&#9;&#10;&#13;'&quot;&gt;&lt;&amp;\"/>\r\n"},
        {"<a x=\"1\t2\n3\"/>", "<a x=\"1 2 3\"/>\r\n"},
        {"<a x=\"&#233;&#x20AC;\"/>", "<a x=\"\xC3\xA9\xE2\x82\xAC\"/>\r\n"},
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a x=\"\xE9\"/>", "<a x=\"\xC3\xA9\"/>\r\n"},
    };
    for (const auto& [input, canonical] : cases) {
        XmlDocument doc;
        ASSERT_TRUE(parseText(doc, input)) << input;
        EXPECT_EQ(doc.canonicalText(), canonical) << input;
        XmlDocument again;
        ASSERT_TRUE(parseText(again, canonical)) << canonical;
        EXPECT_EQ(again.canonicalText(), canonical) << canonical;
    }
}

TEST(XmlDomTest, RefusesWhatIsNotOneWellFormedDocument)
{
    const char* cases[] = {
        "",
        "plain text",
        "<a><b></a>",
        "<a x=\"1\"",
        "<a/><b/>",                       // two document elements
        "<![CDATA[x]]><a/>",              // text at the top level
        "<a x=\"1\" x=\"2\"/>",           // an attribute given twice
        "<a x=\"\xE9\"/>",                // not UTF-8 (and no declaration says otherwise)
        "<a>&#xD800;</a>",                // a surrogate by reference
    };
    for (const char* input : cases) {
        XmlDocument doc;
        doc.appendElement("old");
        const platform::XmlParseResult result = parseText(doc, input);
        EXPECT_FALSE(result) << input;
        EXPECT_FALSE(result.message.empty()) << input;
        EXPECT_FALSE(doc.documentElement()) << input;  // nothing half-parsed stays
    }
}

// A text is refused on its markup alone, before it is parsed: up to the limit it reads, one "<"
// more and it is refused, whichever way it is read and whatever is refused with it (elements as
// the canonical writer writes them, or laid out otherwise, or comments).
TEST(XmlDomTest, RefusesMoreMarkupThanAnyConfigurationHolds)
{
    // The document element's start and end tags, and `count` pieces between them, each one "<".
    const auto text = [](const std::string& piece, std::size_t count) {
        std::string text = "<a>";
        text.reserve(text.size() + count * piece.size() + 8);
        for (std::size_t i = 0; i < count; ++i)
            text += piece;
        return text + "</a>\r\n";
    };
    const std::size_t allowed = XmlDocument::kMaxMarkup - 2;
    const struct {
        const char* name;
        std::string piece;
        platform::XmlReading reading;
    } cases[] = {
        {"canonical elements", "<b/>", platform::XmlReading::kCanonicalFirst},
        {"canonical elements, read as any text", "<b/>", platform::XmlReading::kGeneralOnly},
        {"elements laid out otherwise", "\n <b />", platform::XmlReading::kCanonicalFirst},
        {"comments", "<!---->", platform::XmlReading::kCanonicalFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        XmlDocument doc;
        const std::string atTheLimit = text(c.piece, allowed);
        EXPECT_TRUE(doc.parse(std::as_bytes(std::span(atTheLimit.data(), atTheLimit.size())), nullptr, c.reading));
        const std::string beyond = text(c.piece, allowed + 1);
        const platform::XmlParseResult refused =
            doc.parse(std::as_bytes(std::span(beyond.data(), beyond.size())), nullptr, c.reading);
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.message.find(std::to_string(XmlDocument::kMaxMarkup)), std::string::npos) << refused.message;
        EXPECT_FALSE(doc.documentElement());
    }

    // From a file, the same, counted as the file is read.
    test_support::TempFolder folder;
    const std::filesystem::path atTheLimit = folder.path() / "at.xml";
    const std::filesystem::path beyond = folder.path() / "beyond.xml";
    test_support::TempFolder::write(atTheLimit, text("<b/>", allowed));
    test_support::TempFolder::write(beyond, text("<b/>", allowed + 1));
    XmlDocument doc;
    EXPECT_TRUE(doc.parseFile(atTheLimit));
    const platform::XmlParseResult refused = doc.parseFile(beyond);
    EXPECT_FALSE(refused);
    EXPECT_NE(refused.message.find(std::to_string(XmlDocument::kMaxMarkup)), std::string::npos) << refused.message;
}

// Attributes are counted as the structure of a configuration allows them, before they take
// memory: up to each limit a text reads, one attribute more and it is refused, whichever way it is
// read, in every encoding the parser finds by itself. Every configuration the program can write
// sits at or below these limits.
//
// They are counted in the characters the parser decodes, not in bytes: characters of other widths
// whose code units hold the bytes of markup ("\u2241" holds a '"', "\u3E41" a '>', and
// "\U0001003E" a '>' in each of its UTF-16 surrogates and in one half of its UTF-32 unit) must not
// end a tag or a value. Counted as bytes they did, and the names or values holding them hid every
// attribute after them: a 144 MiB flood of such elements in UTF-16 was parsed whole, at 1 GB.
TEST(XmlDomTest, RefusesAttributesBeyondWhatAnyConfigurationHolds)
{
#if defined(__SANITIZE_THREAD__)
    // One thread over texts of megabytes: ThreadSanitizer has no race to find and takes over a
    // minute; the plain and AddressSanitizer runs cover it.
    GTEST_SKIP() << "single-threaded parsing of megabytes under ThreadSanitizer";
#endif
    using platform::XmlLimits;
    struct AttributeText {
        const char* name;
        std::string namePrefix;
        std::string value;
    };
    const AttributeText texts[] = {
        {"ASCII", "a", "0"},
        {"names and values holding markup bytes", "a\u3E41\u2241\U0001003E", "\u2241\u3E41\U0001003E"},
    };
    const auto element = [](const AttributeText& text, std::size_t attributes) {
        std::string element = "<b";
        for (std::size_t i = 0; i < attributes; ++i)
            element += " " + text.namePrefix + std::to_string(i) + "=\"" + text.value + "\"";
        return element + "/>";
    };
    // The document element holding elements of these many attributes, after a comment whose "="
    // is no attribute.
    const auto document = [&](const AttributeText& text, const std::vector<std::size_t>& elements) {
        std::string document = "<!-- x=\"1\" -->\r\n<a>";
        for (const std::size_t attributes : elements)
            document += element(text, attributes);
        return document + "</a>\r\n";
    };
    // Elements of a hundred attributes (as a flood of short elements has them), the last of the
    // rest, adding up to `total`.
    const auto hundreds = [](std::size_t total) {
        std::vector<std::size_t> elements(total / 100, 100);
        elements.push_back(total % 100);
        return elements;
    };
    const struct {
        const char* name;
        std::vector<std::size_t> atTheLimit;
        std::vector<std::size_t> beyond;
        std::string limit;
    } cases[] = {
        {"one element's attributes", {XmlLimits::kAttributesPerElement}, {XmlLimits::kAttributesPerElement + 1},
         std::to_string(XmlLimits::kAttributesPerElement)},
        {"attributes of short elements", hundreds(XmlLimits::kShortListAttributes),
         hundreds(XmlLimits::kShortListAttributes + 1), std::to_string(XmlLimits::kShortListAttributes)},
        {"long lists", std::vector<std::size_t>(XmlLimits::kLongLists, XmlLimits::kShortList + 1),
         std::vector<std::size_t>(XmlLimits::kLongLists + 1, XmlLimits::kShortList + 1),
         std::to_string(XmlLimits::kLongLists)},
    };
    // One document for every read: each parse starts it afresh, and reuses the memory it holds.
    XmlDocument doc;
    for (const auto& c : cases) {
        for (const AttributeText& text : texts) {
            const std::string atTheLimitInUtf8 = document(text, c.atTheLimit);
            const std::string beyondInUtf8 = document(text, c.beyond);
            for (const test_support::EncodingOfText& encoding : test_support::kDetectedEncodings) {
                const std::string atTheLimit = test_support::inEncoding(atTheLimitInUtf8, encoding.encoding, encoding.byteOrderMark);
                const std::string beyond = test_support::inEncoding(beyondInUtf8, encoding.encoding, encoding.byteOrderMark);
                // Only UTF-8 may be canonical text; any other encoding is read as any text.
                std::vector<platform::XmlReading> readings{platform::XmlReading::kCanonicalFirst};
                if (encoding.encoding == test_support::Encoding::kUtf8)
                    readings.push_back(platform::XmlReading::kGeneralOnly);
                for (const platform::XmlReading reading : readings) {
                    SCOPED_TRACE(std::string(c.name) + ", " + text.name + ", " + encoding.name +
                                 (reading == platform::XmlReading::kGeneralOnly ? ", read as any text" : ""));
                    EXPECT_TRUE(doc.parse(std::as_bytes(std::span(atTheLimit.data(), atTheLimit.size())), nullptr, reading));
                    const platform::XmlParseResult refused =
                        doc.parse(std::as_bytes(std::span(beyond.data(), beyond.size())), nullptr, reading);
                    EXPECT_FALSE(refused);
                    EXPECT_NE(refused.message.find(c.limit), std::string::npos) << refused.message;
                    EXPECT_FALSE(doc.documentElement());
                }
            }
        }
    }
}

TEST(XmlDomTest, MakesSetTextsValidUtf8)
{
    XmlDocument doc;
    XmlElement root = doc.appendElement("a");
    root.setAttribute("name", "Caf\xE9 \x80");
    EXPECT_STREQ(root.attribute("name"), "Caf\xC3\xA9 \xE2\x82\xAC");
}

// A consumer of the text in pieces (the checksum of a loaded file) must see the same bytes, and
// no piece may end inside a character, or a conversion piece by piece would misread it.
TEST(XmlDomTest, TheTextInPiecesIsTheWholeTextCutBetweenCharacters)
{
    XmlDocument doc;
    doc.appendComment(" note ");
    XmlElement root = doc.appendElement("top");
    for (int i = 0; i < 4000; ++i) {
        XmlElement child = root.appendChild("child");
        child.setAttribute("name", "caf\xC3\xA9 \xE2\x82\xAC " + std::to_string(i));  // two- and three-byte characters
        child.setAttribute("escaped", "<&>\"\t");
    }
    std::string joined;
    std::size_t pieces = 0;
    doc.canonicalText([&](std::string_view piece) {
        ++pieces;
        EXPECT_TRUE(platform::isValidUtf8(piece));
        joined.append(piece);
    });
    EXPECT_GT(pieces, 2u);
    EXPECT_EQ(joined, doc.canonicalText());
}

}  // namespace
