// The stream writer must write, byte for byte, what the DOM's canonical writer writes for the
// same document, whatever order the values come in: the file's checksum covers these bytes.
#include "platform/XmlStreamWriter.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/XmlDom.h"

namespace {

using platform::XmlDocument;
using platform::XmlElement;
using platform::XmlStreamWriter;

// Both builders start from this comment and root name, so a difference in the output can only come
// from the steps.
constexpr char kComment[] = " note ";
constexpr char kRoot[] = "top";

// One step of building a document: a child of the open element at `level`, (name and value) an
// attribute set on it, as a text or as a number (the first of numbers), or (name and numbers)
// the numbered attributes name0, name1, ...
struct Step {
    enum Kind { ELEMENT, ATTRIBUTE, DECIMAL, NUMBERED };
    Kind kind;
    // Level 0 is the root. For an ELEMENT this is the parent's level, so the new element is then
    // open at level + 1.
    std::size_t level;
    std::string name;
    std::string value;
    std::vector<int32_t> numbers;
};
Step element(std::size_t parentLevel, std::string name) { return {Step::ELEMENT, parentLevel, std::move(name), {}, {}}; }
Step attribute(std::size_t level, std::string name, std::string value)
{
    return {Step::ATTRIBUTE, level, std::move(name), std::move(value), {}};
}
Step decimal(std::size_t level, std::string name, int32_t number)
{
    return {Step::DECIMAL, level, std::move(name), {}, {number}};
}
// The prefix travels in `name`; "member" with {1, 2} stands for member0="1" and member1="2", and
// an empty list for no attribute.
Step numbered(std::size_t level, std::string prefix, std::vector<int32_t> numbers)
{
    return {Step::NUMBERED, level, std::move(prefix), {}, std::move(numbers)};
}

// The text the DOM writes for the steps, with the extra attribute's place after `after`.
std::string builtThroughTheDom(const std::vector<Step>& steps, const std::string& after, std::size_t& extraAt)
{
    XmlDocument doc;
    doc.appendComment(kComment);
    std::vector<XmlElement> open{doc.appendElement(kRoot)};
    for (const Step& step : steps) {
        if (step.kind == Step::ELEMENT) {
            // Forgets the elements that the new child closes. With top, a and b open, element(0,
            // "e") cuts the list to top and then puts e at index 1. The level must be that of an
            // open element, or this would grow the list instead.
            open.resize(step.level + 1);
            open.push_back(open[step.level].appendChild(step.name));
        } else if (step.kind == Step::ATTRIBUTE) {
            open[step.level].setAttribute(step.name, step.value);
        } else if (step.kind == Step::DECIMAL) {
            open[step.level].setAttribute(step.name, std::to_string(step.numbers.front()));
        } else {
            // The DOM side has no list call here, so a run is spelled out as single sets; that
            // defines what the writer's one call must amount to, repeats of existing names
            // included.
            for (std::size_t i = 0; i < step.numbers.size(); ++i)
                open[step.level].setAttribute(step.name + std::to_string(i), std::to_string(step.numbers[i]));
        }
    }
    return doc.canonicalText(after, extraAt);
}

// Replays the same steps through the stream writer, each kind through its own method. The level
// check is an EXPECT because an ASSERT cannot return from a function that returns a string.
std::string written(const std::vector<Step>& steps, const std::string& after, std::size_t& extraAt)
{
    XmlStreamWriter writer(kComment, kRoot, 64);
    for (const Step& step : steps) {
        if (step.kind == Step::ELEMENT)
            EXPECT_EQ(writer.appendElement(step.level, step.name), step.level + 1);
        else if (step.kind == Step::ATTRIBUTE)
            writer.setAttribute(step.level, step.name, step.value);
        else if (step.kind == Step::DECIMAL)
            writer.setDecimalAttribute(step.level, step.name, step.numbers.front());
        else
            writer.setNumberedAttributes(step.level, step.name, step.numbers);
    }
    // Copies the text out while the object returned by finish() is still alive, so the result does
    // not depend on it or on the local writer.
    return std::string(writer.finish(after, extraAt).view());
}

// Gives `count` + 1 steps: a list under the root, then member0 up to member(count - 1). The list
// stays open at level 1, so callers add further steps for it there.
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
        // No case below sets another name, so those whose root has no "version" test where the
        // place falls when the named attribute is missing.
        std::string after = "version";
    };
    // Levels are reused as elements close. In the nesting case b, c and d each take level 2 in
    // turn under a; then e, added at level 0, closes both d and a, and the "y" set at level 1
    // lands on e.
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
        {"a name holding an equals sign is found again",
         {element(0, "x"), attribute(1, "a=b", "1"), decimal(1, "a", 2), attribute(1, "a=b", "3"),
          attribute(1, "a", "4"), element(1, "y"), attribute(1, "b", "5")}},
        {"the extra attribute goes after the last attribute when the one named is missing",
         {attribute(0, "a", "1"), element(0, "x"), attribute(0, "b", "2")}},
    };
    std::vector<Step> members = longList(300);
    // Replaces an early and a late member, adds one new name, then empties the last member of the
    // original list.
    members.push_back(attribute(1, "member5", "replaced"));
    members.push_back(attribute(1, "member250", "also replaced"));
    members.push_back(attribute(1, "count", "300"));
    members.push_back(attribute(1, "member299", ""));
    cases.push_back({"a long list replaces through its index", members});
    // Here the list already has a child when its attributes change, so the text grows ahead of the
    // child. The final "c" at level 2 shows that the child is still found at its new place.
    std::vector<Step> afterChildren = longList(100);
    afterChildren.push_back(element(1, "child"));
    afterChildren.push_back(attribute(1, "member7", "replaced after the child"));
    afterChildren.push_back(attribute(1, "extra", "inserted"));
    afterChildren.push_back(attribute(2, "c", "1"));
    cases.push_back({"a long list with a child", afterChildren});

    // Numbered lists: written as one run where the element is fresh, and then every name of the
    // run, and only those, is found again.
    std::vector<int32_t> numbers;
    // Runs from -7 to 299000890, which gives numbers of many lengths without overflowing int32_t.
    for (int32_t i = 0; i < 300; ++i)
        numbers.push_back(i * 1000003 - 7);
    // Value number 301, so the run covers member0 to member300.
    numbers.push_back(INT32_MIN);
    // member5 and member300 are in the run and must be replaced. The names with a leading zero, no
    // number, a trailing letter or a number too large for 64 bits only resemble it and must become
    // attributes of their own; member301 is added once and then replaced.
    std::vector<Step> run{element(0, "list"), attribute(1, "name", "x"), numbered(1, "member", numbers),
                          attribute(1, "member5", "replaced"), attribute(1, "member300", "the run's last"),
                          attribute(1, "member301", "beyond the run"), attribute(1, "member05", "not the fifth"),
                          attribute(1, "member", "the prefix alone"), attribute(1, "member0x", "not a number"),
                          attribute(1, "member99999999999999999999", "too long a number"),
                          attribute(1, "member301", "beyond the run, again"), attribute(1, "count", "301")};
    for (int i = 0; i < 80; ++i)  // enough names after the run for an index of their own
        run.push_back(attribute(1, "after" + std::to_string(i), std::to_string(i)));
    run.push_back(attribute(1, "after7", "replaced through the index"));
    run.push_back(attribute(1, "member0", "still the run's first"));
    run.push_back(element(1, "child"));
    run.push_back(attribute(1, "member1", "replaced after a child"));
    run.push_back(attribute(2, "c", "1"));
    cases.push_back({"a numbered list on a fresh element, then its names again", run});
    // The run meets a name that exists: member2 must go from "first" to "3" and not appear twice,
    // and member3 is then changed from "4" to "x".
    cases.push_back({"a numbered list where the element has a name of the list already",
                     {element(0, "list"), attribute(1, "member2", "first"), numbered(1, "member", {1, 2, 3, 4}),
                      attribute(1, "member3", "x")}});
    // The second "a" list has one number, so a0 goes from 5 to 8 while a1 stays 6. The empty "c"
    // list adds nothing.
    cases.push_back({"a numbered list on an element with a child, and a second list",
                     {element(0, "list"), element(1, "child"), numbered(1, "member", {1, 2}), element(0, "other"),
                      numbered(1, "a", {5, 6}), numbered(1, "b", {7}), numbered(1, "a", {8}), attribute(1, "b0", "y"),
                      numbered(1, "c", {})}});

    // Numbers at the edges of each count of digits, and names and values of every length
    // around the sizes the writer copies in one move.
    std::vector<Step> edges{element(0, "numbers")};
    // The edges are 64 bits wide and INT32_MAX is the largest, so each negated value still fits
    // int32_t. INT32_MIN has no positive counterpart there and is added separately below.
    for (const int64_t edge : {int64_t{0}, int64_t{1}, int64_t{9}, int64_t{10}, int64_t{99}, int64_t{100},
                               int64_t{999999999}, int64_t{1000000000}, int64_t{INT32_MAX}}) {
        edges.push_back(decimal(1, "p" + std::to_string(edge), static_cast<int32_t>(edge)));
        edges.push_back(decimal(1, "n" + std::to_string(edge), static_cast<int32_t>(-edge)));
    }
    edges.push_back(decimal(1, "min", INT32_MIN));
    // Each length gets a fresh element, with names of 2 to 41 and 1 to 40 characters and values of
    // 0 to 39, the empty value included.
    for (std::size_t length = 1; length <= 40; ++length) {
        edges.push_back(element(0, "lengths"));
        edges.push_back(attribute(1, std::string(length, 'a') + "z", std::string(length - 1, 'v')));
        edges.push_back(decimal(1, std::string(length, 'b'), static_cast<int32_t>(length)));
    }
    // The open element is the one for length 40, so this is a new name there, though it begins the
    // existing name of forty b's.
    edges.push_back(decimal(1, "bbbbb", -5));
    edges.push_back(decimal(0, "late", 7));
    cases.push_back({"numbers and lengths", edges});

    // Names that differ in one letter, which differ little in their hashes, many on one element:
    // every repeat is found, and no new name is taken for a repeat.
    std::vector<Step> similar{element(0, "dips")};
    // Makes 104 names on one element, each with its letter's code as the value.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
        for (const char* stem : {"HPFilterMode", "Mode", "VPL", "Bridged"})
            similar.push_back(decimal(1, stem + std::string(1, letter), letter));
    }
    similar.push_back(decimal(1, "ModeQ", -1));
    similar.push_back(attribute(1, "HPFilterModeA", "again"));
    similar.push_back(decimal(1, "FanMasked", 0));
    similar.push_back(element(1, "child"));
    // A repeat after the child was opened: the value grows from two digits to five in front of the
    // child. VPLAA, next, is new although VPLA exists.
    similar.push_back(decimal(1, "VPLZ", 26000));
    similar.push_back(decimal(1, "VPLAA", 1));
    similar.push_back(decimal(2, "x", 1));
    cases.push_back({"names that differ in one letter", similar});

    for (const Case& c : cases) {
        // Names the case in any failure, including one from the level check inside written().
        SCOPED_TRACE(c.what);
        std::size_t domAt = 0;
        std::size_t writtenAt = 0;
        const std::string expected = builtThroughTheDom(c.steps, c.after, domAt);
        EXPECT_EQ(written(c.steps, c.after, writtenAt), expected);
        // Equal texts do not prove equal places, so the place is compared on its own.
        EXPECT_EQ(writtenAt, domAt);
    }
}

// Follows one writer through its life: attributes are looked up by level, a closed element's are
// forgotten, and finish() closes what remains.
TEST(XmlStreamWriterTest, KnowsTheAttributesOfOpenElementsOnly)
{
    XmlStreamWriter writer(kComment, kRoot, 64);
    writer.setAttribute(0, "checkSum", "1");
    const std::size_t child = writer.appendElement(0, "child");
    writer.setAttribute(child, "v", "1");
    EXPECT_TRUE(writer.hasAttribute(0, "checkSum"));
    EXPECT_TRUE(writer.hasAttribute(child, "v"));
    // The lookup does not reach into children: "v" is on the child only.
    EXPECT_FALSE(writer.hasAttribute(0, "v"));
    writer.appendElement(0, "sibling");  // closes the child
    // The root and the sibling, which took over the child's level 1.
    EXPECT_EQ(writer.openLevels(), 2u);
    // Level 2 is one past the deepest open element; the answer is false rather than an error.
    EXPECT_FALSE(writer.hasAttribute(2, "v"));
    std::size_t at = 0;
    writer.finish("checkSum", at);
    EXPECT_TRUE(writer.finished());
    EXPECT_EQ(writer.openLevels(), 0u);
}

}  // namespace
