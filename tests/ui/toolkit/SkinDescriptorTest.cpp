// The descriptor: line preparation, sections, keys and the three forms of bitmap values and
// colour values, line by line against a store that records what it was given.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "ui/toolkit/SkinDescriptor.h"

namespace ui {
namespace {

// Feeds descriptor text to the parser and checks what reaches the store behind it. Most tests go
// through parseLine, which puts one data line under a section heading, parses it into a
// RecordingStore and returns the single entry or nothing. An entry uses the fields its kind needs
// and leaves the others at their defaults. Tests about sections, repeats and overlong lines call
// parseDescriptor themselves, because there the number and order of the entries matter.
struct Recorded {
    std::string kind;  // "bitmap", "coordinates", "font", "colour"
    int id = -1;
    std::string member;
    Rect rect;
    SkinFontInfo font;
    COLORREF colour = 0;
};

// Accepts whatever it is given, repeats included, and keeps it in order of arrival. Since no call
// returns false, the parser's count must equal the number of entries.
class RecordingStore : public ISkinStore {
public:
    bool storeBitmap(int id, std::string_view member, int x, int y) override
    {
        Recorded& r = add("bitmap", id);
        r.member = member;
        // A bitmap value gives a position without a size, so x and y go into left and top while
        // right and bottom stay 0.
        r.rect = {x, y, 0, 0};
        return true;
    }
    bool storeCoordinates(int id, const Rect& rect) override
    {
        add("coordinates", id).rect = rect;
        return true;
    }
    bool storeFont(int id, const SkinFontInfo& font) override
    {
        add("font", id).font = font;
        return true;
    }
    bool storeColour(int id, COLORREF colour) override
    {
        add("colour", id).colour = colour;
        return true;
    }

    std::vector<Recorded> stored;

private:
    // The reference points into the vector and holds until the next push_back, so callers fill the
    // entry at once.
    Recorded& add(const char* kind, int id)
    {
        stored.push_back(Recorded{});
        stored.back().kind = kind;
        stored.back().id = id;
        return stored.back();
    }
};

// One data line in a section; what the store was given, if anything.
std::optional<Recorded> parseLine(const std::string& line, const std::string& section = "[Bitmaps]")
{
    RecordingStore store;
    const std::size_t count = parseDescriptor(section + "\n" + line + "\n", store);
    // The returned count is checked against the store on each use, so the tests built on this
    // helper need not repeat it.
    EXPECT_EQ(count, store.stored.size());
    if (store.stored.empty())
        return std::nullopt;
    EXPECT_EQ(store.stored.size(), 1u);
    return store.stored.front();
}

TEST(SkinDescriptor, PreparesLines)
{
    // Blanks and control characters go from both ends, a tab inside becomes a space, and a
    // semicolon, a line end or a NUL ends the text. The case with a NUL passes its length of 9,
    // because a plain literal would stop at the NUL and never test it.
    const struct {
        std::string raw, prepared;
    } cases[] = {
        {"  \t ChRigthVU = a.bmp", "ChRigthVU = a.bmp"},
        {"Key = a.bmp ; a comment", "Key = a.bmp"},
        {"Key = a.bmp\r\n", "Key = a.bmp"},
        {"Key\t=\ta.bmp\t\t", "Key = a.bmp"},
        {std::string("Key = a\0b", 9), "Key = a"},
        {"; only a comment", ""},
        {"\x01\x1f key", "key"},
        {"caf\xc3\xa9 ", "caf\xc3\xa9"},  // bytes above 127 are text, not blanks
    };
    for (const auto& c : cases)
        EXPECT_EQ(prepareDescriptorLine(c.raw), c.prepared) << c.raw;
}

TEST(SkinDescriptor, BitmapValues)
{
    // x and y are the first two runs of digits after the comma, and a missing one is 0. In "x=12
    // y=-34, 5, 6" these are 12 and 34, and the rest is ignored. A number too large for an int
    // stops at 2147483647 instead of wrapping round.
    const struct {
        const char* line;
        std::string member;
        int x, y;
    } cases[] = {
        {"ChRigthVU = vu.bmp, 58, 48", "vu.bmp", 58, 48},
        {"ChRigthVU = vu.bmp", "vu.bmp", 0, 0},
        {"ChRigthVU = vu.bmp   ; the meter", "vu.bmp", 0, 0},
        {"ChRigthVU = vu.bmp , x=12 y=-34, 5, 6", "vu.bmp", 12, 34},  // digit runs only: no sign
        {"chrigthvu=Vu.BMP,7", "Vu.BMP", 7, 0},
        {"ChRigthVU = vu.bmp, 99999999999999, 1", "vu.bmp", 2147483647, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = parseLine(c.line);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->kind, "bitmap");
        EXPECT_EQ(r->id, 3539);
        EXPECT_EQ(r->member, c.member);
        EXPECT_EQ(r->rect.left, c.x);
        EXPECT_EQ(r->rect.top, c.y);
    }
    // The member name keeps at most 259 characters.
    const auto r = parseLine("ChRigthVU = " + std::string(400, 'n') + ".bmp");
    ASSERT_TRUE(r);
    // The cut falls inside the 400 letters, so the extension is lost as well; the line is still
    // accepted.
    EXPECT_EQ(r->member, std::string(259, 'n'));
}

TEST(SkinDescriptor, CoordinatesValues)
{
    // Unlike bitmap positions, these numbers keep their sign. All four must be there: a line with
    // two or three, or with a word among them, stores nothing at all rather than a partly filled
    // rectangle.
    const struct {
        const char* line;
        std::optional<Rect> rect;
    } cases[] = {
        {"ChRightTextLabel = [COORDINATES] 10, 20, 30, 40", Rect{10, 20, 30, 40}},
        {"ChRightTextLabel = [coordinates]10,20,30,40", Rect{10, 20, 30, 40}},
        {"ChRightTextLabel = [COORDINATES] -5, 0, 0, -1", Rect{-5, 0, 0, -1}},  // kept as written
        {"ChRightTextLabel = [COORDINATES] 10, 20", std::nullopt},
        {"ChRightTextLabel = [COORDINATES] 10, 20, 30", std::nullopt},
        {"ChRightTextLabel = [COORDINATES] 10, 20, x, 40", std::nullopt},
        {"ChRightTextLabel = [COORDINATES]", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        const auto r = parseLine(c.line);
        // Both must agree on having a value before c.rect is dereferenced below.
        ASSERT_EQ(r.has_value(), c.rect.has_value());
        if (r) {
            EXPECT_EQ(r->kind, "coordinates");
            EXPECT_EQ(r->id, 3520);
            EXPECT_EQ(r->rect, *c.rect);
        }
    }
}

TEST(SkinDescriptor, FontInfoValues)
{
    // The alignment words combine into the Windows TA_ flags: right 2 and bottom 8 give 10, center
    // is 6, baseline 24 and right 2 give 26. An unknown word counts as 0 and does not spoil the
    // line, while a missing field does. Blanks at the start of the quoted face are dropped, and a
    // colour component of 256 becomes 0.
    const struct {
        const char* value;
        std::optional<SkinFontInfo> font;
    } cases[] = {
        {"[FONTINFO] \"Tahoma\", 8, 400, 0, 255, 255, 255, TA_RIGHT|TA_BOTTOM",
         SkinFontInfo{"Tahoma", 8, 400, 0, 10, 0xFFFFFF}},
        {"[FONTINFO] \"Tahoma\", 8, 400, 0, 255, 255, 255, CENTER", SkinFontInfo{"Tahoma", 8, 400, 0, 6, 0xFFFFFF}},
        {"[fontinfo]\"  Arial Bold\",7,700,90,1,2,3,baseline | right",
         SkinFontInfo{"Arial Bold", 7, 700, 90, 26, RGB(1, 2, 3)}},
        {"[FONTINFO] \"Arial\", 7, 700, 0, 0, 0, 0, SIDEWAYS", SkinFontInfo{"Arial", 7, 700, 0, 0, 0}},
        {"[FONTINFO] \"Arial\", 7, 700, 0, 256, 0, 0, TOP", SkinFontInfo{"Arial", 7, 700, 0, 0, RGB(0, 0, 0)}},
        {"[FONTINFO] Arial, 7, 700, 0, 0, 0, 0, TOP", std::nullopt},      // no opening quote
        {"[FONTINFO] \"Arial\", 7, 700, 0, 0, 0, 0", std::nullopt},       // no alignment field
        {"[FONTINFO] \"Arial\" 7, 700, 0, 0, 0, 0, TOP", std::nullopt},   // a comma missing
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const auto r = parseLine(std::string("ChRightLabelFont = ") + c.value);
        ASSERT_EQ(r.has_value(), c.font.has_value());
        if (r) {
            EXPECT_EQ(r->kind, "font");
            EXPECT_EQ(r->id, 1);
            EXPECT_EQ(r->font, *c.font);
        }
    }
    // The face keeps at most 127 characters.
    const auto r = parseLine("ChRightLabelFont = [FONTINFO] \"" + std::string(200, 'f') + "\", 7, 700, 0, 0, 0, 0, TOP");
    ASSERT_TRUE(r);
    // As with member names, a face that is too long is shortened and the rest of the line is still
    // read: the fields after the closing quote are needed for the line to be stored at all.
    EXPECT_EQ(r->font.face, std::string(127, 'f'));
}

TEST(SkinDescriptor, ColourValues)
{
    // A sign is read here, so -1 wraps to 255, just as 256 becomes 0 and 257 becomes 1. Fewer than
    // three numbers store nothing.
    const struct {
        const char* line;
        std::optional<COLORREF> colour;
    } cases[] = {
        {"VUPkClipCol = 255, 0, 16", RGB(255, 0, 16)},
        {"vupkclipcol=1,2,3", RGB(1, 2, 3)},
        {"VUPkClipCol = 256, 257, -1", RGB(0, 1, 255)},  // each component modulo 256
        {"VUPkClipCol = 1, 2", std::nullopt},
        {"VUPkClipCol = red", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The section has to be named, because the helper's default would look the key up in the
        // bitmap table and find nothing.
        const auto r = parseLine(c.line, "[Colors]");
        ASSERT_EQ(r.has_value(), c.colour.has_value());
        if (r) {
            EXPECT_EQ(r->id, 1001);
            EXPECT_EQ(r->colour, *c.colour);
        }
    }
}

TEST(SkinDescriptor, SectionsDecideTheTable)
{
    // A heading selects the table for the lines after it. [Views] and [Bitmaps] both lead to the
    // bitmap keys; [Fonts] leads to neither table, so ChRigthVU below it is dropped until [Colors]
    // starts the next one. Unknown keys and lines without an equals sign are skipped without
    // ending the parse.
    const struct {
        std::string text;
        std::vector<int> ids;
    } cases[] = {
        {"ChRigthVU = a.bmp\n", {}},                                          // before any section
        {"[Views]\nChRigthVU = a.bmp\n", {3539}},
        {"[VIEWS] and more\nChRigthVU = a.bmp\n", {3539}},                    // compared over 7 characters
        {"[Bitmaps]\nVUPkClipCol = 1, 2, 3\n", {}},                           // a colour key in the bitmap table
        {"[Colors]\nChRigthVU = a.bmp\n", {}},
        {"[Bitmaps]\n[Fonts]\nChRigthVU = a.bmp\n[Colors]\nVUPkClipCol = 1,2,3\n", {1001}},
        {"[Bitmaps]\nNoSuchKey = a.bmp\n/ChRigthVU = a.bmp\nChRigthVU a.bmp\n", {}},
        {"[Bitmaps]\n" + std::string(300, 'K') + " = a.bmp\n", {}},           // a key token over 255 characters
        {"[Bitmaps]\nChRigthVU = a.bmp\nChRigthVU = b.bmp\n", {3539, 3539}},  // the store decides on repeats
    };
    for (const auto& c : cases) {
        // Shortened, since one case holds a key of 300 characters.
        SCOPED_TRACE(c.text.substr(0, 60));
        RecordingStore store;
        EXPECT_EQ(parseDescriptor(c.text, store), c.ids.size());
        std::vector<int> ids;
        for (const Recorded& r : store.stored)
            ids.push_back(r.id);
        // Compares the order as well as the ids, so a repeated key must arrive twice.
        EXPECT_EQ(ids, c.ids);
    }
}

TEST(SkinDescriptor, LongLinesKeepTheirStartAndLoseTheRest)
{
    // The part past the 1023rd character is discarded, never read as a line of its own.
    const std::string padding(kMaxDescriptorLine - std::string("ChRigthVU = a.bmp, 1, 2").size(), ' ');
    const std::string tail = "\nVUPkClipCol = 1, 2, 3";
    RecordingStore store;
    // The padding brings the first data line to exactly kMaxDescriptorLine characters, so the
    // second key begins right behind the limit. Were the remainder read as a line, it would store
    // a bitmap for ChRightTextLabel and the count would be 3.
    EXPECT_EQ(parseDescriptor("[Bitmaps]\nChRigthVU = a.bmp, 1, 2" + padding + "ChRightTextLabel = x.bmp" +
                                  "\nChRightTextLabel = [COORDINATES] 1, 2, 3, 4\n",
                              store),
              2u);
    ASSERT_EQ(store.stored.size(), 2u);
    EXPECT_EQ(store.stored[0].rect.left, 1);
    EXPECT_EQ(store.stored[1].kind, "coordinates");
    // A line of any length is read without harm; the line after it is read as usual.
    RecordingStore huge;
    // The line is cut after its first characters, yet the third number still has hundreds of
    // digits. It stops at 2147483647, whose value modulo 256 is 255, hence the blue component
    // expected below.
    EXPECT_EQ(parseDescriptor("[Colors]\nVUPkClipCol = 1, 2, 3" + std::string(1 << 20, '9') + tail, huge), 2u);
    ASSERT_EQ(huge.stored.size(), 2u);
    EXPECT_EQ(huge.stored[0].colour, RGB(1, 2, 255));
}

} // namespace
} // namespace ui
