// The BMP decoder: every accepted form gives the right pixels in the right rows, and every
// header that lies is refused with a reason, never read past the member's end.
#include <gtest/gtest.h>

#include "tests/ui/toolkit/support/SkinFiles.h"
#include "ui/toolkit/BmpDecoder.h"

namespace ui {
namespace {

using test::BmpLayout;
using test::Bytes;
using test::makeBmp;

// Pixels compare as 0xAARRGGBB with full alpha, so a form whose fourth byte is stored as 0 must
// still decode as opaque.
constexpr uint32_t kRed = 0xFFFF0000, kGreen = 0xFF00FF00, kBlue = 0xFF0000FF, kWhite = 0xFFFFFFFF;

struct Accepted {
    const char* name;
    BmpLayout layout;
    std::vector<uint32_t> pixels;  // top row first
};

// Two columns, two rows: red, green above blue, white in every form.
std::vector<Accepted> acceptedForms()
{
    const std::vector<uint32_t> expected{kRed, kGreen, kBlue, kWhite};
    std::vector<Accepted> forms;
    {
        BmpLayout s;  // 24 bits, bottom-up: the bottom row is stored first
        // Each pixel is stored blue, green, red: FF 00 00 is blue, and the second row's 00 00 FF
        // is red.
        s.rows = {{0xFF, 0, 0, 0xFF, 0xFF, 0xFF}, {0, 0, 0xFF, 0, 0xFF, 0}};
        forms.push_back({"24-bit bottom-up", s, expected});
        BmpLayout t = s;
        // A negative height means the top row is stored first, so swapping the rows as well keeps
        // the expected picture the same.
        t.height = -2;
        std::swap(t.rows[0], t.rows[1]);
        forms.push_back({"24-bit top-down", t, expected});
    }
    {
        BmpLayout s;
        s.depth = 32;
        s.rows = {{0xFF, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0}, {0, 0, 0xFF, 0, 0, 0xFF, 0, 0}};
        forms.push_back({"32-bit", s, expected});
        BmpLayout b = s;  // bit fields in the order blue, green, red, unused
        b.compression = 3;
        b.masks = {0x0000FF00, 0x00FF0000, 0xFF000000};
        // The masks come in the order red, green, blue and apply to little-endian values: bytes 00
        // 00 00 FF read as 0xFF000000, which is full blue, and 00 FF FF FF as 0xFFFFFF00, which is
        // white.
        b.rows = {{0, 0, 0, 0xFF, 0, 0xFF, 0xFF, 0xFF}, {0, 0xFF, 0, 0, 0, 0, 0xFF, 0}};
        forms.push_back({"32-bit bit fields", b, expected});
        BmpLayout v5 = s;  // the masks inside a V5 header
        v5.headerSize = 124;
        v5.compression = 3;
        v5.masks = {0x00FF0000, 0x0000FF00, 0x000000FF};
        forms.push_back({"32-bit bit fields, V5 header", v5, expected});
    }
    {
        BmpLayout s;  // 5-5-5 by default
        s.depth = 16;
        // The pairs read as 0x001F, 0x7FFF, 0x7C00 and 0x03E0. A full five-bit channel of 31 must
        // widen to 255, not to 248, to match the expected colours.
        s.rows = {{0x1F, 0x00, 0xFF, 0x7F}, {0x00, 0x7C, 0xE0, 0x03}};
        forms.push_back({"16-bit 5-5-5", s, expected});
        BmpLayout m = s;  // 5-6-5 bit fields
        m.compression = 3;
        m.masks = {0xF800, 0x07E0, 0x001F};
        m.rows = {{0x1F, 0x00, 0xFF, 0xFF}, {0x00, 0xF8, 0xE0, 0x07}};
        forms.push_back({"16-bit 5-6-5 bit fields", m, expected});
    }
    {
        BmpLayout s;
        s.depth = 8;
        s.palette = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
        s.coloursUsed = 4;
        s.rows = {{2, 3}, {0, 1}};
        forms.push_back({"8-bit with a short palette", s, expected});
        BmpLayout f = s;
        f.depth = 4;
        // Two pixels share a byte, the left one in the high half: 0x23 gives entries 2 and 3, blue
        // and white.
        f.rows = {{0x23}, {0x01}};
        forms.push_back({"4-bit", f, expected});
    }
    {
        BmpLayout s;
        s.depth = 1;
        s.palette = {0xFF0000, 0xFFFFFF};
        // The leftmost pixel is the highest bit: 0x40 is 01000000, so entry 0 and then entry 1.
        s.rows = {{0x40}, {0x00}};  // bottom: red, white; top: red, red
        forms.push_back({"1-bit", s, {kRed, kRed, kRed, kWhite}});
    }
    return forms;
}

TEST(BmpDecoder, DecodesEveryAcceptedForm)
{
    for (const Accepted& form : acceptedForms()) {
        SCOPED_TRACE(form.name);
        BmpImage image;
        std::string error;
        ASSERT_TRUE(decodeBmp(makeBmp(form.layout), image, error)) << error;
        EXPECT_EQ(image.width, 2);
        EXPECT_EQ(image.height, 2);
        EXPECT_EQ(image.pixels, form.pixels);
    }
}

struct Refused {
    const char* name;
    Bytes bytes;
    // Matching the reason keeps a case from passing because some other check refused it.
    const char* reason;  // a part of the error text
};

BmpLayout valid24()
{
    BmpLayout s;
    s.rows = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, 12}};
    return s;
}

// Works on its own copy and writes four bytes, lowest first, so at + 4 must not exceed the size.
// Fields of two bytes can't be set this way without changing their neighbour.
Bytes with(Bytes bytes, std::size_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    return bytes;
}

// The bytes cut to size, with the file header's size telling the truth.
Bytes cut(const Bytes& bytes, std::size_t size) { return with(Bytes(bytes.begin(), bytes.begin() + size), 2, size); }

std::vector<Refused> refusedForms()
{
    const Bytes good = makeBmp(valid24());
    std::vector<Refused> cases;
    cases.push_back({"empty", {}, "too short"});
    // Writes 41 4D 11 11, which spoils the first signature byte and also the low half of the file
    // size at offset 2; the signature must still be the reason given.
    cases.push_back({"no signature", with(good, 0, 0x11114D41), "signature"});
    cases.push_back({"file size larger than the member", with(good, 2, good.size() + 1), "member holds"});
    // cut also corrects the stored file size, so the refusal has to come from the header's own
    // length and not from the size comparison.
    cases.push_back({"cut inside the info header", cut(good, 30), "past the member"});
    cases.push_back({"cut inside the pixels", cut(good, good.size() - 1), "pixels end"});
    // Adding the 16 bytes of two padded rows gives 0x80000000, which overflows a signed 32-bit
    // sum.
    cases.push_back({"pixel offset past the end", with(good, 10, 0x7FFFFFF0), "pixels end"});
    cases.push_back({"pixel offset inside the header", with(good, 10, 20), "into the header"});
    cases.push_back({"core header of 12 bytes", with(good, 14, 12), "info header"});
    cases.push_back({"width zero", with(good, 18, 0), "invalid size"});
    cases.push_back({"height zero", with(good, 22, 0), "invalid size"});
    // Three rows of 8 bytes need 24, and only 16 are stored.
    cases.push_back({"height claims more rows than stored", with(good, 22, 3), "pixels end"});
    cases.push_back({"width above the bound", with(good, 18, 9000), "bound"});
    cases.push_back({"pixel count above the bound", with(with(good, 18, 8000), 22, 8000), "bound"});
    // As a signed number this is -2, which is accepted for a height but not for a width.
    cases.push_back({"negative width", with(good, 18, 0xFFFFFFFE), "invalid size"});
    {
        Bytes b = good;
        // Only the low byte is set, because with would overwrite the depth at 28 too.
        b[26] = 2;  // planes
        cases.push_back({"two planes", b, "planes"});
        b = good;
        b[28] = 7;  // depth
        cases.push_back({"depth 7", b, "depth"});
    }
    cases.push_back({"run-length compression", with(good, 30, 1), "compression"});
    cases.push_back({"bit fields at 24 bits", with(good, 30, 3), "compression"});
    {
        BmpLayout s = valid24();
        s.depth = 8;
        s.palette = {0, 0};
        s.coloursUsed = 2;
        // With two entries the valid indexes are 0 and 1, so 2 is the first one past the end.
        s.rows = {{0, 2}, {1, 0}};
        cases.push_back({"palette index past the palette", makeBmp(s), "palette index"});
        s.coloursUsed = 300;
        cases.push_back({"palette of more entries than the depth allows", makeBmp(s), "palette of"});
        // 200 entries fit a depth of 8, but they would take 800 bytes and only two entries are
        // stored.
        s.coloursUsed = 200;
        cases.push_back({"palette longer than the member", makeBmp(s), "palette"});
    }
    {
        BmpLayout s = valid24();
        s.depth = 32;
        s.compression = 3;
        s.masks = {0x00FF00FF, 0x0000FF00, 0x000000FF};
        s.rows = {Bytes(8), Bytes(8)};
        cases.push_back({"bit-field mask with a gap", makeBmp(s), "gaps"});
        s.masks = {};
        // After a 40-byte info header the three masks would fill bytes 54 to 65; the cut leaves
        // two of them.
        cases.push_back({"bit-field masks missing", cut(makeBmp(s), 56), "masks"});
    }
    return cases;
}

TEST(BmpDecoder, RefusesHeadersThatLie)
{
    for (const Refused& form : refusedForms()) {
        SCOPED_TRACE(form.name);
        BmpImage image;
        std::string error;
        EXPECT_FALSE(decodeBmp(form.bytes, image, error));
        EXPECT_NE(error.find(form.reason), std::string::npos) << error;
    }
}

} // namespace
} // namespace ui
