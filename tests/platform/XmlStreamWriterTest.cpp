// The stream writer must write, byte for byte, what the DOM's canonical writer writes for the
// same document, whatever order the values come in: the file's checksum covers these bytes.
#include "platform/XmlStreamWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/XmlDom.h"

namespace {

using platform::XmlDocument;
using platform::XmlElement;
using platform::XmlStreamWriter;

constexpr char kComment[] = " note ";
constexpr char kRoot[] = "top";

// One step of building a document: a child of the open element at `level`, or (name and value)
// an attribute set on it.
struct Step {
    std::size_t level;
    std::string name;
    std::string value;
    bool isElement;
};
Step element(std::size_t parentLevel, std::string name) { return {parentLevel, std::move(name), {}, true}; }
Step attribute(std::size_t level, std::string name, std::string value)
{
    return {level, std::move(name), std::move(value), false};
}

// The text the DOM writes for the steps, with the extra attribute's place after `after`.
std::string builtThroughTheDom(const std::vector<Step>& steps, const std::string& after, std::size_t& extraAt)
{
    XmlDocument doc;
    doc.appendComment(kComment);
    std::vector<XmlElement> open{doc.appendElement(kRoot)};
    for (const Step& step : steps) {
        if (step.isElement) {
            open.resize(step.level + 1);
            open.push_back(open[step.level].appendChild(step.name));
        } else {
            open[step.level].setAttribute(step.name, step.value);
        }
    }
    return doc.canonicalText(after, extraAt);
}

std::string written(const std::vector<Step>& steps, const std::string& after, std::size_t& extraAt)
{
    XmlStreamWriter writer(kComment, kRoot, 64);
    for (const Step& step : steps) {
        if (step.isElement)
            EXPECT_EQ(writer.appendElement(step.level, step.name), step.level + 1);
        else
            writer.setAttribute(step.level, step.name, step.value);
    }
    return std::string(writer.finish(after, extraAt).view());
}

std::vector<Step> longList(std::size_t count)
{
    std::vector<Step> steps{element(0, "list")};
    for (std::size_t i = 0; i < count; ++i)
        steps.push_back(attribute(1, "member" + std::to_string(i), std::to_string(i)));
    return steps;
}

TEST(XmlStreamWriterTest, WritesWhatTheDomWritesForTheSameDocument)
{
    struct Case {
        const char* what;
        std::vector<Step> steps;
        std::string after = "version";
    };
    std::vector<Case> cases = {
        {"only the frame", {}},
        {"nesting closed by siblings and ancestors' siblings",
         {attribute(0, "version", "5"), element(0, "a"), element(1, "b"), attribute(2, "x", "1"), element(2, "c"),
          element(1, "d"), element(0, "e"), attribute(1, "y", "2")}},
        {"attributes set after children go into the start tag, in order",
         {attribute(0, "version", "5"), element(0, "device"), element(1, "dips"), attribute(2, "gain", "3"),
          attribute(1, "name", "Amp"), attribute(1, "power", "-1"), element(1, "channel"), attribute(2, "m", "0"),
          attribute(0, "late", "x")}},
        {"replacing a value moves what follows, and the elements below keep their places",
         {attribute(0, "version", "5"), attribute(0, "a", "1"), element(0, "bridge"), attribute(1, "b", "short"),
          element(1, "device"), attribute(2, "c", "x"), attribute(1, "b", "a much longer value than before"),
          attribute(2, "c", "y"), attribute(0, "a", ""), attribute(2, "d", "z"), attribute(2, "c", "changed again"),
          element(2, "channel"), attribute(1, "b", "s"), attribute(3, "e", "1")}},
        {"escapes and repairs values as the DOM does",
         {attribute(0, "version", "5"), element(0, "x"),
          attribute(1, "text", "a&b<c>d\"e'f\tg\nh\ri"), attribute(1, "latin", "caf\xE9 \x80"),
          attribute(1, "text", "\x01&\x7F")}},
        {"the extra attribute goes after the last attribute when the one named is missing",
         {attribute(0, "a", "1"), element(0, "x"), attribute(0, "b", "2")}},
    };
    std::vector<Step> members = longList(300);
    members.push_back(attribute(1, "member5", "replaced"));
    members.push_back(attribute(1, "member250", "also replaced"));
    members.push_back(attribute(1, "count", "300"));
    members.push_back(attribute(1, "member299", ""));
    cases.push_back({"a long list replaces through its index", members});
    std::vector<Step> afterChildren = longList(100);
    afterChildren.push_back(element(1, "child"));
    afterChildren.push_back(attribute(1, "member7", "replaced after the child"));
    afterChildren.push_back(attribute(1, "extra", "inserted"));
    afterChildren.push_back(attribute(2, "c", "1"));
    cases.push_back({"a long list with a child", afterChildren});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::size_t domAt = 0;
        std::size_t writtenAt = 0;
        const std::string expected = builtThroughTheDom(c.steps, c.after, domAt);
        EXPECT_EQ(written(c.steps, c.after, writtenAt), expected);
        EXPECT_EQ(writtenAt, domAt);
    }
}

TEST(XmlStreamWriterTest, KnowsTheAttributesOfOpenElementsOnly)
{
    XmlStreamWriter writer(kComment, kRoot, 64);
    writer.setAttribute(0, "checkSum", "1");
    const std::size_t child = writer.appendElement(0, "child");
    writer.setAttribute(child, "v", "1");
    EXPECT_TRUE(writer.hasAttribute(0, "checkSum"));
    EXPECT_TRUE(writer.hasAttribute(child, "v"));
    EXPECT_FALSE(writer.hasAttribute(0, "v"));
    writer.appendElement(0, "sibling");  // closes the child
    EXPECT_EQ(writer.openLevels(), 2u);
    EXPECT_FALSE(writer.hasAttribute(2, "v"));
    std::size_t at = 0;
    writer.finish("checkSum", at);
    EXPECT_TRUE(writer.finished());
    EXPECT_EQ(writer.openLevels(), 0u);
}

}  // namespace
